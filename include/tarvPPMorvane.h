/*
 * tarvPPMorvane - driver library for Morvane thermal receipt and mobile printers.
 *
 * One printer connection per process. Every call blocks until the printer
 * has answered (1000 ms per reply is the usual limit). Calls must come from
 * one thread at a time.
 *
 * Two families of exports share the one connection:
 *   - Prn...   (older family): -1 when no printer is open; failures are
 *     folded into a few summary values.
 *   - quil_... (newer family): -6 when no printer is open; the printer's
 *     result codes are passed through unchanged.
 *
 * Usable from C (C11 or later) and C++.
 */
#ifndef TARVPPMORVANE_H
#define TARVPPMORVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TARVPPMORVANE_BUILDING)
#define MORVANE_API __declspec(dllexport)
#else
#define MORVANE_API __declspec(dllimport)
#endif
#elif defined(TARVPPMORVANE_BUILDING)
#define MORVANE_API __attribute__((visibility("default")))
#else
#define MORVANE_API
#endif

/* Calling convention. 32-bit Windows: __stdcall with undecorated export
 * names (PrnOpen, not _PrnOpen@12), as printer SDKs on Windows use, so that
 * C, C++, Delphi (stdcall) and .NET (CallingConvention.StdCall, the
 * P/Invoke default) callers declare the functions alike. The two
 * printf-style exports take a variable argument list and are __cdecl
 * there (the caller removes the arguments). 64-bit Windows and every other
 * platform have a single convention: both macros are empty. */
#if defined(_WIN32) && !defined(_WIN64)
#define MORVANE_CALL __stdcall
#define MORVANE_CDECL __cdecl
#else
#define MORVANE_CALL
#define MORVANE_CDECL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------
 * 0 or a positive count/value is success; failures are negative. */
enum MorvaneResult {
    MORVANE_OK = 0,
    MORVANE_ERR_GENERAL = -1,         /* older family: any failure, or no printer open */
    MORVANE_ERR_UNSUPPORTED_OLD = -2, /* older family: not supported / not recognised */
    MORVANE_ERR_PORT = -3, /* port cannot be opened or configured; older family: invalid argument, file not loadable */
    MORVANE_ERR_NO_READER = -4,     /* card reader object missing */
    MORVANE_ERR_PORT_OPEN = -5,     /* serial port already open */
    MORVANE_ERR_TIMEOUT = -6,       /* nothing arrived in time, write accepted nothing; newer family: no printer open */
    MORVANE_ERR_NOT_SUPPORTED = -7, /* not supported by this model, unknown setting, printer not recognised */
    MORVANE_ERR_OVERFLOW = -8,      /* reply longer than the buffer, or no memory for a transfer buffer */
    MORVANE_ERR_ARGUMENT = -9,      /* invalid argument (null pointer, value out of range) */
    MORVANE_ERR_SYSTEM = -10,       /* a call of the serial back end failed */
    MORVANE_ERR_FRAME_FAILED = -20, /* framed protocol: the printer marked the frame as failed */
    MORVANE_ERR_FRAME_ERROR = -21   /* framed protocol: reply for another command/channel, or error flag */
};

/* Model indexes as reported in PrinterInfo.model. */
enum MorvaneModel {
    MORVANE_MODEL_MQ21 = 0,
    MORVANE_MODEL_MQ22 = 1,
    MORVANE_MODEL_MQ23 = 2,
    MORVANE_MODEL_RQ8 = 3,
    MORVANE_MODEL_HX41 = 4,
    MORVANE_MODEL_HX43 = 5,
    MORVANE_MODEL_ZL11 = 6,
    MORVANE_MODEL_ZL12 = 7,
    MORVANE_MODEL_ZL13 = 8,
    MORVANE_MODEL_ZL31 = 9,
    MORVANE_MODEL_ZL71 = 10,
    MORVANE_MODEL_ZL72 = 11,
    MORVANE_MODEL_HX44 = 12
};

/* ---- Identity record ---------------------------------------------------
 * 92 bytes, packed, little-endian 32-bit integers, byte flags 0 or 1. */
