/**
 * @file tarvPPMorvane.h
 * @brief tarvPPMorvane - driver library for Morvane thermal receipt and mobile printers.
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
 * The card reader and scanner exports (MS..., SC..., MF..., Barcode...,
 * quil_msr_, quil_scr_, quil_mfr_, quil_bcr_) follow the family rules given
 * in their sections. Result codes are ::MorvaneResult.
 *
 * Usable from C (C11 or later) and C++.
 */
#ifndef TARVPPMORVANE_H
#define TARVPPMORVANE_H

#include <stddef.h>
#include <stdint.h>

/** @cond INTERNAL */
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
/** @endcond */

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup results Result codes
 * @brief 0 or a positive count/value is success; failures are negative.
 * @{
 */
/** Result codes of the exports. */
enum MorvaneResult {
    MORVANE_OK = 0,                   /**< success */
    MORVANE_ERR_GENERAL = -1,         /**< older family: any failure, or no printer open */
    MORVANE_ERR_UNSUPPORTED_OLD = -2, /**< older family: not supported / not recognised */
    MORVANE_ERR_PORT = -3,            /**< port cannot be opened or configured; older family: bad argument or file */
    MORVANE_ERR_NO_READER = -4,       /**< card reader object missing */
    MORVANE_ERR_PORT_OPEN = -5,       /**< serial port already open; printer in use by another thread */
    MORVANE_ERR_TIMEOUT = -6, /**< nothing arrived in time, write accepted nothing; newer family: no printer open */
    MORVANE_ERR_NOT_SUPPORTED = -7, /**< not supported by this model, unknown setting, printer not recognised */
    MORVANE_ERR_OVERFLOW = -8,      /**< reply longer than the buffer, or no memory for a transfer buffer */
    MORVANE_ERR_ARGUMENT = -9,      /**< invalid argument (null pointer, value out of range) */
    MORVANE_ERR_SYSTEM = -10,       /**< a call of the serial back end failed */
    MORVANE_ERR_PAPER_OUT = -11,    /**< newer family, job completion: the printer is out of paper */
    MORVANE_ERR_COVER_OPEN = -12,   /**< newer family, job completion: the printer's cover is open */
    MORVANE_ERR_FRAME_FAILED = -20, /**< framed protocol: the printer marked the frame as failed */
    MORVANE_ERR_FRAME_ERROR = -21   /**< framed protocol: reply for another command/channel, or error flag */
};
/** @} */

/**
 * @defgroup identity Connection and identity
 * @brief Opening the port, the printer's identity record and model.
 * @{
 */
/** Model indexes as reported in PrinterInfo.model. */
enum MorvaneModel {
    MORVANE_MODEL_MQ21 = 0,  /**< MQ-21 */
    MORVANE_MODEL_MQ22 = 1,  /**< MQ-22 */
    MORVANE_MODEL_MQ23 = 2,  /**< MQ-23 */
    MORVANE_MODEL_RQ8 = 3,   /**< RQ-8 */
    MORVANE_MODEL_HX41 = 4,  /**< HX-41 */
    MORVANE_MODEL_HX43 = 5,  /**< HX-43 */
    MORVANE_MODEL_ZL11 = 6,  /**< ZL-11 */
    MORVANE_MODEL_ZL12 = 7,  /**< ZL-12 */
    MORVANE_MODEL_ZL13 = 8,  /**< ZL-13 */
    MORVANE_MODEL_ZL31 = 9,  /**< ZL-31 */
    MORVANE_MODEL_ZL71 = 10, /**< ZL-71 */
    MORVANE_MODEL_ZL72 = 11, /**< ZL-72 */
    MORVANE_MODEL_HX44 = 12  /**< HX-44 */
};

/**
 * @brief Identity record: 92 bytes, packed, little-endian 32-bit integers,
 * byte flags 0 or 1.
 */
#pragma pack(push, 1)
typedef struct PrinterInfo {
    char name[22];               /**< printer name, trailing spaces removed */
    uint8_t reserved0[2];        /**< always 0: the name stays terminated */
    int32_t model;               /**< model index 0-12 (enum MorvaneModel) */
    int32_t firmwareVersion;     /**< three digits, e.g. 167 */
    uint8_t reserved1[4];        /**< reserved */
    int32_t paperWidth;          /**< printable width in dots */
    int32_t logoMaxHeight;       /**< tallest storable logo, dots */
    int32_t logoMemory;          /**< bytes of logo memory */
    int32_t cutFeed;             /**< dots from the last printed line to the tear-off edge or cutter */
    uint8_t capabilityFlags[13]; /**< what the model can do, one flag a byte */
    uint8_t configFlags[13];     /**< how the printer is configured, one flag a byte */
    uint8_t reserved2[8];        /**< reserved */
    uint8_t moreConfigFlags[4];  /**< further configuration flags */
    uint8_t reserved3[2];        /**< reserved */
} PrinterInfo;
#pragma pack(pop)
/** @cond INTERNAL */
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
/** @endcond */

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

/**
 * @brief Opens the printer on a port and identifies it (older family).
 * @param port port number (see above)
 * @param baudRate line speed in bit/s
 * @param hardwareFlow nonzero: RTS/CTS handshake on the line; 0: no flow control
 * @retval 0 connected
 * @retval -1 port already open or cannot be opened
 * @retval -6 no identity reply
 * @retval -2 printer not recognised (the port stays open: call PrnClose)
 *
 * An open refused because the port is already open changes nothing: the
 * connection keeps its speed, flow control, time limits and printer.
 */
MORVANE_API int32_t MORVANE_CALL PrnOpen(int32_t port, int32_t baudRate, int32_t hardwareFlow);
/**
 * @brief Opens the printer on a port and identifies it (newer family).
 * @param port port number (see above)
 * @param baudRate line speed in bit/s
 * @param hardwareFlow nonzero: RTS/CTS handshake on the line; 0: no flow control
 * @retval 0 connected
 * @retval -5 port already open (the connection stays as it was)
 * @retval -3 port cannot be opened or configured
 * @retval -6 no identity reply
 * @retval -7 printer not recognised (the port stays open)
 */
MORVANE_API int32_t MORVANE_CALL quil_OpenPrinter(int32_t port, int32_t baudRate, int32_t hardwareFlow);
/* ---- Printers by address, several printers --------------------------------
 * A printer can also be opened by its address, and a program can hold
 * several printers at once. Every export acts on the calling thread's
 * current printer: the process's default printer (the one PrnOpen and
 * quil_OpenPrinter open) until the thread selects another. Each thread has
 * its own current printer, so two threads, each with its own printer, work
 * at the same time; a call on a printer that another thread is in the
 * middle of a call on is refused with -5 (MORVANE_ERR_PORT_OPEN) and sends
 * nothing. */

#define MORVANE_OPEN_HARDWARE_FLOW 1 /**< RTS/CTS, as hardwareFlow 1 of quil_OpenPrinter (serial lines only) */
/**
 * Reopen a link found gone (a network printer that dropped the connection
 * or was switched off and on, a terminal hung up, an adapter unplugged and
 * plugged in again): a printer export that fails on such a link opens the
 * same address again with the same speed and flags, identifies the printer
 * and, when the same model answers, runs once more on it. The printer then
 * is as after power-on, with nothing of what the application set on it
 * (code page, density, barcode settings, settings not yet committed); see
 * quil_GetConnectionState. The settings exports (get, set, commit) reopen
 * the link but do not run again. When the printer does not answer, or
 * another model answers, the call reports its own failure, the port stays
 * closed and the state reads lost; the next failing call tries again.
 * Without this flag a call on a lost link fails as it would otherwise, and
 * the state reads lost until the printer is closed and opened again.
 */
#define MORVANE_OPEN_RECONNECT 2

/**
 * @brief Opens a printer by its address and identifies it, as
 * quil_OpenPrinter does, and makes it the calling thread's current printer.
 * @param address one of:
 *  - `3`, `COM3` (on Windows also `\\.\COM12`): the numbered port, resolved
 *    as quil_OpenPrinter resolves it (a mapping of quil_SetPortDevice aside);
 *  - a device path (Linux): a terminal such as `/dev/ttyUSB0`,
 *    `/dev/ttyACM0` or `/dev/rfcomm0` with its line set as for a port, or
 *    another character device (a USB printer-class device such as
 *    `/dev/usb/lp0`) used with plain reads and writes;
 *  - `tcp://host[:port]` (port 9100 when none is given; names are
 *    resolved; IPv6 literals in brackets: `tcp://[::1]:9100`): a TCP
 *    stream, connected within 3 seconds.
 * @param speed line speed in bit/s (serial lines only)
 * @param flags MORVANE_OPEN_HARDWARE_FLOW, MORVANE_OPEN_RECONNECT, or 0
 * @param handle receives the printer's handle (a positive number) when the
 * open succeeds
 * @retval 0 connected
 * @retval -3 the address cannot be reached (device missing or in use,
 * connection refused, no answer within the connect time)
 * @retval -6 no identity reply
 * @retval -7 printer not recognised, or an address this platform cannot
 * reach (device paths on Windows)
 * @retval -9 malformed address, unknown flags, or a null argument; nothing
 * is opened
 *
 * Any failure leaves nothing open and no handle behind.
 */
MORVANE_API int32_t MORVANE_CALL quil_OpenPrinterAt(const char* address, int32_t speed, int32_t flags, int32_t* handle);
/**
 * @brief Makes a printer the one every other export of the calling thread
 * acts on.
 * @param handle a handle from quil_OpenPrinterAt, or 0 for the process's
 * default printer
 * @retval 0 selected
 * @retval -9 unknown handle (closed, or never given out)
 */
MORVANE_API int32_t MORVANE_CALL quil_SelectPrinter(int32_t handle);
/**
 * @brief Closes a printer opened by quil_OpenPrinterAt and forgets its
 * handle. A thread whose current printer it was acts on the default
 * printer again if it is the calling thread; any other such thread finds
 * no printer open until it selects another.
 * @param handle a handle from quil_OpenPrinterAt
 * @retval 0 closed
 * @retval -5 another thread is in the middle of a call on the printer
 * @retval -9 unknown handle
 */
MORVANE_API int32_t MORVANE_CALL quil_ClosePrinterHandle(int32_t handle);
/**
 * @brief Points a numbered port at an address, so that a program that opens
 * by port number (PrnOpen, quil_OpenPrinter) reaches a device path or a
 * network printer unchanged. The mapping is the process's and comes
 * before the environment variable MORVANE_COM<n>.
 * @param port port number, 1 or more
 * @param address an address as quil_OpenPrinterAt takes it; null or ""
 * removes the mapping
 * @retval 0 done
 * @retval -9 malformed address, or a port below 1 or above 99999
 */
MORVANE_API int32_t MORVANE_CALL quil_SetPortDevice(int32_t port, const char* address);

#define MORVANE_CONNECTION_CONNECTED 0   /**< the link is up */
#define MORVANE_CONNECTION_LOST 1        /**< the link was found gone and is not back */
#define MORVANE_CONNECTION_RECONNECTED 2 /**< the link was lost and reopened since the last query */

/**
 * @brief How the current printer's link stands. A loss is found by a call
 * that fails on it (a network peer that closed or reset the connection, a
 * terminal hung up, a device gone), or by this query, which looks at the
 * line without sending anything. A printer that is only slow to answer is
 * no lost link.
 * @retval 0 MORVANE_CONNECTION_CONNECTED: the link is up
 * @retval 1 MORVANE_CONNECTION_LOST: the link was found gone and is not
 * back
 * @retval 2 MORVANE_CONNECTION_RECONNECTED: the link was lost and reopened
 * (MORVANE_OPEN_RECONNECT) since the last query; the printer is as after
 * power-on. Reading it turns the state back to
 * MORVANE_CONNECTION_CONNECTED.
 * @retval -5 another thread is in the middle of a call on the printer
 * @retval -6 no printer open (or its port closed with PrnClose)
 */
MORVANE_API int32_t MORVANE_CALL quil_GetConnectionState(void);

/** @brief Closes the port; the printer object stays. @return always 0 */
MORVANE_API int32_t MORVANE_CALL PrnClose(void);
/** @brief Releases the printer object and closes the port. @return always 0 */
MORVANE_API int32_t MORVANE_CALL quil_ClosePrinter(void);

/* ---- Sensors, self-test, raw bytes ---------------------------------------- */

/**
 * @brief The printer's sensor byte.
 * @return the sensor byte as a signed 8-bit value; -1 no printer or no
 * answer (a sensor byte 0xFF also reads as -1)
 */
MORVANE_API int32_t MORVANE_CALL PrnSensors(void);
/**
 * @brief The printer's sensor byte.
 * @return the sensor byte as a signed 8-bit value; -6 no printer or no answer
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterSensors(void);
/**
 * @brief Prints the printer's self-test page.
 * @return 0, or a negative code (-6 no printer open)
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintSelfTest(void);
/**
 * @brief Sends raw bytes to the printer.
 * @param bytes the bytes
 * @param count how many
 * @retval 0 sent
 * @retval -9 null pointer with a positive count
 * @retval -6 no printer open, or the printer took nothing
 * @return another negative code of the line
 */
MORVANE_API int32_t MORVANE_CALL quil_WriteBuffer(const void* bytes, int32_t count);

/* ---- Identity queries --------------------------------------------------- */

/** @brief Printable width in dots. @return the width; -1 no printer open */
MORVANE_API int32_t MORVANE_CALL PrnPaperWidth(void);
/** @brief Printable width in dots. @return the width; -6 no printer open */
MORVANE_API int32_t MORVANE_CALL quil_GetPaperWidth(void);
/** @brief The model. @return model index 0-12 (::MorvaneModel); -1 no printer open */
MORVANE_API int32_t MORVANE_CALL PrnGetPrinterModel(void);
/** @brief The model. @return model index 0-12 (::MorvaneModel); -6 no printer open */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterModel(void);
/**
 * @brief Copies the 92-byte identity record.
 * @param info receives the record
 * @retval 0 copied
 * @retval -1 no printer open, or a null buffer
 */
MORVANE_API int32_t MORVANE_CALL PrnGetPrinterInfo(PrinterInfo* info);
/**
 * @brief Copies the 92-byte identity record.
 * @param info receives the record
 * @retval 0 copied
 * @retval -6 no printer open
 * @retval -9 null buffer
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterInfo(PrinterInfo* info);

/** @} */

/**
 * @defgroup printing Printing
 * @brief Text, paper, barcodes, pictures and the logo.
 *
 * Tagged text: tags in braces switch the layout: {=L} {=C} {=R} {=J}
 * alignment, {=F0}..{=F7} font, {+B} {+I} {+U} {+V} {+W} (and '-') bold,
 * italic, underline, reverse, word wrap, {=R0}..{=R2} rotation,
 * {=I0}..{=I5} density, {==} back to the defaults. Lines break at the
 * paper width.
 *
 * Prn exports: 0 stays 0, other failures give -1 unless said otherwise.
 * @{
 */

/* ---- Print jobs ------------------------------------------------------------
 * A print job gathers the output of the calls that follow on the current
 * printer (text, paper, barcodes, pictures, the logo, raw writes; either
 * family) and sends it in full frames, the last one when the job ends: a
 * receipt and its cut cost one acknowledged exchange with a framed printer
 * instead of one per call. The bytes the printer gets, and their order,
 * are those of the same calls made outside a job.
 *
 * Inside a job a print call returns 0 once its bytes are collected, or the
 * code of a frame that filled up and failed on the way out; quil_EndJob
 * reports the first such failure again, so a program that checks only the
 * end of the job learns of it. A call that asks the printer something
 * (sensors, settings, identity, the card readers and the scanner) sends
 * what was collected first, so its answer follows everything printed
 * before it. A progress handler hears of a call's bytes as the job collects
 * them. The job belongs to the printer, not to the thread that began it;
 * closing the printer (PrnClose, quil_ClosePrinter,
 * quil_ClosePrinterHandle) with a job open sends the job first, without
 * reporting the result. */

/**
 * @brief Starts a print job on the current printer: the output of the
 * calls that follow is collected and goes out in full frames, the last one
 * at quil_EndJob.
 * @retval 0 started
 * @retval -5 a job is already open on this printer; it goes on unchanged
 * (jobs do not nest: end it first), or another thread is in the middle of
 * a call on the printer
 * @retval -6 no printer open (no printer object, or its port closed)
 */
MORVANE_API int32_t MORVANE_CALL quil_BeginJob(void);
/**
 * @brief Ends the print job of the current printer and sends what it
 * collected.
 * @retval 0 every send of the job succeeded
 * @retval -6 no printer open
 * @retval -9 no job open on this printer
 * @return otherwise the code of the job's first send that failed (-6 the
 * printer does not answer, -20 or -21 the printer refused a frame, -10 the
 * line failed), whether that send was the last one or one that a call
 * inside the job was already told of; the job is over either way. With
 * quil_SetWaitPrinted, a job whose sends succeeded ends with that wait:
 * -11 out of paper, -12 cover open.
 */
MORVANE_API int32_t MORVANE_CALL quil_EndJob(void);

/* ---- Tagged text ---------------------------------------------------------- */

/** @cond INTERNAL */
#if defined(__GNUC__) || defined(__clang__)
#define MORVANE_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define MORVANE_PRINTF_FORMAT(f, a)
#endif
/** @endcond */

/**
 * @brief Prints tagged text.
 * @param text zero-terminated text in the selected code page
 * @retval 0 printed
 * @retval -3 null text
 * @retval -1 no printer open, or a write failed (the text ends there)
 */
MORVANE_API int32_t MORVANE_CALL PrnText(const char* text);
/**
 * @brief Prints printf-style formatted tagged text; output longer than
 * 49999 characters is cut.
 * @param format printf format
 * @retval 0 printed
 * @retval -3 null format
 * @retval -1 no printer open, or a write failed
 */
MORVANE_API int32_t MORVANE_CDECL PrnTextf(const char* format, ...) MORVANE_PRINTF_FORMAT(1, 2);
/**
 * @brief Prints tagged text.
 * @param text zero-terminated text in the selected code page
 * @retval 0 printed
 * @retval -9 null text
 * @retval -6 no printer open, or the printer does not answer
 * @return the stream's code when a write fails: the text ends at that write
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintText(const char* text);
/**
 * @brief Prints printf-style formatted tagged text; output longer than
 * 49999 characters is cut.
 * @param format printf format
 * @retval 0 printed
 * @retval -9 null format
 * @retval -6 no printer open
 * @return the stream's code when a write fails
 */
MORVANE_API int32_t MORVANE_CDECL quil_PrintTextf(const char* format, ...) MORVANE_PRINTF_FORMAT(1, 2);

/* ---- Paper, density, code pages and metrics -------------------------------
 * The metric queries return their value; -1 (quil_: -6) only when no
 * printer is open. */

/**
 * @brief Cuts the paper, or feeds it to the tear-off edge on models without a cutter.
 * @retval 0 done
 * @retval -1 no printer open or the write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnPaperCut(void);
/**
 * @brief Cuts the paper, or feeds it to the tear-off edge on models without a cutter.
 * @retval 0 done
 * @retval -6 no printer open or the write failed
 * @return another negative code of the line
 */
MORVANE_API int32_t MORVANE_CALL quil_CutPaper(void);
/**
 * @brief Feeds the paper.
 * @param dots distance in dots
 * @retval 0 fed
 * @retval -1 no printer open, negative distance or write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnPaperFeed(int32_t dots);
/**
 * @brief Feeds the paper.
 * @param dots distance in dots
 * @retval 0 fed
 * @retval -6 no printer open or write failed
 * @retval -9 negative distance
 */
MORVANE_API int32_t MORVANE_CALL quil_FeedPaper(int32_t dots);
/**
 * @brief Prints a line of one character across the paper.
 * @param character the character (low byte)
 * @param font font 0-7
 * @retval 0 printed
 * @retval -1 no printer open, font outside 0-7 or write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnDelimiter(int32_t character, int32_t font);
/**
 * @brief Prints a line of one character across the paper.
 * @param character the character (low byte)
 * @param font font 0-7
 * @retval 0 printed
 * @retval -6 no printer open or write failed
 * @retval -9 font outside 0-7
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintDelimiter(int32_t character, int32_t font);
/**
 * @brief Sets the print density.
 * @param percent density in per cent (70, 80, 90, 100, 120, 150 are the steps)
 * @retval 0 set
 * @retval -1 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnDensity(int32_t percent);
/**
 * @brief Sets the print density.
 * @param percent density in per cent (70, 80, 90, 100, 120, 150 are the steps)
 * @retval 0 set
 * @retval -6 no printer open or write failed
 * @return another negative code of the stream
 */
MORVANE_API int32_t MORVANE_CALL quil_SetDensity(int32_t percent);
/**
 * @brief Selects a code page by number.
 * @param codepage 437, 850, 1252...
 * @retval 0 selected
 * @retval -2 a code page the printer does not have
 * @retval -1 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnCodepage(int32_t codepage);
/**
 * @brief Selects a code page by number.
 * @param codepage 437, 850, 1252...
 * @retval 0 selected
 * @retval -7 a code page the printer does not have
 * @retval -6 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL quil_SetCodepage(int32_t codepage);
/**
 * @brief Sets the character code of the euro sign.
 * @param code character code 0-255
 * @retval 0 set
 * @retval -3 code outside 0-255
 * @retval -2 model without the command
 * @retval -1 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnSetEuroCode(int32_t code);
/**
 * @brief Sets the character code of the euro sign.
 * @param code character code 0-255
 * @retval 0 set
 * @retval -9 code outside 0-255
 * @retval -7 model without the command
 * @retval -6 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL quil_SetEuroCode(int32_t code);
/**
 * @brief Character cell width of a font, unrotated.
 * @param font font 0-7
 * @return width in dots; 0 for other fonts; -1 no printer open
 */
MORVANE_API int32_t MORVANE_CALL PrnGetCharWidth(int32_t font);
/**
 * @brief Character cell width of a font, unrotated.
 * @param font font 0-7
 * @return width in dots; 0 for other fonts; -6 no printer open
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterCharWidth(int32_t font);
/**
 * @brief Character cell height of a font, unrotated.
 * @param font font 0-7
 * @return height in dots; 0 for other fonts; -1 no printer open
 */
MORVANE_API int32_t MORVANE_CALL PrnGetCharHeight(int32_t font);
/**
 * @brief Character cell height of a font, unrotated.
 * @param font font 0-7
 * @return height in dots; 0 for other fonts; -6 no printer open
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterCharHeight(int32_t font);
/**
 * @brief Width of a text printed plainly in a font: cell width times the byte count.
 * @param text zero-terminated text
 * @param font font 0-7
 * @return width in dots; 0 for a null text; -1 no printer open
 */
MORVANE_API int32_t MORVANE_CALL PrnGetTextWidth(const char* text, int32_t font);
/**
 * @brief Width of a text printed plainly in a font: cell width times the byte count.
 * @param text zero-terminated text
 * @param font font 0-7
 * @return width in dots; 0 for a null text; -6 no printer open
 */
MORVANE_API int32_t MORVANE_CALL quil_GetTextWidth(const char* text, int32_t font);

/* ---- Barcodes --------------------------------------------------------------
 * The data is sent as given (it may hold zero bytes); the printer encodes it.
 * Types: 0 UPC-A, 1 UPC-E, 2 EAN-13, 3 EAN-8, 4 Code 39, 5 ITF, 6 Codabar,
 * 7 Code 93, 8 Code 128 (starts in code set B unless the data begins with
 * "{"), 9 PDF417. */

/**
 * @brief Settings of the linear barcodes that follow.
 *
 * Each value travels as one byte: a value outside 0-255 is refused and the
 * settings in force stay.
 * @param alignment 0 left, 1 centre, 2 right
 * @param scale module width in dots (callers use 2-4; 0-255 accepted)
 * @param hriPosition human-readable text: 0 none, 1 above, 2 below, 3 both
 * @param height bar height in dots, 0-255
 * @retval 0 stored
 * @retval -3 a value outside 0-255 (nothing changed)
 * @retval -1 no printer open
 */
MORVANE_API int32_t MORVANE_CALL PrnBarcodeSettings(int32_t alignment, int32_t scale, int32_t hriPosition,
                                                    int32_t height);
/**
 * @brief Settings of the linear barcodes that follow.
 *
 * Each value travels as one byte: a value outside 0-255 is refused and the
 * settings in force stay.
 * @param alignment 0 left, 1 centre, 2 right
 * @param scale module width in dots (callers use 2-4; 0-255 accepted)
 * @param hriPosition human-readable text: 0 none, 1 above, 2 below, 3 both
 * @param height bar height in dots, 0-255
 * @retval 0 stored
 * @retval -9 a value outside 0-255 (nothing changed)
 * @retval -6 no printer open
 */
MORVANE_API int32_t MORVANE_CALL quil_SetBarcodePrintSettings(int32_t alignment, int32_t scale, int32_t hriPosition,
                                                              int32_t height);
/**
 * @brief Prints a barcode.
 * @param type barcode type 0-9 (see above)
 * @param data the data
 * @param length bytes of data
 * @retval 0 printed
 * @retval -3 null data, length below 1, unknown type, or more data than the
 * type carries (255 bytes, 253 for Code 128 without "{", 65535 for PDF417)
 * @retval -1 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL PrnBarcode(int32_t type, const void* data, int32_t length);
/**
 * @brief Prints a barcode.
 * @param type barcode type 0-9 (see above)
 * @param data the data
 * @param length bytes of data
 * @retval 0 printed
 * @retval -9 null data, length below 1, unknown type, or more data than the
 * type carries (255 bytes, 253 for Code 128 without "{", 65535 for PDF417)
 * @retval -6 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintBarcode(int32_t type, const void* data, int32_t length);
/**
 * @brief Whether data is a well-formed symbol of a linear barcode type, as
 * printers take it; nothing is sent and no printer need be open.
 *
 * The print exports send data unchecked (printers differ in what they
 * accept) and a printer leaves out a symbol it cannot encode, so callers
 * that want to tell their user call this first. Checked: the length (UPC-A
 * 11 or 12 digits, UPC-E 6, 7 or 8, EAN-13 12 or 13, EAN-8 7 or 8, ITF an
 * even number from 6 on, Codabar two characters or more between its start
 * and stop; at most 255 bytes, 253 for Code 128 without "{"), digits
 * where the symbology takes only digits, the check digit of UPC-A, UPC-E,
 * EAN-13 and EAN-8 when it is given (and the UPC-E number system 0 or 1),
 * the character sets of Code 39 (digits, upper case, space - . $ / + %,
 * '*' only at both ends), Codabar (A-D at both ends, digits and - $ : / . +
 * between), Code 93 (ASCII) and Code 128 (code sets A, B and C as the print
 * command writes them: "{A", "{B", "{C", "{S", "{1"-"{4", "{{"). PDF417
 * takes any 1-65535 bytes.
 * @param type barcode type 0-9 (see above)
 * @param data the data
 * @param length bytes of data
 * @param reason receives why the data is refused, zero-terminated and cut
 * to reasonSize (an empty text when it is well formed); may be null
 * @param reasonSize size of reason in bytes (256 always do)
 * @retval 0 well formed
 * @retval -9 not well formed, unknown type, null data or length below 1
 */
MORVANE_API int32_t MORVANE_CALL quil_CheckBarcodeData(int32_t type, const void* data, int32_t length, char* reason,
                                                       int32_t reasonSize);
/**
 * @brief Prints a PDF417 symbol; the parameters go to the printer as given.
 * @param p1 0-1: 1 the compact (truncated) form
 * @param p2 0-1: 1 three-dot modules instead of two
 * @param p3 0-9: error correction level (9 automatic)
 * @param p4 0-15: data columns (0 automatic)
 * @param data the data
 * @param length bytes of data, 1-65535
 * @retval 0 printed
 * @retval -1 no printer open, model without two-dimensional symbols, or write failed
 * @retval -3 a parameter out of range, null data, length outside 1-65535
 */
MORVANE_API int32_t MORVANE_CALL PrnBarcodePDF417(int32_t p1, int32_t p2, int32_t p3, int32_t p4, const void* data,
                                                  int32_t length);
/**
 * @brief Prints a PDF417 symbol; the parameters go to the printer as given.
 * @param p1 0-1: 1 the compact (truncated) form
 * @param p2 0-1: 1 three-dot modules instead of two
 * @param p3 0-9: error correction level (9 automatic)
 * @param p4 0-15: data columns (0 automatic)
 * @param data the data
 * @param length bytes of data, 1-65535
 * @retval 0 printed
 * @retval -7 model without two-dimensional symbols
 * @retval -9 a parameter out of range, null data, length outside 1-65535
 * @retval -6 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintBarcodePDF417(int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                                                         const void* data, int32_t length);
/**
 * @brief Prints a QR symbol; q1 and q2 go to the printer as given.
 * @param q1 module size in dots, 0-255 (0 the printer's default)
 * @param q2 error correction level 0-3 (L, M, Q, H); 0-255 accepted
 * @param data the data
 * @param length bytes of data, 1-65535
 * @retval 0 printed
 * @retval -1 no printer open, model without two-dimensional symbols, or write failed
 * @retval -3 q1 or q2 outside 0-255, null data or length outside 1-65535 (nothing sent)
 */
MORVANE_API int32_t MORVANE_CALL PrnBarcodeQRCode(int32_t q1, int32_t q2, const void* data, int32_t length);
/**
 * @brief Prints a QR symbol; q1 and q2 go to the printer as given.
 * @param q1 module size in dots, 0-255 (0 the printer's default)
 * @param q2 error correction level 0-3 (L, M, Q, H); 0-255 accepted
 * @param data the data
 * @param length bytes of data, 1-65535
 * @retval 0 printed
 * @retval -7 model without two-dimensional symbols
 * @retval -9 q1 or q2 outside 0-255, null data or length outside 1-65535 (nothing sent)
 * @retval -6 no printer open or write failed
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintBarcodeQRCode(int32_t q1, int32_t q2, const void* data, int32_t length);

/* ---- Pictures --------------------------------------------------------------
 * Prints a picture file (JPEG, PNG, GIF or BMP) in black and white dots,
 * cropped to the paper width. Alignment: 0 left, 1 centre, 2 right (any
 * other value prints at the left). 8-bit names are in the locale's
 * multibyte encoding and at most 259 UTF-16 units once converted. Only
 * regular files are read (a FIFO or device fails at once as not loadable);
 * a picture whose image data is cut short or corrupt is not loadable. */

/**
 * @brief Prints a picture file.
 * @param fileName file name in the locale's encoding
 * @param alignment 0 left, 1 centre, 2 right
 * @retval 0 printed
 * @retval -1 no printer, print failure or no memory
 * @retval -3 file missing, unreadable or not a picture (also a null or unconvertible name)
 */
MORVANE_API int32_t MORVANE_CALL PrnImage(const char* fileName, int32_t alignment);
/**
 * @brief Prints a picture file.
 * @param fileName file name in the locale's encoding
 * @param alignment 0 left, 1 centre, 2 right
 * @retval 0 printed
 * @retval -6 no printer open
 * @retval -9 file not loadable (or null/unconvertible name)
 * @retval -8 no memory
 * @return the stream's code (-6 when the printer does not answer) when a
 * write fails: the picture ends at that write
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintImage(const char* fileName, int32_t alignment);
/**
 * @brief As quil_PrintImage, for a null-terminated UTF-16 name.
 * @param fileName zero-terminated UTF-16 file name
 * @param alignment 0 left, 1 centre, 2 right
 * @return as quil_PrintImage
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintImage16(const uint16_t* fileName, int32_t alignment);

/* Pictures from memory, scaled to the paper, with a choice of dither.
 * `options` of quil_PrintImageEx, quil_PrintImageBuffer and quil_PrintRaster
 * is MORVANE_IMAGE_FIT or not, one MORVANE_DITHER_ value and, for
 * MORVANE_DITHER_THRESHOLD, a MORVANE_THRESHOLD_LEVEL; 0 is today's cropped
 * Floyd-Steinberg print. Any other bit, or a dither value above 3, is an
 * invalid argument (-9, nothing sent). Grey is (19 R + 38 G + 7 B) >> 6
 * after laying transparent pixels over white; 0 is black. */

/** Scale a picture wider than the paper down to the paper width, keeping
 * the aspect ratio (each dot the exact area average of the picture under
 * it; the height rounded to nearest), instead of cropping it. Never
 * scales up. */
#define MORVANE_IMAGE_FIT 0x100
/** Floyd-Steinberg error diffusion (what the older exports print). */
#define MORVANE_DITHER_FLOYD 0x0
/** Atkinson error diffusion: 1/8 of the error to each of six neighbours. */
#define MORVANE_DITHER_ATKINSON 0x1
/** Bayer 8 x 8 ordered dither: a dot where grey < 4 x B + 2, B the matrix entry (0-63). */
#define MORVANE_DITHER_ORDERED 0x2
/** A dot where grey is below the MORVANE_THRESHOLD_LEVEL (128 when none is given). */
#define MORVANE_DITHER_THRESHOLD 0x3
/** The bits of `options` that hold the dither. */
#define MORVANE_DITHER_MASK 0xF
/** The level of MORVANE_DITHER_THRESHOLD, 1-255, in bits 16-23; 0 means 128. */
#define MORVANE_THRESHOLD_LEVEL(n) (((n)&0xFF) << 16)
/** quil_PrintRaster: one byte a pixel, 0 black to 255 white. */
#define MORVANE_RASTER_GREY8 1
/** quil_PrintRaster: four bytes a pixel, red, green, blue, alpha (not premultiplied). */
#define MORVANE_RASTER_RGBA32 2

/**
 * @brief As quil_PrintImage, with options.
 * @param fileName file name in the locale's encoding
 * @param alignment 0 left, 1 centre, 2 right
 * @param options MORVANE_IMAGE_FIT, a MORVANE_DITHER_ value, a MORVANE_THRESHOLD_LEVEL
 * @retval 0 printed
 * @retval -6 no printer open
 * @retval -9 unknown options, file not loadable (or null/unconvertible name)
 * @retval -8 no memory
 * @return the stream's code when a write fails, as quil_PrintImage
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintImageEx(const char* fileName, int32_t alignment, int32_t options);
/**
 * @brief Prints a picture file held in memory (JPEG, PNG, GIF or BMP, as the
 * file exports take). The bytes are only read, during the call.
 * @param data the file's bytes
 * @param length number of bytes, at least 1
 * @param alignment 0 left, 1 centre, 2 right
 * @param options MORVANE_IMAGE_FIT, a MORVANE_DITHER_ value, a MORVANE_THRESHOLD_LEVEL
 * @retval 0 printed
 * @retval -6 no printer open
 * @retval -9 null data, length below 1, unknown options, or bytes that are not
 * a whole picture (nothing sent)
 * @retval -8 no memory
 * @return the stream's code when a write fails, as quil_PrintImage
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintImageBuffer(const uint8_t* data, int32_t length, int32_t alignment,
                                                       int32_t options);
/**
 * @brief Prints pixels the application holds. Rows top to bottom, pixels left
 * to right; transparent pixels are white. Wider than the paper: cropped, or
 * scaled down with MORVANE_IMAGE_FIT.
 * @param pixels the first row
 * @param width pixels a row, 1-65535
 * @param height rows, 1-65535
 * @param stride bytes from the start of one row to the next, at least width
 * times the bytes of a pixel
 * @param format MORVANE_RASTER_GREY8 or MORVANE_RASTER_RGBA32
 * @param alignment 0 left, 1 centre, 2 right
 * @param options MORVANE_IMAGE_FIT, a MORVANE_DITHER_ value, a MORVANE_THRESHOLD_LEVEL
 * @retval 0 printed
 * @retval -6 no printer open
 * @retval -9 null pixels, a size out of range, a stride too short (or one that
 * takes the rows past the end of memory), an unknown format or unknown
 * options (nothing sent)
 * @retval -8 no memory
 * @return the stream's code when a write fails, as quil_PrintImage
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintRaster(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                                  int32_t format, int32_t alignment, int32_t options);

/* ---- Logo ------------------------------------------------------------------
 * The printer keeps one logo. A picture file is stored cropped to the
 * model's logo limits (paperWidth x logoMaxHeight of PrinterInfo); a null
 * name clears the logo. */

/**
 * @brief Stores a picture file as the logo, or clears it. No logo-memory check.
 * @param fileName file name in the locale's encoding; null clears the logo
 * @retval 0 stored or cleared
 * @retval -1 no printer or the download failed
 * @retval -3 file not loadable
 */
MORVANE_API int32_t MORVANE_CALL PrnSetLogo(const char* fileName);
/**
 * @brief Stores a picture file as the logo, or clears it.
 * @param fileName file name in the locale's encoding; null clears the logo
 * @retval 0 stored or cleared
 * @retval -6 no printer or nothing written
 * @retval -9 file not loadable or larger than logoMemory - 6 bytes (nothing sent)
 * @retval -8 no memory
 * @return another negative code when the line fails mid-download
 */
MORVANE_API int32_t MORVANE_CALL quil_SetLogo(const char* fileName);
/**
 * @brief As quil_SetLogo, for a null-terminated UTF-16 name.
 * @param fileName zero-terminated UTF-16 file name; null clears the logo
 * @return as quil_SetLogo
 */
MORVANE_API int32_t MORVANE_CALL quil_SetLogo16(const uint16_t* fileName);
/**
 * @brief Prints the stored logo.
 * @retval 0 printed
 * @retval -1 no printer or write failure
 */
MORVANE_API int32_t MORVANE_CALL PrnLogo(void);
/**
 * @brief Prints the stored logo.
 * @retval 0 printed
 * @retval -6 no printer or nothing written
 * @return another negative code from the line
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintLogo(void);
/** @} */

/**
 * @defgroup settings Printer settings
 * @brief The printer's configuration as 75 named settings.
 *
 * 75 named settings ("Print:Density", "WiFi:IPAddress", ...; names compared
 * without regard to case) hold the printer's configuration as text. The
 * first get of a connection reads them all from the printer; a set changes
 * the table only; a commit sends the changed values to the printer, which
 * stores them. "General:RTC", "Identification:BatteryLevel" and
 * "Identification:HeadTemperature" are read again on every get.
 * Prn exports: 0 stays 0, -7 becomes -2, any other failure -1.
 * @{
 */

/**
 * @brief Reads a setting's value.
 * @param key setting name
 * @param value receives the value: zero-padded when shorter, cut without a
 * terminator when it fills the buffer
 * @param length size of value in bytes
 * @retval 0 copied
 * @retval -2 unknown or not available on this printer
 * @retval -1 no printer open, null key or buffer, negative length, or the printer did not answer
 */
MORVANE_API int32_t MORVANE_CALL PrnGetSetting(const char* key, char* value, int32_t length);
/**
 * @brief Reads a setting's value.
 * @param key setting name
 * @param value receives the value: zero-padded when shorter, cut without a
 * terminator when it fills the buffer
 * @param length size of value in bytes
 * @retval 0 copied
 * @retval -7 unknown or not available on this printer
 * @retval -9 null key or buffer, negative length
 * @retval -6 no printer open, or the printer did not answer
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterSetting(const char* key, char* value, int32_t length);
/**
 * @brief Changes an available setting in the table (at most 199 characters kept).
 * @param key setting name
 * @param value the new value
 * @retval 0 changed
 * @retval -2 unknown or not available (before the first get only "General:PortSpeed" is)
 * @retval -1 no printer open, null key or value
 */
MORVANE_API int32_t MORVANE_CALL PrnSetSetting(const char* key, const char* value);
/**
 * @brief Changes an available setting in the table (at most 199 characters kept).
 * @param key setting name
 * @param value the new value
 * @retval 0 changed
 * @retval -7 unknown or not available (before the first get only "General:PortSpeed" is)
 * @retval -9 null key or value
 * @retval -6 no printer open
 */
MORVANE_API int32_t MORVANE_CALL quil_SetPrinterSetting(const char* key, const char* value);
/**
 * @brief Sends the changed settings with the model's commands and has the
 * printer store them; takes seconds (the printer needs its time after each change).
 *
 * A value its command cannot carry is not sent and makes the commit fail
 * after everything else went out: an address that is not a dotted quad, a
 * port above 65535, a text with a byte below 0x20 (bytes from 0x80 up, such
 * as UTF-8, are sent as they are), a clock that is no date of 2000-2099, a
 * line speed or print speed the model has no code for, a line spacing or
 * euro position outside 0-255. A WiFi, LAN, USB or Bluetooth change with
 * such a value sends nothing for that interface (half a change could lock
 * the printer out). Those entries stay changed; quil_IsSettingUnsent names
 * them.
 * @retval 0 sent and stored
 * @retval -1 no printer open, the printer stopped taking commands, or an
 * entry was left unsent (unsent settings stay changed for the next commit)
 */
MORVANE_API int32_t MORVANE_CALL PrnCommitSettings(void);
/**
 * @brief As PrnCommitSettings, then waits up to 1000 ms for the printer to
 * answer an identity query.
 * @retval 0 sent, stored and answered
 * @retval -9 everything else sent, stored and answered, but a changed entry
 * could not be carried by its command (see PrnCommitSettings); it stays
 * changed and quil_IsSettingUnsent names it
 * @retval -6 no printer open, no answer, or the printer stopped taking
 * commands during the commit
 * @return another negative code from the line
 */
MORVANE_API int32_t MORVANE_CALL quil_CommitPrinterSettings(void);
/**
 * @brief Whether the last commit of the connection left a setting unsent
 * because its command cannot carry the value.
 * @param key setting name
 * @retval 1 left unsent (and still changed)
 * @retval 0 sent, unchanged, or no commit yet
 * @retval -7 unknown setting
 * @retval -9 null key
 * @retval -6 no printer open
 */
MORVANE_API int32_t MORVANE_CALL quil_IsSettingUnsent(const char* key);
/** @} */

/**
 * @defgroup vocabulary Names the library knows
 * @brief The setting names with what kind of value each takes, the model
 * names and the device each port number opens, as the library itself uses
 * them; none needs a printer. Text outputs are zero-terminated and copied
 * whole or not at all.
 * @{
 */

/** @name Flag bits of quil_GetSettingKey */
/** @{ */
#define MORVANE_SETTING_SECRET 1          /**< a password or key: show it as *** */
#define MORVANE_SETTING_READ_ONLY 2       /**< reported by the printer; no model sends a change back */
#define MORVANE_SETTING_LIVE 4            /**< changes by itself; read from the printer on every get */
#define MORVANE_SETTING_DEVICE_SPECIFIC 8 /**< belongs to one printer: wrong when copied to another */
/** @} */

/** A buffer of this many bytes holds every setting name and its terminator. */
#define MORVANE_SETTING_KEY_SIZE 50

/** The value a setting takes, as quil_GetSettingForm reports it. */
enum MorvaneSettingForm {
    MORVANE_SETTING_FORM_TEXT = 0,      /**< any text (at most 199 characters are kept) */
    MORVANE_SETTING_FORM_CHARACTER = 1, /**< one character */
    MORVANE_SETTING_FORM_ON_OFF = 2,    /**< "0" or "1" */
    MORVANE_SETTING_FORM_NUMBER = 3,    /**< a decimal number within the setting's minimum and maximum */
    MORVANE_SETTING_FORM_ADDRESS = 4,   /**< a dotted IPv4 address such as 192.168.1.10, or empty */
    MORVANE_SETTING_FORM_CLOCK = 5      /**< a date and time as "YYYY/MM/DD hh:mm:ss" */
};

/**
 * @brief The number of settings; each printer has those of its model.
 * @return 75
 */
MORVANE_API int32_t MORVANE_CALL quil_GetSettingCount(void);
/**
 * @brief A setting's name, in the order of the library's table.
 * @param index 0 to quil_GetSettingCount() - 1
 * @param key receives the name (MORVANE_SETTING_KEY_SIZE bytes always do);
 * with length 0 nothing is written (key may then be null) and the length is returned
 * @param length size of key in bytes
 * @param flags receives the MORVANE_SETTING_... bits of the setting; may be null
 * @return the name's length in characters, terminator not counted
 * @retval -7 index out of range
 * @retval -8 key too small for the name and its terminator (key then holds "")
 * @retval -9 null key with a length above 0, or a negative length
 */
MORVANE_API int32_t MORVANE_CALL quil_GetSettingKey(int32_t index, char* key, int32_t length, int32_t* flags);
/**
 * @brief What a value of a setting looks like. The library stores any text
 * a set gives it; this is the form its commands can carry.
 * @param index 0 to quil_GetSettingCount() - 1
 * @param minimum receives the smallest number a MORVANE_SETTING_FORM_NUMBER
 * setting takes (0 for the other forms); may be null
 * @param maximum receives the largest such number (0 for the other forms); may be null
 * @return the form (::MorvaneSettingForm)
 * @retval -7 index out of range
 */
MORVANE_API int32_t MORVANE_CALL quil_GetSettingForm(int32_t index, int32_t* minimum, int32_t* maximum);
/**
 * @brief The number of printer models; the model indexes run from 0 up to one less.
 * @return 13
 */
MORVANE_API int32_t MORVANE_CALL quil_GetModelCount(void);
/**
 * @brief A model's name as printed on it ("ZL-72").
 * @param model model index (::MorvaneModel)
 * @param name receives the name (16 bytes always do); with length 0
 * nothing is written (name may then be null) and the length is returned
 * @param length size of name in bytes
 * @return the name's length in characters, terminator not counted
 * @retval -7 no model has that index
 * @retval -8 name too small for the name and its terminator (name then holds "")
 * @retval -9 null name with a length above 0, or a negative length
 */
MORVANE_API int32_t MORVANE_CALL quil_GetModelName(int32_t model, char* name, int32_t length);
/**
 * @brief The device an open of port n opens: the address given to
 * quil_SetPortDevice for the port when there is one; otherwise on Linux:
 * the value of the environment variable MORVANE_COMn when it is set and not
 * empty, else /dev/ttyS followed by n - 1; on Windows: `COMn`, from port 10
 * on `\\.\COMn`.
 * @param port port number as given to the opens
 * @param device receives the device; with length 0 nothing is written
 * (device may then be null) and the length is returned
 * @param length size of device in bytes
 * @return the device's length in characters, terminator not counted
 * @retval -7 the port stands for no device (port 0 without MORVANE_COM0 on
 * Linux, a negative port)
 * @retval -8 device too small for the device and its terminator (device then holds "")
 * @retval -9 null device with a length above 0, or a negative length
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPortDevice(int32_t port, char* device, int32_t length);
/** @} */

/**
 * @defgroup peripherals Card readers and barcode scanner
 * @brief The magnetic stripe, smart card and contactless readers and the scanner.
 *
 * These exports talk to the printer's peripherals over the framed protocol;
 * they need the open port but not the printer object. A printer that does
 * not answer the framed protocol has no peripherals: the calls that first
 * check for it fail with the code given, sending nothing. Card data never
 * reaches the library's trace.
 * @{
 */

/** @brief A payment card's fields, 100 bytes, packed; texts zero-terminated. */
#pragma pack(push, 1)
typedef struct FinancialCardRecord {
    char pan[20];           /**< primary account number, at most 19 characters */
    char name[28];          /**< cardholder name (track 1), at most 27 characters */
    int32_t month;          /**< expiry month */
    int32_t year;           /**< expiry year with century (YY < 80: 20YY, else 19YY) */
    char serviceCode[4];    /**< three characters */
    char discretionary[40]; /**< discretionary data, at most 39 characters */
} FinancialCardRecord;
#pragma pack(pop)
/** @cond INTERNAL */
MORVANE_STATIC_ASSERT(sizeof(FinancialCardRecord) == 100, "FinancialCardRecord must be 100 bytes");
MORVANE_STATIC_ASSERT(offsetof(FinancialCardRecord, month) == 48, "FinancialCardRecord.month offset");
MORVANE_STATIC_ASSERT(offsetof(FinancialCardRecord, discretionary) == 60, "FinancialCardRecord.discretionary offset");
/** @endcond */

/* ---- Magnetic stripe -------------------------------------------------------
 * A read waits for a swipe: one attempt per started 10 s of the budget (at
 * least one), each up to 20 s. Each given track buffer (null: not wanted)
 * receives the track as read, sentinels included, zero-terminated. */

/**
 * @brief Waits for a swipe and reads the tracks.
 * @param track1 receives track 1, or null; must hold the longest track plus
 * the zero byte (1024 bytes always do); likewise track2 and track3
 * @param track2 receives track 2, or null
 * @param track3 receives track 3, or null
 * @param budgetMs how long to wait for a swipe, in milliseconds
 * @retval 0 read
 * @retval -6 not framed
 * @retval -3 no buffer
 * @retval -4 reply too long or no memory
 * @retval -1 any other failure, no card within the budget included
 */
MORVANE_API int32_t MORVANE_CALL MSReadCard(char* track1, char* track2, char* track3, int32_t budgetMs);
/**
 * @brief Waits for a swipe and reads the tracks.
 * @param track1 receives track 1, or null; must hold the longest track plus
 * the zero byte (1024 bytes always do); likewise track2 and track3
 * @param track2 receives track 2, or null
 * @param track3 receives track 3, or null
 * @param budgetMs how long to wait for a swipe, in milliseconds
 * @retval 0 read
 * @retval -6 not framed or no card within the budget
 * @retval -9 no buffer
 * @retval -8 reply too long or no memory
 * @return other negative codes of the line
 */
MORVANE_API int32_t MORVANE_CALL quil_msr_ReadCard(char* track1, char* track2, char* track3, int32_t budgetMs);
/**
 * @brief As quil_msr_ReadCard with the size of each buffer (zero byte included).
 * @param track1 receives track 1, or null
 * @param size1 size of track1
 * @param track2 receives track 2, or null
 * @param size2 size of track2
 * @param track3 receives track 3, or null
 * @param size3 size of track3
 * @param budgetMs how long to wait for a swipe, in milliseconds
 * @return as quil_msr_ReadCard, and
 * @retval -9 also for a given buffer of size below 1
 * @retval -8 also for a track longer than its buffer: that buffer is left an
 * empty string (the other tracks are filled)
 */
MORVANE_API int32_t MORVANE_CALL quil_msr_ReadCardSized(char* track1, int32_t size1, char* track2, int32_t size2,
                                                        char* track3, int32_t size3, int32_t budgetMs);
/**
 * @brief Splits track 1 ("%B...^NAME^YYMM...?") and track 2 (";...=YYMM...?")
 * into the record; with both, the account number and expiry come from track 2.
 * @param track1 track 1, or null or empty
 * @param track2 track 2, or null or empty
 * @param record receives the fields
 * @retval 0 split
 * @retval -2 a track of the wrong form (an expiry that is not four digits
 * with a month of 01-12 included) or a field longer than its slot
 * @retval -1 null record
 */
MORVANE_API int32_t MORVANE_CALL MSProcessFinancialCard(const char* track1, const char* track2,
                                                        FinancialCardRecord* record);
/**
 * @brief As MSProcessFinancialCard.
 * @param track1 track 1, or null or empty
 * @param track2 track 2, or null or empty
 * @param record receives the fields
 * @retval 0 split
 * @retval -6 not framed
 * @retval -7 wrong form (an expiry that is not four digits with a month of
 * 01-12 included) or field too long
 * @retval -9 null record
 */
MORVANE_API int32_t MORVANE_CALL quil_msr_ProcessFinancialCard(const char* track1, const char* track2,
                                                               FinancialCardRecord* record);

/* ---- Contact smart card ----------------------------------------------------
 * CLA, INS, P1, P2 and Le: the low byte is sent; Lc is 0-256 when data is
 * given (no data: Lc is sent as 0). Results are the line's codes unchanged;
 * the response length where there is one. */

/**
 * @brief Powers the reader (older family object).
 * @retval 0 powered
 * @retval -2 not framed
 */
MORVANE_API int32_t MORVANE_CALL SCOpen(void);
/**
 * @brief Powers the reader off.
 * @retval 0 powered off
 * @retval -2 not powered
 * @return a line code (still powered)
 */
MORVANE_API int32_t MORVANE_CALL SCClose(void);
/**
 * @brief Resets the card and reads its answer to reset.
 * @param first receives the first byte of the answer
 * @param answer receives the rest
 * @param capacity points to the capacity of answer (not updated)
 * @return the count of bytes of the answer
 * @retval -2 not powered
 * @retval -9 null pointer
 * @retval -8 answer too long
 * @retval -1 empty answer
 */
MORVANE_API int32_t MORVANE_CALL SCReset(int32_t* first, uint8_t* answer, int32_t* capacity);
/**
 * @brief Sends a command APDU with data.
 * @param cla class byte
 * @param ins instruction byte
 * @param p1 parameter 1
 * @param p2 parameter 2
 * @param data command data, or null
 * @param lc bytes of data, 0-256
 * @param sw1 receives status word 1 (required)
 * @param sw2 receives status word 2 (required)
 * @retval 0 sent
 * @retval -9 null sw1 or sw2
 * @retval -2 not powered
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL SCAPDU_write(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data,
                                              int32_t lc, uint8_t* sw1, uint8_t* sw2);
/**
 * @brief Sends a command APDU that expects a response.
 * @param cla class byte
 * @param ins instruction byte
 * @param p1 parameter 1
 * @param p2 parameter 2
 * @param response receives the response data
 * @param le expected length (low byte sent)
 * @param sw1 receives status word 1 (required)
 * @param sw2 receives status word 2 (required)
 * @return the response length
 * @retval -9 null sw1 or sw2
 * @retval -2 not powered
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL SCAPDU_read(int32_t cla, int32_t ins, int32_t p1, int32_t p2, uint8_t* response,
                                             int32_t le, uint8_t* sw1, uint8_t* sw2);
/**
 * @brief Sends a command APDU with data and reads its response.
 * @param cla class byte
 * @param ins instruction byte
 * @param p1 parameter 1
 * @param p2 parameter 2
 * @param data command data, or null
 * @param lc bytes of data, 0-256
 * @param response receives the response data
 * @param capacity size of response
 * @param sw1 receives status word 1 (required)
 * @param sw2 receives status word 2 (required)
 * @return the response length
 * @retval -9 null sw1 or sw2
 * @retval -2 not powered
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL SCAPDU_combined(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data,
                                                 int32_t lc, uint8_t* response, int32_t capacity, uint8_t* sw1,
                                                 uint8_t* sw2);
/* Newer family: -4 not powered by quil_scr_SetPowerOn; status words kept
 * for quil_scr_GetStatus. */
/**
 * @brief Powers the reader.
 * @retval 0 powered
 * @retval -7 not framed
 * @retval -5 already powered
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_SetPowerOn(void);
/**
 * @brief Powers the reader off; the reader object is released either way.
 * @return 0 or a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_SetPowerOff(void);
/**
 * @brief Whether a card is in the slot.
 * @param present receives 1 card in the slot, 0 none
 * @retval 0 answered
 * @retval -9 null pointer
 * @retval -4 not powered
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_IsCardPresent(int32_t* present);
/**
 * @brief Resets the card and reads its answer to reset.
 * @param first receives the first byte of the answer
 * @param answer receives the rest
 * @param capacity size of answer
 * @return the count of bytes of the answer
 * @retval -4 not powered
 * @retval -9 null pointer
 * @retval -8 answer too long
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_Reset(int32_t* first, uint8_t* answer, int32_t capacity);
/**
 * @brief Selects the card slot.
 * @param slot slot number
 * @retval 0 selected
 * @retval -4 not powered
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_Select(int32_t slot);
/**
 * @brief Sends a command APDU with data; status words kept for quil_scr_GetStatus.
 * @param cla class byte
 * @param ins instruction byte
 * @param p1 parameter 1
 * @param p2 parameter 2
 * @param data command data, or null
 * @param lc bytes of data, 0-256
 * @retval 0 sent
 * @retval -4 not powered
 * @retval -9 invalid argument
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_Write(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data,
                                                int32_t lc);
/**
 * @brief Sends a command APDU that expects a response.
 * @param cla class byte
 * @param ins instruction byte
 * @param p1 parameter 1
 * @param p2 parameter 2
 * @param le expected length (low byte sent)
 * @param response receives the response data
 * @param capacity size of response
 * @return the response length
 * @retval -4 not powered
 * @retval -9 null pointer
 * @retval -8 response longer than capacity
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_Read(int32_t cla, int32_t ins, int32_t p1, int32_t p2, int32_t le,
                                               uint8_t* response, int32_t capacity);
/**
 * @brief Sends a command APDU with data and reads its response.
 * @param cla class byte
 * @param ins instruction byte
 * @param p1 parameter 1
 * @param p2 parameter 2
 * @param data command data, or null
 * @param lc bytes of data, 0-256
 * @param response receives the response data
 * @param capacity size of response
 * @return the response length
 * @retval -4 not powered
 * @retval -9 null pointer
 * @retval -8 response longer than capacity
 * @return a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_Transmit(int32_t cla, int32_t ins, int32_t p1, int32_t p2,
                                                   const uint8_t* data, int32_t lc, uint8_t* response,
                                                   int32_t capacity);
/**
 * @brief SW1 and SW2 (0-255) of the card's last answer that carried them.
 * @param sw1 receives SW1
 * @param sw2 receives SW2
 * @retval 0 copied
 * @retval -4 not powered
 * @retval -9 null pointer
 */
MORVANE_API int32_t MORVANE_CALL quil_scr_GetStatus(int32_t* sw1, int32_t* sw2);

/* ---- Contactless card (MIFARE Classic command set) -------------------------
 * Blocks are 16 bytes, numbered 0-255; keys 6 bytes, serials 32-bit.
 * Newer family: 0 success, the reader's status s as s - 10000, or a line
 * code; -1 a reply that is not the operation's length (outputs untouched);
 * -4 not powered; -9 null pointer, or a block number outside 0-255 (nothing
 * sent). Older family: 10000 success, the reader's status s as s, a line
 * code e as 10000 + e (so 9999 for a reply of the wrong length and 9991 for
 * a block outside 0-255); -2 not powered (-1 for MFRequestCard and
 * MFWriteValue). */

/**
 * @brief Powers the reader.
 * @retval 0 powered
 * @retval -7 not framed
 * @retval -5 already powered
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_SetPowerOn(void);
/**
 * @brief Powers the reader off; the reader object is released either way.
 * @return 0 or a line code
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_SetPowerOff(void);
/**
 * @brief The reader's identification (at most 32 bytes, not terminated).
 * @param buffer receives the identification (32 bytes always do)
 * @return the count; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_GetIdentification(uint8_t* buffer);
/** @brief Configures the reader for MIFARE cards. @return 0; the newer family's codes */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Config(void);
/**
 * @brief Asks the cards in the field to answer.
 * @param mode 0 idle cards only, otherwise all (low byte)
 * @param answerToRequest receives the answer to request
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Request(int32_t mode, int32_t* answerToRequest);
/**
 * @brief Anticollision: one card's serial.
 * @param serial receives the serial
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_AntiCollision(uint32_t* serial);
/**
 * @brief Selects a card.
 * @param serial the card's serial
 * @param acknowledge receives the card's select acknowledge
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Select(uint32_t serial, int32_t* acknowledge);
/**
 * @brief Authenticates a block's sector with a key.
 * @param keyType 'A' or 0x60 key A, 'B' or 0x61 key B (other values: -9)
 * @param block block number
 * @param key the 6-byte key
 * @param serial the card's serial
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Authenticate(int32_t keyType, int32_t block, const uint8_t* key,
                                                       uint32_t serial);
/**
 * @brief As quil_mfr_Authenticate, with the reader's extended command.
 * @param keyType 'A' or 0x60 key A, 'B' or 0x61 key B (other values: -9)
 * @param block block number
 * @param key the 6-byte key
 * @param serial the card's serial
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_AuthenticateEX(int32_t keyType, int32_t block, const uint8_t* key,
                                                         uint32_t serial);
/**
 * @brief Reads a block.
 * @param block block number
 * @param data receives the 16 bytes
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Read(int32_t block, uint8_t* data);
/**
 * @brief Writes a block. The block number is not sent: the reader writes the
 * block it last read or authenticated.
 * @param block block number
 * @param data the 16 bytes
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_WriteData(int32_t block, const uint8_t* data);
/**
 * @brief Adds to a value block and stores the result.
 * @param block the value block
 * @param transferBlock where the result is stored
 * @param value the amount
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Increment(int32_t block, int32_t transferBlock, int32_t value);
/**
 * @brief Subtracts from a value block and stores the result.
 * @param block the value block
 * @param transferBlock where the result is stored
 * @param value the amount
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Decrement(int32_t block, int32_t transferBlock, int32_t value);
/**
 * @brief Copies a value block.
 * @param block the value block
 * @param transferBlock where the copy is stored
 * @param value sent as given
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Restore(int32_t block, int32_t transferBlock, int32_t value);
/**
 * @brief Formats a block as a value block.
 * @param block block number
 * @param value the value
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_WriteValue(int32_t block, int32_t value);
/**
 * @brief The serial of the selected card.
 * @param serial receives the serial
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_GetSerialNumber(uint32_t* serial);
/** @brief Puts the card to sleep. @return 0; the newer family's codes */
MORVANE_API int32_t MORVANE_CALL quil_mfr_Halt(void);
/**
 * @brief Stores a key in the reader.
 * @param keyNumber the reader's key slot
 * @param key the 6-byte key
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_LoadKey(int32_t keyNumber, const uint8_t* key);
/**
 * @brief Reads the reader's memory.
 * @param address first address, 0-65535 (-9 otherwise)
 * @param buffer receives the bytes
 * @param length 0-255 (-9 otherwise)
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_ReadEeprom(int32_t address, uint8_t* buffer, int32_t length);
/**
 * @brief Writes the reader's memory.
 * @param address first address, 0-65535 (-9 otherwise)
 * @param data the bytes
 * @param length 0-255 (-9 otherwise)
 * @return 0; the newer family's codes
 */
MORVANE_API int32_t MORVANE_CALL quil_mfr_WriteEeprom(int32_t address, const uint8_t* data, int32_t length);
/**
 * @brief The reader's identification (older family).
 * @param buffer receives the identification (32 bytes always do)
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFIdent(uint8_t* buffer);
/**
 * @brief Powers the reader on first when needed, then configures it.
 * @retval 10000 ready
 * @retval -2 not framed
 * @return the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFInit(void);
/**
 * @brief Powers the reader off.
 * @retval 0 powered off and released
 * @retval -2 not powered
 * @return a line code (the reader is kept)
 */
MORVANE_API int32_t MORVANE_CALL MFClose(void);
/**
 * @brief Request, then anticollision.
 * @param mode 0 idle cards only, otherwise all (low byte)
 * @param serial receives the card's serial
 * @return 10000; the older family's codes (-1 not powered)
 */
MORVANE_API int32_t MORVANE_CALL MFRequestCard(int32_t mode, uint32_t* serial);
/**
 * @brief Selects a card.
 * @param serial the card's serial
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFSelectCard(uint32_t serial);
/** @brief Puts the card to sleep. @return 10000; the older family's codes */
MORVANE_API int32_t MORVANE_CALL MFHaltCard(void);
/**
 * @brief Authenticates the card last found by anticollision, select or
 * serial query.
 * @param keyType 'B' selects key B, any other value key A
 * @param block block number
 * @param key the 6-byte key
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFAuthByKey(int32_t keyType, int32_t block, const uint8_t* key);
/**
 * @brief Reads a block.
 * @param block block number
 * @param data receives the 16 bytes
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFRead(int32_t block, uint8_t* data);
/**
 * @brief Writes a block (the one last read or authenticated).
 * @param block block number
 * @param data the 16 bytes
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFWrite(int32_t block, const uint8_t* data);
/**
 * @brief A value operation.
 * @param operation 0xC0 decrement, 0xC1 increment, 0xC2 restore (others: -2)
 * @param block the value block
 * @param transferBlock where the result is stored
 * @param value the amount
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFValueOperation(int32_t operation, int32_t block, int32_t transferBlock,
                                                  int32_t value);
/**
 * @brief The serial of the selected card.
 * @param serial receives the serial
 * @return 10000; the older family's codes
 */
MORVANE_API int32_t MORVANE_CALL MFRGetSerial(uint32_t* serial);
/**
 * @brief Formats a block as a value block.
 * @param block block number
 * @param value the value
 * @return 10000; the older family's codes (-1 not powered)
 */
MORVANE_API int32_t MORVANE_CALL MFWriteValue(int32_t block, int32_t value);

/* ---- Barcode scanner ------------------------------------------------------ */

/**
 * @brief Triggers one scan (up to 6 s).
 * @param symbology receives the symbology number
 * @param buffer receives the data, not terminated
 * @param capacity size of buffer
 * @return the data length
 * @retval -2 not framed
 * @retval -8 data longer than capacity
 * @retval -9 null pointer or negative capacity
 * @retval -6 no scan
 */
MORVANE_API int32_t MORVANE_CALL BarcodeScan(int32_t* symbology, uint8_t* buffer, int32_t capacity);
/**
 * @brief Triggers one scan (up to 6 s).
 * @param symbology receives the symbology number
 * @param buffer receives the data, not terminated
 * @param capacity size of buffer
 * @return the data length
 * @retval -7 not framed
 * @retval -8 data longer than capacity
 * @retval -9 null pointer or negative capacity
 * @retval -6 no scan
 */
MORVANE_API int32_t MORVANE_CALL quil_bcr_ScanBarcode(int32_t* symbology, uint8_t* buffer, int32_t capacity);
/**
 * @brief The name of a scanner symbology.
 * @param symbology symbology number
 * @param name receives the name, zero-terminated (22 bytes always do); ""
 * for a number without a name
 * @retval 0 copied
 * @retval -9 null buffer
 */
MORVANE_API int32_t MORVANE_CALL BarcodeType2Text(int32_t symbology, char* name);
/**
 * @brief The name of a scanner symbology.
 * @param symbology symbology number
 * @param name receives the name, zero-terminated (22 bytes always do); ""
 * for a number without a name
 * @retval 0 copied
 * @retval -9 null buffer
 */
MORVANE_API int32_t MORVANE_CALL quil_bcr_Type2Text(int32_t symbology, char* name);
/** @} */

/**
 * @defgroup status Printer status and job completion
 * @brief Whether the printer has paper, and whether a receipt was printed.
 *
 * The sensor byte is the printer's answer to ESC v. It is decoded by the
 * common ESC/POS convention for that answer: bits 0-1 paper near end,
 * bits 2-3 paper out; these printers add bit 5, cover open. A printer whose
 * byte means something else can be decoded from the raw byte, which the
 * status keeps beside the decoded fields. The printer answers the question
 * only once it has processed every byte sent before it, so an answer after
 * a receipt means the receipt was taken and printed.
 * @{
 */

#define MORVANE_SENSOR_NEAR_END 0x03   /**< sensor bits: paper near end */
#define MORVANE_SENSOR_PAPER_OUT 0x0C  /**< sensor bits: paper out */
#define MORVANE_SENSOR_COVER_OPEN 0x20 /**< sensor bit: cover open */

/**
 * @brief What the printer and the connection say of themselves: 16 bytes,
 * packed, little-endian; flags are 0 or 1.
 */
#pragma pack(push, 1)
typedef struct MorvaneStatus {
    uint32_t size;         /**< set by the caller to sizeof(MorvaneStatus) before the call */
    uint8_t sensor;        /**< the raw sensor byte (0 when no answer came) */
    uint8_t paperNearEnd;  /**< the paper is near its end */
    uint8_t paperOut;      /**< the paper is out: nothing prints until paper is loaded */
    uint8_t coverOpen;     /**< the cover is open: nothing prints until it is closed */
    uint8_t framed;        /**< the printer speaks the framed protocol */
    uint8_t replyError;    /**< framed protocol: the last reply carried the error flag */
    uint8_t replyBusy;     /**< framed protocol: the last reply carried the busy flag */
    int8_t batteryPercent; /**< battery charge 0-100 on models that report one, else -1 */
    int32_t link;          /**< the link: MORVANE_CONNECTION_CONNECTED, _LOST or _RECONNECTED */
} MorvaneStatus;
#pragma pack(pop)
MORVANE_STATIC_ASSERT(sizeof(MorvaneStatus) == 16, "MorvaneStatus must be 16 bytes");

/**
 * @brief Reads the printer's status: asks for the sensor byte and decodes
 * it, and adds what the connection knows. On models that report a battery
 * the charge is read through the settings (the first status of a
 * connection loads them).
 * @param status the record to fill; its size must be set to
 * sizeof(MorvaneStatus). Filled also when the printer does not answer (the
 * sensor fields then 0), so that the link can be read.
 * @retval 0 read
 * @retval -9 null status or a size other than sizeof(MorvaneStatus)
 * @retval -6 no printer open, or no answer
 * @return another negative code of the line
 */
MORVANE_API int32_t MORVANE_CALL quil_GetPrinterStatus(MorvaneStatus* status);
/**
 * @brief Waits until the printer has printed everything sent to it: sends
 * what is still collected, asks for the sensor byte and waits for the
 * answer, which the printer gives only after processing every byte before
 * the question.
 * @param timeoutMs how long to wait for the answer, 1 or more
 * (milliseconds); a long receipt on a slow printer needs seconds
 * @retval 0 printed
 * @retval -11 the paper is out: what was not printed waits in the printer
 * until paper is loaded
 * @retval -12 the cover is open (printing waits until it is closed)
 * @retval -6 no printer open, or no answer within timeoutMs
 * @retval -9 timeoutMs below 1
 * @return another negative code of the line
 */
MORVANE_API int32_t MORVANE_CALL quil_WaitPrinted(int32_t timeoutMs);
/**
 * @brief Makes every printing call of the newer family (text, barcodes,
 * pictures, logo, delimiter, feed, cut, self-test, raw bytes) end with
 * quil_WaitPrinted, so that its result says "printed" (0), "out of paper"
 * (-11) or "cover open" (-12). A call inside a job (quil_BeginJob) does
 * not wait: the job's end does. Kept for the calling thread's current
 * printer, also across its closing and opening again.
 * @param timeoutMs the wait's limit in milliseconds; 0 turns it off
 * @retval 0 set
 * @retval -9 timeoutMs below 0
 */
MORVANE_API int32_t MORVANE_CALL quil_SetWaitPrinted(int32_t timeoutMs);
/**
 * @brief Told when a status read (quil_GetPrinterStatus, quil_WaitPrinted,
 * the waits of quil_SetWaitPrinted) finds the paper or the cover changed
 * since the previous read of the connection: near end, out, back, cover
 * opened or closed. The first read of a connection compares with paper
 * present and cover closed. Called on the caller's thread from inside that
 * call. Parameters: status, the status just read (valid during the call);
 * context, as given to quil_SetStatusHandler.
 */
typedef void(MORVANE_CALL* MorvaneStatusHandler)(const MorvaneStatus* status, void* context);
/**
 * @brief Sets the status handler of the calling thread's current printer
 * (kept also across its closing and opening again).
 * @param handler the handler; null removes it
 * @param context passed to every call of the handler
 * @return always 0
 */
MORVANE_API int32_t MORVANE_CALL quil_SetStatusHandler(MorvaneStatusHandler handler, void* context);
/** @} */

/**
 * @defgroup messages Messages, UTF-8 text, progress
 * @brief Readable result codes, UTF-8 text and progress of print jobs.
 * @{
 */

/**
 * @brief A static English message for a result code of either family.
 * @param code a result code (::MorvaneResult); a positive count reads as
 * success, a code the library never returns as "Unknown result code"
 * @return the message; never null; the caller must not free it
 */
MORVANE_API const char* MORVANE_CALL quil_GetResultText(int32_t code);
/**
 * @brief Prints a UTF-8 text with the tags of quil_PrintText.
 *
 * The library picks, from the connected model's code pages, one that holds
 * every character of the text (the one selected before when it does;
 * otherwise the one that holds the most), selects it and prints the text
 * converted to it; characters no code page holds print as '?'.
 * @param text zero-terminated UTF-8 text
 * @retval 0 printed
 * @retval -9 null text or text that is not valid UTF-8 (nothing is printed)
 * @retval -6 no printer open
 * @return the stream's code when a write fails
 */
MORVANE_API int32_t MORVANE_CALL quil_PrintTextUtf8(const char* text);
/**
 * @brief Told how far a print job (text, picture, logo) has gone out.
 *
 * Called on the caller's thread from inside the printing call, at most
 * every 50 ms and once when the job ends (sent == total when everything
 * went out). Parameters: bytesSent, the bytes sent so far; bytesTotal, the
 * job's size in bytes; context, as given to quil_SetProgressHandler.
 */
typedef void(MORVANE_CALL* MorvaneProgressHandler)(int32_t bytesSent, int32_t bytesTotal, void* context);
/**
 * @brief Sets the progress handler for the jobs that follow.
 * @param handler the handler; null removes it
 * @param context passed to every call of the handler
 * @return always 0
 */
MORVANE_API int32_t MORVANE_CALL quil_SetProgressHandler(MorvaneProgressHandler handler, void* context);
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* TARVPPMORVANE_H */
