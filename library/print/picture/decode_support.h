#pragma once

// Pieces shared by the format readers.

#include <algorithm>
#include <cstdint>

#include "print/picture/byte_source.h"
#include "print/picture/default_picture_decoder.h"
#include "print/picture/picture_decoder.h"

namespace morvane::picture::detail {

struct DecodeRequest {
    int maxWidth = 0;
    int maxHeight = 0;
    DecodeLimits limits;
};

// Checks the size a file claims against the limits, works out the kept
// top-left part and tells the sink. False rejects the picture before any
// pixel memory is allocated.
inline bool StartPicture(const DecodeRequest& request, std::int64_t width, std::int64_t height, RowSink& sink,
                         PictureSize& kept) {
    if (width <= 0 || height <= 0) return false;
    if (width > request.limits.maxSide || height > request.limits.maxSide) return false;
    if (width * height > request.limits.maxPixels) return false;
    if (request.maxWidth <= 0 || request.maxHeight <= 0) return false;
    const PictureSize source{static_cast<int>(width), static_cast<int>(height)};
    kept = {std::min(source.width, request.maxWidth), std::min(source.height, request.maxHeight)};
    return sink.Start(source, kept);
}

// A colour channel with coverage `alpha` laid over opaque white, rounded.
inline std::uint8_t OverWhite(unsigned channel, unsigned alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

bool DecodeJpeg(ByteSource& source, const DecodeRequest& request, RowSink& sink);
bool DecodePng(ByteSource& source, const DecodeRequest& request, RowSink& sink);
bool DecodeGif(ByteSource& source, const DecodeRequest& request, RowSink& sink);
bool DecodeBmp(ByteSource& source, const DecodeRequest& request, RowSink& sink);

}  // namespace morvane::picture::detail