#pragma pack(push, 1)
typedef struct PrinterInfo {
    char name[22];           /* printer name, trailing spaces removed */
    uint8_t reserved0[2];    /* always 0: the name stays terminated */
    int32_t model;           /* model index 0-12 (enum MorvaneModel) */
    int32_t firmwareVersion; /* three digits, e.g. 167 */
    uint8_t reserved1[4];
    int32_t paperWidth;    /* printable width in dots */
    int32_t logoMaxHeight; /* tallest storable logo, dots */
    int32_t logoMemory;    /* bytes of logo memory */
    int32_t cutFeed;       /* dots from the last printed line to the tear-off edge or cutter */
    uint8_t capabilityFlags[13];
    uint8_t configFlags[13];
    uint8_t reserved2[8];
    uint8_t moreConfigFlags[4];
    uint8_t reserved3[2];
} PrinterInfo;
#pragma pack(pop)

#if defined(__cplusplus)
#define MORVANE_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define MORVANE_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
MORVANE_STATIC_ASSERT(sizeof(PrinterInfo) == 92, "PrinterInfo must be 92 bytes");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, model) == 24, "PrinterInfo.model offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, firmwareVersion) == 28, "PrinterInfo.firmwareVersion offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, paperWidth) == 36, "PrinterInfo.paperWidth offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, logoMaxHeight) == 40, "PrinterInfo.logoMaxHeight offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, logoMemory) == 44, "PrinterInfo.logoMemory offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, cutFeed) == 48, "PrinterInfo.cutFeed offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, capabilityFlags) == 52, "PrinterInfo.capabilityFlags offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, configFlags) == 65, "PrinterInfo.configFlags offset");
MORVANE_STATIC_ASSERT(offsetof(PrinterInfo, moreConfigFlags) == 86, "PrinterInfo.moreConfigFlags offset");

/* ---- Connection ----------------------------------------------------------
 * The port number selects the serial device. On Linux, port n is the
 * device named by the environment variable MORVANE_COM<n> when it is set
 * (e.g. MORVANE_COM3=/dev/ttyUSB0), otherwise /dev/ttyS<n-1>.
 * Flow control: the connection always runs with flow control off.
 * Printers that speak the framed protocol acknowledge every block of data
 * (up to 2048 bytes). While the printer answers busy, the block is sent
 * again every 50 ms; once one block has been refused as busy for 30 s the
 * call gives up and fails as a time-out: -6 from the quil_ exports and
 * from the opens, the usual failure code (-1) from the other Prn exports. */

/* 0 connected; -1 port already open or cannot be opened; -6 no identity
 * reply; -2 printer not recognised (the port stays open: call PrnClose).
 * An open refused because the port is already open changes nothing: the
 * connection keeps its speed, flow control, time limits and printer. */
MORVANE_API int32_t MORVANE_CALL PrnOpen(int32_t port, int32_t baudRate, int32_t hardwareFlow);
/* 0 connected; -5 port already open (the connection stays as it was);
 * -3 port cannot be opened or configured; -6 no identity reply;
 * -7 printer not recognised (the port stays open). */
MORVANE_API int32_t MORVANE_CALL quil_OpenPrinter(int32_t port, int32_t baudRate, int32_t hardwareFlow);
/* Closes the port; the printer object stays. Always 0. */
MORVANE_API int32_t MORVANE_CALL PrnClose(void);
/* Releases the printer object and closes the port. Always 0. */
MORVANE_API int32_t MORVANE_CALL quil_ClosePrinter(void);

/* ---- Sensors, self-test, raw bytes ---------------------------------------- */

/* The printer's sensor byte as a signed 8-bit value; -1 no printer or no
 * answer. A sensor byte 0xFF also reads as -1. */
MORVANE_API int32_t MORVANE_CALL PrnSensors(void);
/* As PrnSensors, but -6 when no printer or no answer. */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterSensors(void);
/* Prints the printer's self-test page. 0, or a negative code. */
MORVANE_API int32_t MORVANE_CALL quil_PrintSelfTest(void);
/* Sends count raw bytes to the printer. 0, or a negative code; -9 for a
 * null pointer with a positive count. */
MORVANE_API int32_t MORVANE_CALL quil_WriteBuffer(const void* bytes, int32_t count);

/* ---- Identity queries --------------------------------------------------- */

