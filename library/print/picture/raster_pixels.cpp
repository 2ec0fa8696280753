/*
 * Checks that pixels an application holds can be read within the decode limits, then hands their
 * top-left part to a row sink as grey rows. DeliverRaster calls IsValidRaster first. Grey rows are
 * handed over in place. RGBA rows are laid over white and weighed to grey in one buffer that is
 * reused for every row.
 */
#include "print/picture/raster_pixels.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "print/picture/decode_support.h"

namespace morvane::picture {
namespace {

std::size_t BytesPerPixel(RasterFormat format) { return format == RasterFormat::kRgba32 ? 4 : 1; }

// The grey a picture file's pixel of these values gets: each channel laid
// over white, then weighed as every picture is.
void RgbaToGrey(const std::uint8_t* rgba, std::uint8_t* grey, int width) {
    for (int x = 0; x < width; ++x, rgba += 4) {
        const unsigned alpha = rgba[3];
        unsigned r = rgba[0];
        unsigned g = rgba[1];
        unsigned b = rgba[2];
        if (alpha != 255) {
            r = detail::OverWhite(r, alpha);
            g = detail::OverWhite(g, alpha);
            b = detail::OverWhite(b, alpha);
        }
        // The weights 19, 38 and 7 add up to 64, so the shift by 6 divides by their sum; white
        // 255,255,255 gives 255 times 64 shifted by 6, which is 255.
        grey[x] = static_cast<std::uint8_t>((19u * r + 38u * g + 7u * b) >> 6);
    }
}

}  // namespace

bool IsValidRaster(const RasterPixels& raster, const DecodeLimits& limits) {
    if (raster.pixels == nullptr || raster.width <= 0 || raster.height <= 0) return false;
    if (raster.format != RasterFormat::kGrey8 && raster.format != RasterFormat::kRgba32) return false;
    if (raster.width > limits.maxSide || raster.height > limits.maxSide) return false;
    // Multiplied in 64 bits, so the product of two int sides cannot overflow.
    if (static_cast<std::int64_t>(raster.width) * raster.height > limits.maxPixels) return false;
    const auto rowBytes =
        static_cast<std::int64_t>(raster.width) * static_cast<std::int64_t>(BytesPerPixel(raster.format));
    if (raster.stride < rowBytes) return false;
    // The last row ends (height - 1) strides and one row past the start.
    const auto stride = static_cast<std::uint64_t>(raster.stride);
    const auto rows = static_cast<std::uint64_t>(raster.height - 1);
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // Dividing first tests stride times rows plus rowBytes against the ptrdiff_t maximum without
    // computing a product that could wrap; a one-row raster needs no test.
    if (rows != 0 && stride > (limit - static_cast<std::uint64_t>(rowBytes)) / rows) return false;
    const std::uint64_t span = stride * rows + static_cast<std::uint64_t>(rowBytes);
    const auto start = reinterpret_cast<std::uintptr_t>(raster.pixels);
    // The block's end must not pass the top of the address space.
    return span <= std::numeric_limits<std::uintptr_t>::max() - start;
}

bool DeliverRaster(const RasterPixels& raster, int maxWidth, int maxHeight, RowSink& sink) {
    if (!IsValidRaster(raster) || maxWidth <= 0 || maxHeight <= 0) return false;
    const PictureSize source{raster.width, raster.height};
    const PictureSize kept{std::min(raster.width, maxWidth), std::min(raster.height, maxHeight)};
    if (!sink.Start(source, kept)) return false;
    std::vector<std::uint8_t> grey;
    // Only RGBA needs the grey buffer, kept.width bytes long.
    if (raster.format == RasterFormat::kRgba32) grey.resize(static_cast<std::size_t>(kept.width));
    for (int y = 0; y < kept.height; ++y) {
        const std::uint8_t* row = raster.pixels + static_cast<std::ptrdiff_t>(y) * raster.stride;
        if (raster.format == RasterFormat::kGrey8) {
            sink.GreyRow(y, row, kept.width);
        } else {
            RgbaToGrey(row, grey.data(), kept.width);
            sink.GreyRow(y, grey.data(), kept.width);
        }
    }
    return true;
}

}  // namespace morvane::picture
