#pragma once

// The decoder used for printing: recognises JPEG, PNG, GIF and BMP by their
// first bytes (the file name's extension plays no part).

#include <cstdint>
#include <span>

#include "print/picture/picture_decoder.h"

namespace morvane::picture {

enum class PictureFormat { kUnknown, kJpeg, kPng, kGif, kBmp };

// Identifies the format from the first bytes of a file (8 are enough).
PictureFormat SniffFormat(std::span<const std::uint8_t> head);

// Bounds on what a file may claim, checked on the header before any pixel
// memory is allocated.
struct DecodeLimits {
    int maxSide = 65535;                             // width and height each
    std::int64_t maxPixels = std::int64_t{1} << 28;  // width x height
    int maxJpegScans = 1000;                         // progressive JPEG scans
};

class DefaultPictureDecoder final : public PictureDecoder {
public:
    explicit DefaultPictureDecoder(DecodeLimits limits = {}) : limits_(limits) {}

    bool Decode(const char16_t* fileName, int maxWidth, int maxHeight, RowSink& sink) override;

    bool DecodeMemory(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight, RowSink& sink) const override;

    const DecodeLimits& Limits() const { return limits_; }

private:
    DecodeLimits limits_;
};

}  // namespace morvane::picture