/* Printable width in dots. */
MORVANE_API int32_t MORVANE_CALL PrnPaperWidth(void);
MORVANE_API int32_t MORVANE_CALL quil_GetPaperWidth(void);
/* Model index 0-12 (enum MorvaneModel). */
MORVANE_API int32_t MORVANE_CALL PrnGetPrinterModel(void);
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterModel(void);
/* Copies the 92-byte identity record; -9 (Prn: -1) for a null buffer. */
MORVANE_API int32_t MORVANE_CALL PrnGetPrinterInfo(PrinterInfo* info);
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterInfo(PrinterInfo* info);

/* ---- Tagged text ----------------------------------------------------------
 * Tags in braces switch the layout: {=L} {=C} {=R} {=J} alignment,
 * {=F0}..{=F7} font, {+B} {+I} {+U} {+V} {+W} (and '-') bold, italic,
 * underline, reverse, word wrap, {=R0}..{=R2} rotation, {=I0}..{=I5}
 * density, {==} back to the defaults. Lines break at the paper width. */

#if defined(__GNUC__) || defined(__clang__)
#define MORVANE_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define MORVANE_PRINTF_FORMAT(f, a)
#endif

/* 0; -3 for a null text; -1 when a write fails (the text ends there). */
MORVANE_API int32_t MORVANE_CALL PrnText(const char* text);
/* printf-style; output longer than 49999 characters is cut. 0; -3 for a
 * null format; -1 when a write fails. */
MORVANE_API int32_t MORVANE_CDECL PrnTextf(const char* format, ...) MORVANE_PRINTF_FORMAT(1, 2);
/* 0; -9 for a null text; the stream's code (-6 when the printer does not
 * answer) when a write fails: the text ends at that write. */
MORVANE_API int32_t MORVANE_CALL quil_PrintText(const char* text);
/* printf-style; output longer than 49999 characters is cut. 0; -9 for a
 * null format; the stream's code when a write fails. */
MORVANE_API int32_t MORVANE_CDECL quil_PrintTextf(const char* format, ...) MORVANE_PRINTF_FORMAT(1, 2);

/* ---- Paper, density, code pages and metrics -------------------------------
 * Prn exports: 0 stays 0, other failures give -1 unless said otherwise.
 * The metric queries return their value; -1 (quil_: -6) only when no
 * printer is open. */

/* Cuts the paper, or feeds it to the tear-off edge on models without a
 * cutter. 0, or a negative code. */
MORVANE_API int32_t MORVANE_CALL PrnPaperCut(void);
MORVANE_API int32_t MORVANE_CALL quil_CutPaper(void);
/* Feeds the paper by dots. 0; -6 write failed; -9 negative distance. */
MORVANE_API int32_t MORVANE_CALL PrnPaperFeed(int32_t dots);
MORVANE_API int32_t MORVANE_CALL quil_FeedPaper(int32_t dots);
/* Prints a line of one character (low byte) across the paper in a font
 * 0-7. 0; -6 write failed; -9 font outside 0-7. */
MORVANE_API int32_t MORVANE_CALL PrnDelimiter(int32_t character, int32_t font);
MORVANE_API int32_t MORVANE_CALL quil_PrintDelimiter(int32_t character, int32_t font);
/* Print density in per cent (70, 80, 90, 100, 120, 150 are the steps).
 * 0, or a negative stream code. */
MORVANE_API int32_t MORVANE_CALL PrnDensity(int32_t percent);
MORVANE_API int32_t MORVANE_CALL quil_SetDensity(int32_t percent);
/* Selects a code page by number (437, 850, 1252...). 0; -7 (Prn: -2) a
 * code page the printer does not have; -6 write failed. */
MORVANE_API int32_t MORVANE_CALL PrnCodepage(int32_t codepage);
MORVANE_API int32_t MORVANE_CALL quil_SetCodepage(int32_t codepage);
/* Character code 0-255 of the euro sign. 0; -9 (Prn: -3) code outside
 * 0-255; -7 (Prn: -2) model without the command; -6 write failed. */
