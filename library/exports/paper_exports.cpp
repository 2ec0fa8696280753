// Paper, density, code page, euro sign and text metric exports.

#include "exports/export_support.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// With no flags set, FoldSummary keeps 0 and turns every other result into kFailed.
constexpr Summary kAnyFailure{};
// Code page: an unsupported code page stays distinguishable as kNotSupportedOld; any other failure
// is kFailed.
constexpr Summary kCodepageFolding{.notSupported = true};
// Euro code: kNotSupported becomes kNotSupportedOld and kInvalidArgument becomes kPortFailed;
// under kCodepageFolding the same kInvalidArgument would be kFailed.
constexpr Summary kEuroFolding{.notSupported = true, .invalidArgument = true};

}  // namespace

extern "C" {

// The older family folds every failure to kFailed, while quil_CutPaper passes the printer's code
// through WithPrinterPrinting, where a requested wait for the printer can take its place.
MORVANE_API int32_t PrnPaperCut(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) { return FoldSummary(printer.CutPaper(), kAnyFailure); });
}

MORVANE_API int32_t quil_CutPaper(void) {
    // When the session reopens a lost link, WithPrinter runs CutPaper once more on the new printer
    // object, so a cut can be sent twice.
    return WithPrinterPrinting([](auto& printer) { return printer.CutPaper(); });
}

MORVANE_API int32_t PrnPaperFeed(int32_t dots) {
    return WithPrinter(ExportFamily::kOld,
                       [&](auto& printer) { return FoldSummary(printer.FeedPaper(dots), kAnyFailure); });
}

MORVANE_API int32_t quil_FeedPaper(int32_t dots) {
    return WithPrinterPrinting([&](auto& printer) { return printer.FeedPaper(dots); });
}

MORVANE_API int32_t PrnDelimiter(int32_t character, int32_t font) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        return FoldSummary(printer.PrintDelimiter(character, font), kAnyFailure);
    });
}

MORVANE_API int32_t quil_PrintDelimiter(int32_t character, int32_t font) {
    return WithPrinterPrinting([&](auto& printer) { return printer.PrintDelimiter(character, font); });
}

MORVANE_API int32_t PrnDensity(int32_t percent) {
    return WithPrinter(ExportFamily::kOld,
                       [&](auto& printer) { return FoldSummary(printer.SetDensity(percent), kAnyFailure); });
}

// Settings exports of the newer family use WithPrinter, not WithPrinterPrinting, so no wait for
// the printer follows them.
MORVANE_API int32_t quil_SetDensity(int32_t percent) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.SetDensity(percent); });
}

MORVANE_API int32_t PrnCodepage(int32_t codepage) {
    return WithPrinter(ExportFamily::kOld,
                       [&](auto& printer) { return FoldSummary(printer.SetCodepage(codepage), kCodepageFolding); });
}

MORVANE_API int32_t quil_SetCodepage(int32_t codepage) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.SetCodepage(codepage); });
}

MORVANE_API int32_t PrnSetEuroCode(int32_t code) {
    return WithPrinter(ExportFamily::kOld,
                       [&](auto& printer) { return FoldSummary(printer.SetEuroCode(code), kEuroFolding); });
}

MORVANE_API int32_t quil_SetEuroCode(int32_t code) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.SetEuroCode(code); });
}

// Metric queries are not folded in either family: the result is the printer's own value, and the
// families differ only in the no-printer code, kFailed for the older and kTimeout for the newer.
MORVANE_API int32_t PrnGetCharWidth(int32_t font) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) { return printer.GetPrinterCharWidth(font); });
}

MORVANE_API int32_t quil_GetPrinterCharWidth(int32_t font) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.GetPrinterCharWidth(font); });
}

MORVANE_API int32_t PrnGetCharHeight(int32_t font) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) { return printer.GetPrinterCharHeight(font); });
}

MORVANE_API int32_t quil_GetPrinterCharHeight(int32_t font) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.GetPrinterCharHeight(font); });
}

MORVANE_API int32_t PrnGetTextWidth(const char* text, int32_t font) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) { return printer.GetTextWidth(text, font); });
}

MORVANE_API int32_t quil_GetTextWidth(const char* text, int32_t font) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) { return printer.GetTextWidth(text, font); });
}

}  // extern "C"
