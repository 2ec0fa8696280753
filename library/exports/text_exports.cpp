// Tagged text printing.

#include <cstdarg>

#include "exports/export_support.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// The older family reports a null text as -3, everything else passes as 0.
constexpr Summary kTextFolding{.notSupported = false, .invalidArgument = true};

}  // namespace

extern "C" {

// The older family folds PrintJob's result through kTextFolding; the newer text exports return it
// unchanged.
MORVANE_API int32_t PrnText(const char* text) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(PrintJob(printer, [&](auto& p) { return p.PrintText(text); }), kTextFolding);
    });
}

MORVANE_API int32_t PrnTextf(const char* format, ...) {
    va_list args;
    // args is started before WithPrinter and ended only after it returns, because the lambda
    // captures it by reference and PrintTextf consumes it inside the call.
    va_start(args, format);
    const int result = WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(PrintJob(printer, [&](auto& p) { return p.PrintTextf(format, args); }), kTextFolding);
    });
    va_end(args);
    return result;
}

// The newer family goes through WithPrinterPrinting instead of WithPrinter with a family argument.
MORVANE_API int32_t quil_PrintText(const char* text) {
    return WithPrinterPrinting(
        [&](auto& printer) { return PrintJob(printer, [&](auto& p) { return p.PrintText(text); }); });
}

MORVANE_API int32_t quil_PrintTextf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = WithPrinterPrinting(
        [&](auto& printer) { return PrintJob(printer, [&](auto& p) { return p.PrintTextf(format, args); }); });
    va_end(args);
    return result;
}

// UTF-8 text printing exists only in the newer family; the older one has no counterpart.
MORVANE_API int32_t quil_PrintTextUtf8(const char* text) {
    return WithPrinterPrinting(
        [&](auto& printer) { return PrintJob(printer, [&](auto& p) { return p.PrintTextUtf8(text); }); });
}

}  // extern "C"