MORVANE_API int32_t MORVANE_CALL PrnSetEuroCode(int32_t code);
MORVANE_API int32_t MORVANE_CALL quil_SetEuroCode(int32_t code);
/* Character cell of a font 0-7 in dots, unrotated; 0 for other fonts. */
MORVANE_API int32_t MORVANE_CALL PrnGetCharWidth(int32_t font);
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterCharWidth(int32_t font);
MORVANE_API int32_t MORVANE_CALL PrnGetCharHeight(int32_t font);
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterCharHeight(int32_t font);
/* Width in dots of a text printed plainly in a font: cell width times the
 * byte count; 0 for a null text. */
MORVANE_API int32_t MORVANE_CALL PrnGetTextWidth(const char* text, int32_t font);
MORVANE_API int32_t MORVANE_CALL quil_GetTextWidth(const char* text, int32_t font);

/* ---- Barcodes --------------------------------------------------------------
 * The data is sent as given (it may hold zero bytes); the printer encodes it. */

/* Settings of the linear barcodes that follow: alignment 0 left, 1 centre,
 * 2 right; module width in dots (2-4); human-readable text 0 none, 1 above,
 * 2 below, 3 both; bar height in dots. Always 0. */
MORVANE_API int32_t MORVANE_CALL PrnBarcodeSettings(int32_t alignment, int32_t scale, int32_t hriPosition,
                                                    int32_t height);
MORVANE_API int32_t MORVANE_CALL quil_SetBarcodePrintSettings(int32_t alignment, int32_t scale, int32_t hriPosition,
                                                              int32_t height);
/* Barcode of type 0 UPC-A, 1 UPC-E, 2 EAN-13, 3 EAN-8, 4 Code 39, 5 ITF,
 * 6 Codabar, 7 Code 93, 8 Code 128 (starts in code set B unless the data
 * begins with "{"), 9 PDF417. 0; -6 write failed; -9 (Prn: -3) null data,
 * length below 1, unknown type, or more data than the type carries (255
 * bytes, 253 for Code 128 without "{", 65535 for PDF417). */
MORVANE_API int32_t MORVANE_CALL PrnBarcode(int32_t type, const void* data, int32_t length);
MORVANE_API int32_t MORVANE_CALL quil_PrintBarcode(int32_t type, const void* data, int32_t length);
/* PDF417 symbol; p1 0-1, p2 0-1, p3 0-9, p4 0-15 go to the printer as
 * given. 0; -7 (Prn: -1) model without two-dimensional symbols; -9 (Prn:
 * -3) a parameter out of range, null data, length outside 1-65535; -6 write
 * failed. */
MORVANE_API int32_t MORVANE_CALL PrnBarcodePDF417(int32_t p1, int32_t p2, int32_t p3, int32_t p4, const void* data,
                                                  int32_t length);
MORVANE_API int32_t MORVANE_CALL quil_PrintBarcodePDF417(int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                                         const void* data, int32_t length);
/* QR symbol; q1 and q2 (low bytes) go to the printer as given. 0; -7 (Prn:
 * -1) model without two-dimensional symbols; -9 (Prn: -3) null data or
 * length outside 1-65535; -6 write failed. */
MORVANE_API int32_t MORVANE_CALL PrnBarcodeQRCode(int32_t q1, int32_t q2, const void* data, int32_t length);
MORVANE_API int32_t MORVANE_CALL quil_PrintBarcodeQRCode(int32_t q1, int32_t q2, const void* data, int32_t length);

/* ---- Pictures --------------------------------------------------------------
 * Prints a picture file (JPEG, PNG, GIF or BMP) in black and white dots,
 * cropped to the paper width. Alignment: 0 left, 1 centre, 2 right (any
 * other value prints at the left). 8-bit names are in the locale's
 * multibyte encoding and at most 259 UTF-16 units once converted. Only
 * regular files are read (a FIFO or device fails at once as not loadable);
 * a picture whose image data is cut short or corrupt is not loadable. */

/* 0 printed; -1 no printer, print failure or no memory; -3 file missing,
 * unreadable or not a picture (also a null or unconvertible name). */
MORVANE_API int32_t MORVANE_CALL PrnImage(const char* fileName, int32_t alignment);
/* 0 printed; -6 no printer; -9 file not loadable (or null/unconvertible
 * name); -8 no memory; the stream's code (-6 when the printer does not
 * answer) when a write fails: the picture ends at that write. */
