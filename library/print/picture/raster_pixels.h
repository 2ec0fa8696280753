#pragma once

// Pixels an application already holds, handed to a row sink as a decoder
// would hand over a picture file's rows.

#include <cstddef>
#include <cstdint>

#include "print/picture/default_picture_decoder.h"
#include "print/picture/picture_decoder.h"

namespace morvane::picture {

enum class RasterFormat {
    kGrey8,   // one byte a pixel, 0 black to 255 white
    kRgba32,  // red, green, blue, alpha (not premultiplied); transparent is white
};

struct RasterPixels {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from the start of one row to the next
    RasterFormat format = RasterFormat::kGrey8;
};

// Whether the pixels can be read as described: a buffer, a size within the
// limits a picture file must keep, rows no shorter than the pixels in them,
// and the whole block addressable.
bool IsValidRaster(const RasterPixels& raster, const DecodeLimits& limits = {});

// Hands the top-left min(width, maxWidth) x min(height, maxHeight) pixels to
// the sink as grey rows, laid over white first as a picture file's would be.
// False when the raster is not valid or the sink declines.
bool DeliverRaster(const RasterPixels& raster, int maxWidth, int maxHeight, RowSink& sink);

}  // namespace morvane::picture
