#pragma once

// The picture decoder of the Windows build: the Windows Imaging Component
// reads JPEG, PNG, GIF and BMP, so the DLL carries no image library.

#include "print/picture/default_picture_decoder.h"
#include "print/picture/picture_decoder.h"

namespace morvane::picture {

class WicPictureDecoder final : public PictureDecoder {
public:
    explicit WicPictureDecoder(DecodeLimits limits = {}) : limits_(limits) {}

    // Decodes the first frame; only the kept rectangle is converted and
    // copied out, a band of rows at a time.
    bool Decode(const char16_t* fileName, int maxWidth, int maxHeight, RowSink& sink) override;
    // Reads the caller's bytes in place through a WIC stream over memory
    // (no copy, no temporary file).
    bool DecodeMemory(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight, RowSink& sink) const override;

private:
    DecodeLimits limits_;
};

}  // namespace morvane::picture