MORVANE_API int32_t MORVANE_CALL quil_PrintImage(const char* fileName, int32_t alignment);
/* As quil_PrintImage, for a null-terminated UTF-16 name. */
MORVANE_API int32_t MORVANE_CALL quil_PrintImage16(const uint16_t* fileName, int32_t alignment);

/* ---- Logo ------------------------------------------------------------------
 * The printer keeps one logo. A picture file is stored cropped to the
 * model's logo limits (paperWidth x logoMaxHeight of PrinterInfo); a null
 * name clears the logo. */

/* 0 stored or cleared; -1 no printer or the download failed; -3 file not
 * loadable. No logo-memory check. */
MORVANE_API int32_t MORVANE_CALL PrnSetLogo(const char* fileName);
/* 0 stored or cleared; -6 no printer or nothing written; -9 file not
 * loadable or larger than logoMemory - 6 bytes (nothing sent); -8 no
 * memory; another negative code when the line fails mid-download. */
MORVANE_API int32_t MORVANE_CALL quil_SetLogo(const char* fileName);
/* As quil_SetLogo, for a null-terminated UTF-16 name. */
MORVANE_API int32_t MORVANE_CALL quil_SetLogo16(const uint16_t* fileName);
/* Prints the stored logo. 0 printed; -1 no printer or write failure. */
MORVANE_API int32_t MORVANE_CALL PrnLogo(void);
/* Prints the stored logo. 0 printed; -6 no printer or nothing written;
 * another negative code from the line. */
MORVANE_API int32_t MORVANE_CALL quil_PrintLogo(void);

/* ---- Printer settings ------------------------------------------------------
 * 75 named settings ("Print:Density", "WiFi:IPAddress", ...; names compared
 * without regard to case) hold the printer's configuration as text. The
 * first get of a connection reads them all from the printer; a set changes
 * the table only; a commit sends the changed values to the printer, which
 * stores them. "General:RTC", "Identification:BatteryLevel" and
 * "Identification:HeadTemperature" are read again on every get.
 * Prn exports: 0 stays 0, -7 becomes -2, any other failure -1. */

/* Copies the value into value[0..length): zero-padded when shorter, cut
 * without a terminator when it fills the buffer. 0; -7 unknown or not
 * available on this printer; -9 null key or buffer, negative length. */
MORVANE_API int32_t MORVANE_CALL PrnGetSetting(const char* key, char* value, int32_t length);
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterSetting(const char* key, char* value, int32_t length);
/* Changes an available setting in the table (at most 199 characters kept).
 * 0; -7 unknown or not available (before the first get only
 * "General:PortSpeed" is); -9 null key or value. */
MORVANE_API int32_t MORVANE_CALL PrnSetSetting(const char* key, const char* value);
MORVANE_API int32_t MORVANE_CALL quil_SetPrinterSetting(const char* key, const char* value);
/* Sends the changed settings with the model's commands and has the printer
 * store them; takes seconds (the printer needs its time after each change).
 * 0; -1 when the printer stopped taking commands (unsent settings stay
 * changed for the next commit). */
MORVANE_API int32_t MORVANE_CALL PrnCommitSettings(void);
/* As PrnCommitSettings, then waits up to 1000 ms for the printer to answer
 * an identity query: 0; -6 no answer, or the printer stopped taking
 * commands during the commit; another negative code from the line. */
MORVANE_API int32_t MORVANE_CALL quil_CommitPrinterSettings(void);
/* ---- Card readers and barcode scanner --------------------------------------
 * These exports talk to the printer's peripherals over the framed protocol;
 * they need the open port but not the printer object. A printer that does
 * not answer the framed protocol has no peripherals: the calls that first
 * check for it fail with the code given, sending nothing. Card data never
 * reaches the library's trace. */

