// Barcode scanner exports of both families.

#include <cstring>

#include "exports/export_support.h"
#include "peripherals/barcode_scanner.h"
#include "peripherals/peripheral_readers.h"
#include "tarvPPMorvane.h"

using namespace morvane;
using namespace morvane::peripherals;
using morvane::exports::CurrentSession;

namespace {

// Shared by both families. notFramed is returned when the session's printer is not framed; the
// Guard fallback is kFailed for the older family, recognised by its kNotSupportedOld code, and
// kOverflow for the newer.
int Scan(int notFramed, int32_t* symbology, uint8_t* buffer, int32_t capacity) {
    return exports::Guard(notFramed == kNotSupportedOld ? kFailed : kOverflow, [&] {
        if (!CurrentSession().PrinterIsFramed()) return notFramed;
        // A fresh link over the session's peripheral stream is made for each scan.
        PeripheralLink link{&CurrentSession().PeripheralStream()};
        return ScanBarcodeText(link, symbology, buffer, capacity);
    });
}

// Writes the name and its terminator; a number with no name writes only the terminator. The
// longest name in the table needs 22 bytes.
int TypeName(int32_t symbology, char* name) {
    if (name == nullptr) return kInvalidArgument;
    const char* text = BarcodeTypeName(symbology);
    std::memcpy(name, text, std::strlen(text) + 1);
    return kOk;
}

}  // namespace

extern "C" {

MORVANE_API int32_t BarcodeScan(int32_t* symbology, uint8_t* buffer, int32_t capacity) {
    return Scan(kNotSupportedOld, symbology, buffer, capacity);
}

MORVANE_API int32_t quil_bcr_ScanBarcode(int32_t* symbology, uint8_t* buffer, int32_t capacity) {
    return Scan(kNotSupported, symbology, buffer, capacity);
}

MORVANE_API int32_t BarcodeType2Text(int32_t symbology, char* name) { return TypeName(symbology, name); }

MORVANE_API int32_t quil_bcr_Type2Text(int32_t symbology, char* name) { return TypeName(symbology, name); }

}  // extern "C"
