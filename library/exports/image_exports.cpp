// Printing pictures: picture files by name or held in memory, and pixels
// the application holds.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "exports/export_support.h"
#include "print/picture/file_name.h"
#include "print/picture/monochrome.h"
#include "print/picture/raster_pixels.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

namespace {

// Pictures are cropped to the paper width; their height is not limited.
constexpr int kNoHeightLimit = 9999999;

using morvane::picture::Dither;
using morvane::picture::PictureOptions;

// The options word of the exports that take one; nothing when it holds a
// bit or a dither that means nothing.
std::optional<PictureOptions> ParseOptions(int32_t options) {
    constexpr std::uint32_t kKnown = MORVANE_DITHER_MASK | MORVANE_IMAGE_FIT | MORVANE_THRESHOLD_LEVEL(0xFF);
    const auto bits = static_cast<std::uint32_t>(options);
    if ((bits & ~kKnown) != 0) return std::nullopt;
    PictureOptions parsed;
    parsed.fit = (bits & MORVANE_IMAGE_FIT) != 0;
    switch (bits & MORVANE_DITHER_MASK) {
        case MORVANE_DITHER_FLOYD:
            parsed.dither = Dither::kFloydSteinberg;
            break;
        case MORVANE_DITHER_ATKINSON:
            parsed.dither = Dither::kAtkinson;
            break;
        case MORVANE_DITHER_ORDERED:
            parsed.dither = Dither::kOrdered;
            break;
        case MORVANE_DITHER_THRESHOLD:
            parsed.dither = Dither::kThreshold;
            break;
        default:
            return std::nullopt;
    }
    const auto level = static_cast<int>((bits >> 16) & 0xFF);
    parsed.level = level == 0 ? 128 : level;
    return parsed;
}

// Loads through `decode` with the options and prints: -9 when nothing
// loads, -8 when the picture is sound but memory runs out, else
// PrintImage's result.
int PrintLoaded(morvane::printer::BasePrinter& printer, const morvane::picture::DecodeInto& decode,
                const PictureOptions& options, int alignment) {
    int width = printer.Info().paperWidth;
    int height = kNoHeightLimit;
    morvane::picture::LoadFailure failure = morvane::picture::LoadFailure::kNone;
    auto pixels = morvane::picture::LoadPicture(decode, options, &width, &height, &failure);
    if (!pixels) {
        return failure == morvane::picture::LoadFailure::kNoMemory ? morvane::kOverflow : morvane::kInvalidArgument;
    }
    return PrintJob(printer, [&](auto& p) { return p.PrintImage(pixels.get(), width, height, alignment); });
}

std::optional<morvane::picture::RasterFormat> ParseRasterFormat(int32_t format) {
    switch (format) {
        case MORVANE_RASTER_GREY8:
            return morvane::picture::RasterFormat::kGrey8;
        case MORVANE_RASTER_RGBA32:
            return morvane::picture::RasterFormat::kRgba32;
        default:
            return std::nullopt;
    }
}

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

MORVANE_API int32_t quil_PrintImageEx(const char* fileName, int32_t alignment, int32_t options) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        const std::optional<PictureOptions> parsed = ParseOptions(options);
        if (!parsed || fileName == nullptr) return morvane::kInvalidArgument;
        const std::optional<std::u16string> wide = morvane::picture::WidenFileName(fileName);
        if (!wide) return morvane::kInvalidArgument;
        const auto decoder = morvane::picture::CreatePlatformPictureDecoder();
        return PrintLoaded(
            printer,
            [&](int w, int h, morvane::picture::RowSink& sink) { return decoder->Decode(wide->c_str(), w, h, sink); },
            *parsed, alignment);
    });
}

MORVANE_API int32_t quil_PrintImageBuffer(const uint8_t* data, int32_t length, int32_t alignment, int32_t options) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        const std::optional<PictureOptions> parsed = ParseOptions(options);
        if (!parsed || data == nullptr || length <= 0) return morvane::kInvalidArgument;
        const std::span<const std::uint8_t> bytes(data, static_cast<std::size_t>(length));
        const auto decoder = morvane::picture::CreatePlatformPictureDecoder();
        return PrintLoaded(
            printer,
            [&](int w, int h, morvane::picture::RowSink& sink) { return decoder->DecodeMemory(bytes, w, h, sink); },
            *parsed, alignment);
    });
}

MORVANE_API int32_t quil_PrintRaster(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                                     int32_t format, int32_t alignment, int32_t options) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        const std::optional<PictureOptions> parsed = ParseOptions(options);
        const std::optional<morvane::picture::RasterFormat> layout = ParseRasterFormat(format);
        if (!parsed || !layout) return morvane::kInvalidArgument;
        const morvane::picture::RasterPixels raster{pixels, width, height, stride, *layout};
        if (!morvane::picture::IsValidRaster(raster)) return morvane::kInvalidArgument;
        return PrintLoaded(
            printer,
            [&](int w, int h, morvane::picture::RowSink& sink) {
                return morvane::picture::DeliverRaster(raster, w, h, sink);
            },
            *parsed, alignment);
    });
}

}  // extern "C"