/* A payment card's fields, 100 bytes, packed; texts zero-terminated. */
#pragma pack(push, 1)
typedef struct FinancialCardRecord {
    char pan[20];           /* primary account number, at most 19 characters */
    char name[28];          /* cardholder name (track 1), at most 27 characters */
    int32_t month;          /* expiry month */
    int32_t year;           /* expiry year with century (YY < 80: 20YY, else 19YY) */
    char serviceCode[4];    /* three characters */
    char discretionary[40]; /* discretionary data, at most 39 characters */
} FinancialCardRecord;
#pragma pack(pop)
MORVANE_STATIC_ASSERT(sizeof(FinancialCardRecord) == 100, "FinancialCardRecord must be 100 bytes");
MORVANE_STATIC_ASSERT(offsetof(FinancialCardRecord, month) == 48, "FinancialCardRecord.month offset");
MORVANE_STATIC_ASSERT(offsetof(FinancialCardRecord, discretionary) == 60, "FinancialCardRecord.discretionary offset");

/* Magnetic stripe. Waits for a swipe: one attempt per started 10 s of the
 * budget (at least one), each up to 20 s. Each given track buffer (null: not
 * wanted) receives the track as read, sentinels included, zero-terminated;
 * it must hold the longest track plus the zero byte (1024 bytes always do).
 * MSReadCard: 0; -6 not framed; -3 no buffer; -4 reply too long or no
 * memory; -1 any other failure, no card within the budget included. */
MORVANE_API int32_t MORVANE_CALL MSReadCard(char* track1, char* track2, char* track3, int32_t budgetMs);
/* 0; -6 not framed or no card within the budget; -9 no buffer; -8 reply
 * too long or no memory; other negative codes of the line. */
MORVANE_API int32_t MORVANE_CALL quil_msr_ReadCard(char* track1, char* track2, char* track3, int32_t budgetMs);
/* As quil_msr_ReadCard with the size of each buffer (zero byte included):
 * -9 also for a given buffer of size below 1; a track longer than its
 * buffer gives -8 and leaves that buffer an empty string (the other
 * tracks are filled). */
MORVANE_API int32_t MORVANE_CALL quil_msr_ReadCardSized(char* track1, int32_t size1, char* track2, int32_t size2,
                                                        char* track3, int32_t size3, int32_t budgetMs);
/* Splits track 1 ("%B...^NAME^YYMM...?") and track 2 (";...=YYMM...?")
 * into the record; either may be null or empty; with both, the account
 * number and expiry come from track 2. 0; -2 a track of the wrong form or a
 * field longer than its slot; -1 null record. */
MORVANE_API int32_t MORVANE_CALL MSProcessFinancialCard(const char* track1, const char* track2,
                                                        FinancialCardRecord* record);
/* 0; -6 not framed; -7 wrong form or field too long; -9 null record. */
MORVANE_API int32_t MORVANE_CALL quil_msr_ProcessFinancialCard(const char* track1, const char* track2,
                                                               FinancialCardRecord* record);

/* Contact smart card. CLA, INS, P1, P2 and Le: the low byte is sent; Lc is
 * 0-256 when data is given (no data: Lc is sent as 0). Results are the
 * line's codes unchanged; the response length where there is one. */
/* Powers the reader (older family object). 0; -2 not framed. */
MORVANE_API int32_t MORVANE_CALL SCOpen(void);
/* 0 powered off; -2 not powered; a line code (still powered). */
MORVANE_API int32_t MORVANE_CALL SCClose(void);
/* The answer to reset: its first byte into *first, the rest into answer
 * (capacity in *capacity, which is not updated). The count; -2 not
 * powered; -9 null pointer; -8 answer too long; -1 empty answer. */
MORVANE_API int32_t MORVANE_CALL SCReset(int32_t* first, uint8_t* answer, int32_t* capacity);
/* Status words through sw1 and sw2 (both required: -9); -2 not powered. */
MORVANE_API int32_t MORVANE_CALL SCAPDU_write(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data,
                                              int32_t lc, uint8_t* sw1, uint8_t* sw2);
MORVANE_API int32_t MORVANE_CALL SCAPDU_read(int32_t cla, int32_t ins, int32_t p1, int32_t p2, uint8_t* response,
                                             int32_t le, uint8_t* sw1, uint8_t* sw2);
MORVANE_API int32_t MORVANE_CALL SCAPDU_combined(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data,
                                                 int32_t lc, uint8_t* response, int32_t capacity, uint8_t* sw1,
                                                 uint8_t* sw2);
/* Newer family: -4 not powered by quil_scr_SetPowerOn; status words kept
 * for quil_scr_GetStatus. */
