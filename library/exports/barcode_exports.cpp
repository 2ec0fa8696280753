// Barcode exports.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "exports/export_support.h"
#include "print/barcode_check.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// Options for the old exports' FoldSummary call; only invalidArgument is set, and the others keep
// their defaults.
constexpr Summary kBarcodeFolding{.invalidArgument = true};

const std::uint8_t* AsBytes(const void* data) { return static_cast<const std::uint8_t*>(data); }

}  // namespace

extern "C" {

// The old export runs on the old-family printer and passes its result through FoldSummary, whereas
// quil_SetBarcodePrintSettings returns the printer's code as it is.
MORVANE_API int32_t PrnBarcodeSettings(int32_t alignment, int32_t scale, int32_t hriPosition, int32_t height) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.SetBarcodePrintSettings(alignment, scale, hriPosition, height), kBarcodeFolding);
    });
}

MORVANE_API int32_t quil_SetBarcodePrintSettings(int32_t alignment, int32_t scale, int32_t hriPosition,
                                                 int32_t height) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        return printer.SetBarcodePrintSettings(alignment, scale, hriPosition, height);
    });
}

MORVANE_API int32_t PrnBarcode(int32_t type, const void* data, int32_t length) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.PrintBarcode(type, AsBytes(data), length), kBarcodeFolding);
    });
}

// The new print exports go through WithPrinterPrinting instead of WithPrinter, with no folding.
MORVANE_API int32_t quil_PrintBarcode(int32_t type, const void* data, int32_t length) {
    return WithPrinterPrinting([&](auto& printer) { return printer.PrintBarcode(type, AsBytes(data), length); });
}

// p1 to p4 are passed to the printer unchanged.
MORVANE_API int32_t PrnBarcodePDF417(int32_t p1, int32_t p2, int32_t p3, int32_t p4, const void* data, int32_t length) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.PrintBarcodePDF417(p1, p2, p3, p4, AsBytes(data), length), kBarcodeFolding);
    });
}

MORVANE_API int32_t quil_PrintBarcodePDF417(int32_t p1, int32_t p2, int32_t p3, int32_t p4, const void* data,
                                            int32_t length) {
    return WithPrinterPrinting(
        [&](auto& printer) { return printer.PrintBarcodePDF417(p1, p2, p3, p4, AsBytes(data), length); });
}

MORVANE_API int32_t PrnBarcodeQRCode(int32_t q1, int32_t q2, const void* data, int32_t length) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.PrintBarcodeQRCode(q1, q2, AsBytes(data), length), kBarcodeFolding);
    });
}

// Checks the data without touching any printer: the result is kOk when BarcodeDataProblem returns
// an empty text, and otherwise kInvalidArgument with that text as the reason; kOverflow is the
// fallback handed to Guard.
MORVANE_API int32_t quil_CheckBarcodeData(int32_t type, const void* data, int32_t length, char* reason,
                                          int32_t reasonSize) {
    return Guard(morvane::kOverflow, [&] {
        const std::string problem = morvane::printer::BarcodeDataProblem(type, AsBytes(data), length);
        // A null reason or a non-positive size skips the copy, but the check's result is still
        // returned.
        if (reason != nullptr && reasonSize > 0) {
            // At most reasonSize - 1 bytes are copied and the text is always terminated, so a
            // 20-character problem in an 8-byte buffer gives 7 characters and a NUL.
            const std::size_t n = std::min(problem.size(), static_cast<std::size_t>(reasonSize) - 1);
            std::memcpy(reason, problem.data(), n);
            reason[n] = '\0';
        }
        return problem.empty() ? morvane::kOk : morvane::kInvalidArgument;
    });
}

MORVANE_API int32_t quil_PrintBarcodeQRCode(int32_t q1, int32_t q2, const void* data, int32_t length) {
    return WithPrinterPrinting(
        [&](auto& printer) { return printer.PrintBarcodeQRCode(q1, q2, AsBytes(data), length); });
}

}  // extern "C"
