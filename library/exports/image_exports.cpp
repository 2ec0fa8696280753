// Printing picture files.

#include <optional>
#include <string>

#include "exports/export_support.h"
#include "print/picture/file_name.h"
#include "print/picture/monochrome.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// Pictures are cropped to the paper width; their height is not limited.
constexpr int kNoHeightLimit = 9999999;

// Loads and prints the file; `notLoaded` when the picture cannot be loaded
// (missing, unreadable, not a picture, no name), the no-memory code when
// the picture is sound but too large for the memory at hand, else
// PrintImage's result.
int PrintPictureFile(morvane::printer::BasePrinter& printer, const char16_t* name, int alignment, int notLoaded) {
    int width = printer.Info().paperWidth;
    int height = kNoHeightLimit;
    morvane::picture::LoadFailure failure = morvane::picture::LoadFailure::kNone;
    auto pixels = morvane::picture::LoadMonochromeImage(name, &width, &height, &failure);
    if (!pixels) return failure == morvane::picture::LoadFailure::kNoMemory ? morvane::kOverflow : notLoaded;
    return PrintJob(printer, [&](auto& p) { return p.PrintImage(pixels.get(), width, height, alignment); });
}

// An 8-bit name that cannot be converted fails like a file that does not load.
int PrintNarrowNamedFile(morvane::printer::BasePrinter& printer, const char* name, int alignment, int notLoaded) {
    const std::optional<std::u16string> wide = morvane::picture::WidenFileName(name);
    if (!wide) return notLoaded;
    return PrintPictureFile(printer, wide->c_str(), alignment, notLoaded);
}

}  // namespace

extern "C" {

MORVANE_API int32_t PrnImage(const char* fileName, int32_t alignment) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        const int result = PrintNarrowNamedFile(printer, fileName, alignment, morvane::kInvalidArgument);
        return FoldSummary(result, Summary{.invalidArgument = true});
    });
}

MORVANE_API int32_t quil_PrintImage(const char* fileName, int32_t alignment) {
    return WithPrinterPrinting(
        [&](auto& printer) { return PrintNarrowNamedFile(printer, fileName, alignment, morvane::kInvalidArgument); });
}

MORVANE_API int32_t quil_PrintImage16(const uint16_t* fileName, int32_t alignment) {
    return WithPrinterPrinting([&](auto& printer) {
        // Same units, the C header just cannot name char16_t.
        return PrintPictureFile(printer, reinterpret_cast<const char16_t*>(fileName), alignment,
                                morvane::kInvalidArgument);
    });
}

}  // extern "C"
