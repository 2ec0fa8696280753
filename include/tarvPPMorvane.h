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
#  if defined(TARVPPMORVANE_BUILDING)
#    define MORVANE_API __declspec(dllexport)
#  else
#    define MORVANE_API __declspec(dllimport)
#  endif
#elif defined(TARVPPMORVANE_BUILDING)
#  define MORVANE_API __attribute__((visibility("default")))
#else
#  define MORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------
 * 0 or a positive count/value is success; failures are negative. */
enum MorvaneResult {
    MORVANE_OK = 0,
    MORVANE_ERR_GENERAL = -1,        /* older family: any failure, or no printer open */
    MORVANE_ERR_UNSUPPORTED_OLD = -2, /* older family: not supported / not recognised */
    MORVANE_ERR_PORT = -3,           /* port cannot be opened or configured; older family: invalid argument, file not loadable */
    MORVANE_ERR_NO_READER = -4,      /* card reader object missing */
    MORVANE_ERR_PORT_OPEN = -5,      /* serial port already open */
    MORVANE_ERR_TIMEOUT = -6,        /* nothing arrived in time, write accepted nothing; newer family: no printer open */
    MORVANE_ERR_NOT_SUPPORTED = -7,  /* not supported by this model, unknown setting, printer not recognised */
    MORVANE_ERR_OVERFLOW = -8,       /* reply longer than the buffer, or no memory for a transfer buffer */
    MORVANE_ERR_ARGUMENT = -9,       /* invalid argument (null pointer, value out of range) */
    MORVANE_ERR_SYSTEM = -10,        /* a call of the serial back end failed */
    MORVANE_ERR_FRAME_FAILED = -20,  /* framed protocol: the printer marked the frame as failed */
    MORVANE_ERR_FRAME_ERROR = -21    /* framed protocol: reply for another command/channel, or error flag */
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
    char name[22];                  /* printer name, trailing spaces removed */
    uint8_t reserved0[2];           /* always 0: the name stays terminated */
    int32_t model;                  /* model index 0-12 (enum MorvaneModel) */
    int32_t firmwareVersion;        /* three digits, e.g. 167 */
    uint8_t reserved1[4];
    int32_t paperWidth;             /* printable width in dots */
    int32_t logoMaxHeight;          /* tallest storable logo, dots */
    int32_t logoMemory;             /* bytes of logo memory */
    int32_t cutFeed;                /* dots from the last printed line to the tear-off edge or cutter */
    uint8_t capabilityFlags[13];
    uint8_t configFlags[13];
    uint8_t reserved2[8];
    uint8_t moreConfigFlags[4];
    uint8_t reserved3[2];
} PrinterInfo;
#pragma pack(pop)

#if defined(__cplusplus)
#  define MORVANE_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#  define MORVANE_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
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
 * Flow control: the connection always runs with flow control off. */

/* 0 connected; -1 port already open or cannot be opened; -6 no identity
 * reply; -2 printer not recognised (the port stays open: call PrnClose). */
MORVANE_API int32_t PrnOpen(int32_t port, int32_t baudRate, int32_t hardwareFlow);
/* 0 connected; -5 port already open (any printer object is released);
 * -3 port cannot be opened or configured; -6 no identity reply;
 * -7 printer not recognised (the port stays open). */
MORVANE_API int32_t quil_OpenPrinter(int32_t port, int32_t baudRate, int32_t hardwareFlow);
/* Closes the port; the printer object stays. Always 0. */
MORVANE_API int32_t PrnClose(void);
/* Releases the printer object and closes the port. Always 0. */
MORVANE_API int32_t quil_ClosePrinter(void);

/* ---- Sensors, self-test, raw bytes ---------------------------------------- */

/* The printer's sensor byte as a signed 8-bit value; -1 no printer or no
 * answer. A sensor byte 0xFF also reads as -1. */
MORVANE_API int32_t PrnSensors(void);
/* As PrnSensors, but -6 when no printer or no answer. */
MORVANE_API int32_t quil_GetPrinterSensors(void);
/* Prints the printer's self-test page. 0, or a negative code. */
MORVANE_API int32_t quil_PrintSelfTest(void);
/* Sends count raw bytes to the printer. 0, or a negative code; -9 for a
 * null pointer with a positive count. */
MORVANE_API int32_t quil_WriteBuffer(const void* bytes, int32_t count);

/* ---- Identity queries --------------------------------------------------- */

/* Printable width in dots. */
MORVANE_API int32_t PrnPaperWidth(void);
MORVANE_API int32_t quil_GetPaperWidth(void);
/* Model index 0-12 (enum MorvaneModel). */
MORVANE_API int32_t PrnGetPrinterModel(void);
MORVANE_API int32_t quil_GetPrinterModel(void);
/* Copies the 92-byte identity record; -9 (Prn: -1) for a null buffer. */
MORVANE_API int32_t PrnGetPrinterInfo(PrinterInfo* info);
MORVANE_API int32_t quil_GetPrinterInfo(PrinterInfo* info);

/* ---- Tagged text ---------------------------------------------------------- */

/* ---- Paper, density, code pages and metrics ------------------------------- */

/* ---- Barcodes -------------------------------------------------------------- */

/* ---- Pictures -------------------------------------------------------------- */

/* ---- Logo ------------------------------------------------------------------ */

#ifdef __cplusplus
}
#endif

#endif /* TARVPPMORVANE_H */
