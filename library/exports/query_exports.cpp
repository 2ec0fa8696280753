// Queries of the connected printer's identity.

#include "exports/export_support.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

extern "C" {

// The older family's paper width goes through WithPrinter with ExportFamily::kOld;
// quil_GetPaperWidth makes the same printer call and differs only in the family passed.
MORVANE_API int32_t PrnPaperWidth(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) { return printer.GetPaperWidth(); });
}

MORVANE_API int32_t quil_GetPaperWidth(void) {
    return WithPrinter(ExportFamily::kNew, [](auto& printer) { return printer.GetPaperWidth(); });
}

MORVANE_API int32_t PrnGetPrinterModel(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) { return printer.GetPrinterModel(); });
}

MORVANE_API int32_t quil_GetPrinterModel(void) {
    return WithPrinter(ExportFamily::kNew, [](auto& printer) { return printer.GetPrinterModel(); });
}

// The older family passes GetPrinterInfo's result through FoldSummary with a default-constructed
// Summary; quil_GetPrinterInfo returns the same result unchanged.
MORVANE_API int32_t PrnGetPrinterInfo(PrinterInfo* info) {
    return WithPrinter(ExportFamily::kOld,
                       [&](auto& printer) { return FoldSummary(printer.GetPrinterInfo(info), Summary{}); });
}

MORVANE_API int32_t quil_GetPrinterInfo(PrinterInfo* info) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.GetPrinterInfo(info); });
}

}  // extern "C"
