// Storing, clearing and printing the logo.

#include <cstddef>
#include <optional>
#include <string>

#include "exports/export_support.h"
#include "print/picture/file_name.h"
#include "print/picture/monochrome.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// The logo memory also holds the download head (at most 6 bytes).
constexpr int kLogoHeadReserve = 6;

// Which picture sizes a family lets through to the printer.
enum class MemoryCheck { kNone, kLogoMemory };

bool FitsLogoMemory(const PrinterInfo& info, int width, int height) {
    const auto bytes = static_cast<long long>((width + 7) / 8) * height;
    return bytes <= static_cast<long long>(info.logoMemory) - kLogoHeadReserve;
}

// Stores the file as the logo, cropped to the model's logo limits; a null
// name clears the logo. SetLogo's result, -9 for a picture too large for
// the logo memory when checked, -8 when memory for the picture could not
// be had, nothing when the picture does not load.
std::optional<int> StoreLogoFile(morvane::printer::BasePrinter& printer, const char16_t* name, MemoryCheck check) {
    if (name == nullptr) return printer.SetLogo(nullptr, 0, 0);
    int width = printer.Info().paperWidth;
    int height = printer.Info().logoMaxHeight;
    morvane::picture::LoadFailure failure = morvane::picture::LoadFailure::kNone;
    const auto pixels = morvane::picture::LoadMonochromeImage(name, &width, &height, &failure);
    if (!pixels) {
        if (failure == morvane::picture::LoadFailure::kNoMemory) return morvane::kOverflow;
        return std::nullopt;
    }
    if (check == MemoryCheck::kLogoMemory && !FitsLogoMemory(printer.Info(), width, height))
        return morvane::kInvalidArgument;
    return PrintJob(printer, [&](auto& p) { return p.SetLogo(pixels.get(), width, height); });
}

// A null 8-bit name still clears; one that cannot be converted fails like a
// file that does not load.
std::optional<int> StoreNarrowNamedLogoFile(morvane::printer::BasePrinter& printer, const char* name,
                                            MemoryCheck check) {
    if (name == nullptr) return StoreLogoFile(printer, nullptr, check);
    const std::optional<std::u16string> wide = morvane::picture::WidenFileName(name);
    if (!wide) return std::nullopt;
    return StoreLogoFile(printer, wide->c_str(), check);
}

}  // namespace

extern "C" {

MORVANE_API int32_t PrnSetLogo(const char* fileName) {
    return WithPrinter(ExportFamily::kOld, [&](auto& printer) {
        const std::optional<int> result = StoreNarrowNamedLogoFile(printer, fileName, MemoryCheck::kNone);
        return result ? FoldSummary(*result, Summary{}) : morvane::kPortFailed;
    });
}

MORVANE_API int32_t quil_SetLogo(const char* fileName) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        return StoreNarrowNamedLogoFile(printer, fileName, MemoryCheck::kLogoMemory)
            .value_or(morvane::kInvalidArgument);
    });
}

MORVANE_API int32_t quil_SetLogo16(const uint16_t* fileName) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        // Same units, the C header just cannot name char16_t.
        return StoreLogoFile(printer, reinterpret_cast<const char16_t*>(fileName), MemoryCheck::kLogoMemory)
            .value_or(morvane::kInvalidArgument);
    });
}

MORVANE_API int32_t PrnLogo(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) { return FoldSummary(printer.PrintLogo(0), Summary{}); });
}

MORVANE_API int32_t quil_PrintLogo(void) {
    return WithPrinterPrinting([](auto& printer) { return printer.PrintLogo(0); });
}

}  // extern "C"
