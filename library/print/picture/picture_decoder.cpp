/*
 * Supplies the default grey-to-RGB spreading for row sinks, a sink that gathers rows into one
 * RgbPicture, and a helper that runs a decoder into that sink. Start sizes the buffer before Row
 * copies each row into its own slot, so rows may come in any order.
 */
#include "print/picture/picture_decoder.h"

#include <cstring>
#include <utility>

namespace morvane::picture {

void RowSink::GreyRow(int y, const std::uint8_t* grey, int width) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * 3);
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x)
        rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = grey[x];
    Row(y, rgb.data());
}

bool RgbPictureSink::Start(PictureSize source, PictureSize kept) {
    picture_.source = source;
    picture_.size = kept;
    // Every byte starts at 255, white.
    picture_.rgb.assign(static_cast<std::size_t>(kept.width) * static_cast<std::size_t>(kept.height) * 3, 255);
    return true;
}

void RgbPictureSink::Row(int y, const std::uint8_t* rgb) {
    const std::size_t rowBytes = static_cast<std::size_t>(picture_.size.width) * 3;
    // Row y starts y times width times 3 bytes in, e.g. byte 60 for y 2 of a 10-pixel width.
    std::memcpy(picture_.rgb.data() + rowBytes * static_cast<std::size_t>(y), rgb, rowBytes);
}

std::optional<RgbPicture> DecodeToRgb(PictureDecoder& decoder, const char16_t* fileName, int maxWidth, int maxHeight) {
    RgbPictureSink sink;
    if (!decoder.Decode(fileName, maxWidth, maxHeight, sink)) return std::nullopt;
    return std::move(sink.Picture());
}

}  // namespace morvane::picture