/* 0; -7 not framed; -5 already powered. */
MORVANE_API int32_t MORVANE_CALL quil_scr_SetPowerOn(void);
/* 0 or a line code; the reader object is released either way. */
MORVANE_API int32_t MORVANE_CALL quil_scr_SetPowerOff(void);
/* *present = 1 card in the slot, 0 none. 0; -9 null pointer. */
MORVANE_API int32_t MORVANE_CALL quil_scr_IsCardPresent(int32_t* present);
MORVANE_API int32_t MORVANE_CALL quil_scr_Reset(int32_t* first, uint8_t* answer, int32_t capacity);
MORVANE_API int32_t MORVANE_CALL quil_scr_Select(int32_t slot);
MORVANE_API int32_t MORVANE_CALL quil_scr_Write(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data,
                                                int32_t lc);
MORVANE_API int32_t MORVANE_CALL quil_scr_Read(int32_t cla, int32_t ins, int32_t p1, int32_t p2, int32_t le,
                                               uint8_t* response, int32_t capacity);
MORVANE_API int32_t MORVANE_CALL quil_scr_Transmit(int32_t cla, int32_t ins, int32_t p1, int32_t p2,
                                                   const uint8_t* data, int32_t lc, uint8_t* response,
                                                   int32_t capacity);
/* SW1 and SW2 (0-255) of the card's last answer that carried them. */
MORVANE_API int32_t MORVANE_CALL quil_scr_GetStatus(int32_t* sw1, int32_t* sw2);

/* Contactless card (MIFARE Classic command set). Blocks are 16 bytes, keys
 * 6 bytes, serials 32-bit. Newer family: 0 success, the reader's status s
 * as s - 10000, or a line code; -4 not powered; -9 null pointer. */
/* 0; -7 not framed; -5 already powered. */
MORVANE_API int32_t MORVANE_CALL quil_mfr_SetPowerOn(void);
/* 0 or a line code; the reader object is released either way. */
MORVANE_API int32_t MORVANE_CALL quil_mfr_SetPowerOff(void);
/* The reader's identification (at most 32 bytes, not terminated): the count. */
MORVANE_API int32_t MORVANE_CALL quil_mfr_GetIdentification(uint8_t* buffer);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Config(void);
/* mode 0: idle cards only, otherwise all (low byte). */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Request(int32_t mode, int32_t* answerToRequest);
MORVANE_API int32_t MORVANE_CALL quil_mfr_AntiCollision(uint32_t* serial);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Select(uint32_t serial, int32_t* acknowledge);
/* keyType 'A' or 0x60 key A, 'B' or 0x61 key B (other values: -9). */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Authenticate(int32_t keyType, int32_t block, const uint8_t* key,
                                                       uint32_t serial);
MORVANE_API int32_t MORVANE_CALL quil_mfr_AuthenticateEX(int32_t keyType, int32_t block, const uint8_t* key,
                                                         uint32_t serial);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Read(int32_t block, uint8_t* data);
/* The block number is not sent: the reader writes the block it last read
 * or authenticated. */
MORVANE_API int32_t MORVANE_CALL quil_mfr_WriteData(int32_t block, const uint8_t* data);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Increment(int32_t block, int32_t transferBlock, int32_t value);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Decrement(int32_t block, int32_t transferBlock, int32_t value);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Restore(int32_t block, int32_t transferBlock, int32_t value);
MORVANE_API int32_t MORVANE_CALL quil_mfr_WriteValue(int32_t block, int32_t value);
MORVANE_API int32_t MORVANE_CALL quil_mfr_GetSerialNumber(uint32_t* serial);
MORVANE_API int32_t MORVANE_CALL quil_mfr_Halt(void);
MORVANE_API int32_t MORVANE_CALL quil_mfr_LoadKey(int32_t keyNumber, const uint8_t* key);
/* length 0-255; -9 otherwise. */
MORVANE_API int32_t MORVANE_CALL quil_mfr_ReadEeprom(int32_t address, uint8_t* buffer, int32_t length);
MORVANE_API int32_t MORVANE_CALL quil_mfr_WriteEeprom(int32_t address, const uint8_t* data, int32_t length);
/* Older family: 10000 success, the reader's status s as s, a line code e
 * as 10000 + e; -2 not powered (-1 for MFRequestCard and MFWriteValue). */
MORVANE_API int32_t MORVANE_CALL MFIdent(uint8_t* buffer);
/* Powers the reader on first when needed (-2 not framed), then configures it. */
MORVANE_API int32_t MORVANE_CALL MFInit(void);
/* 0 powered off and released; -2 not powered; a line code (kept). */
MORVANE_API int32_t MORVANE_CALL MFClose(void);
/* Request, then anticollision: the card's serial into *serial. */
MORVANE_API int32_t MORVANE_CALL MFRequestCard(int32_t mode, uint32_t* serial);
MORVANE_API int32_t MORVANE_CALL MFSelectCard(uint32_t serial);
MORVANE_API int32_t MORVANE_CALL MFHaltCard(void);
/* keyType 'B' selects key B, any other value key A; authenticates the card
 * last found by anticollision, select or serial query. */
MORVANE_API int32_t MORVANE_CALL MFAuthByKey(int32_t keyType, int32_t block, const uint8_t* key);
MORVANE_API int32_t MORVANE_CALL MFRead(int32_t block, uint8_t* data);
MORVANE_API int32_t MORVANE_CALL MFWrite(int32_t block, const uint8_t* data);
/* operation 0xC0 decrement, 0xC1 increment, 0xC2 restore (others: -2). */
MORVANE_API int32_t MORVANE_CALL MFValueOperation(int32_t operation, int32_t block, int32_t transferBlock,
                                                  int32_t value);
MORVANE_API int32_t MORVANE_CALL MFRGetSerial(uint32_t* serial);
MORVANE_API int32_t MORVANE_CALL MFWriteValue(int32_t block, int32_t value);

/* Barcode scanner. Triggers one scan (up to 6 s): the symbology number into
 * *symbology and the data, not terminated, into buffer. The data length;
 * -2 (quil_: -7) not framed; -8 data longer than capacity; -9 null pointer
 * or negative capacity; -6 no scan. */
MORVANE_API int32_t MORVANE_CALL BarcodeScan(int32_t* symbology, uint8_t* buffer, int32_t capacity);
MORVANE_API int32_t MORVANE_CALL quil_bcr_ScanBarcode(int32_t* symbology, uint8_t* buffer, int32_t capacity);
/* The symbology's name, zero-terminated, into name (22 bytes always do);
 * "" for a number without a name. 0; -9 null buffer. */
MORVANE_API int32_t MORVANE_CALL BarcodeType2Text(int32_t symbology, char* name);
MORVANE_API int32_t MORVANE_CALL quil_bcr_Type2Text(int32_t symbology, char* name);

/* ---- Messages, UTF-8 text, progress ----------------------------------------- */

/* A static English message for a result code of either family (a positive
 * count reads as success; a code the library never returns reads as
 * "Unknown result code"). Never null; the caller must not free it. */
MORVANE_API const char* MORVANE_CALL quil_GetResultText(int32_t code);
/* Prints a UTF-8 text with the tags of quil_PrintText. The library picks,
 * from the connected model's code pages, one that holds every character of
 * the text (the one selected before when it does; otherwise the one that
 * holds the most), selects it and prints the text converted to it;
 * characters no code page holds print as '?'. 0; -9 for a null text or
 * text that is not valid UTF-8 (nothing is printed); the stream's code when
 * a write fails. */
MORVANE_API int32_t MORVANE_CALL quil_PrintTextUtf8(const char* text);
/* Told how far a print job (text, picture, logo) has gone out: bytes sent
 * so far and the job's size in bytes. Called on the caller's thread from
 * inside the printing call, at most every 50 ms and once when the job ends
 * (sent == total when everything went out). */
/* On 32-bit Windows the handler is __stdcall too (MORVANE_CALL), like the exports. */
typedef void(MORVANE_CALL* MorvaneProgressHandler)(int32_t bytesSent, int32_t bytesTotal, void* context);
/* Sets the handler and its context for the jobs that follow; a null handler
 * removes it. Always 0. */
MORVANE_API int32_t MORVANE_CALL quil_SetProgressHandler(MorvaneProgressHandler handler, void* context);

#ifdef __cplusplus
}
#endif

#endif /* TARVPPMORVANE_H */
