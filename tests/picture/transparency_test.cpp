// Transparent pixels come out as if laid over opaque white paper.

#include <gtest/gtest.h>

#include <string>

#include <png.h>

#include "picture_files.h"
#include "print/picture/default_picture_decoder.h"
#include "print/picture/picture_decoder.h"
#include "support/test_names.h"

namespace morvane::picture {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using testing::BmpOptions;
using testing::Bytes;
using testing::Rgb;

constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kColour = {200, 100, 0};
// kColour at alpha 128 over white: (c * 128 + 255 * 127) / 255, rounded.
constexpr Rgb kHalfColour = {227, 177, 127};

// Each case is an encoded file of three pixels in a row, plus the RGB each pixel must come out as,
// left to right. name feeds CaseName and PrintTo, so the case shows up by its name.
struct TransparencyCase {
    std::string name;
    Bytes file;  // three pixels in a row: opaque kColour, transparent, half (or opaque)
    std::array<Rgb, 3> expected;
};
// Four bytes a pixel, giving the same colour at alpha 255, 0 and 128, so one row covers opaque,
// fully transparent and half-transparent pixels.
Bytes PngRgba() {
    return testing::EncodePngRows(3, 1, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}},
                                  {{200, 100, 0, 255, 200, 100, 0, 0, 200, 100, 0, 128}});
}

// The list {255, 0, 128} gives the alpha of palette entries 0 to 2, as the expected row shows.
// Entry 1's colour {1, 2, 3} must not show through, since a fully transparent pixel comes out
// white whatever its colour.
Bytes PngPaletteTrns() {
    return testing::EncodePngRows(3, 1, {PNG_COLOR_TYPE_PALETTE, 8, false, {255, 0, 128}}, {{0, 1, 2}},
                                  {kColour, {1, 2, 3}, kColour});
}

// Two bytes a pixel, grey then alpha. The last pixel is black at alpha 128, so (0 * 128 + 255 *
// 127) / 255 = 127 on every channel.
Bytes PngGreyAlpha() {
    return testing::EncodePngRows(3, 1, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}}, {{50, 255, 50, 0, 0, 128}});
}

// A transparent index is all or nothing. The third pixel reuses index 0, so it stays kColour where
// the other formats expect kHalfColour.
Bytes GifTransparentIndex() {
    testing::IndexedPicture picture{3, 1, {kColour, {1, 2, 3}, {4, 5, 6}}, {0, 1, 0}};
    return testing::EncodeGif(picture, {.transparentIndex = 1});
}

// The pixels are stored as blue 0, green 100, red 200 and read as kColour through the colour
// masks. alphaMask alone decides whether the fourth byte is alpha, so the same bytes serve the
// cases both with and without transparency.
Bytes Bmp32(std::uint32_t headerSize, std::uint32_t compression, std::uint32_t alphaMask) {
    BmpOptions options;
    options.bitsPerPixel = 32;
    options.headerSize = headerSize;
    options.compression = compression;
    options.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, alphaMask};
    // Blue, green, red, alpha.
    return testing::MakeBmp(3, 1, options, {}, {0, 100, 200, 255, 0, 100, 200, 0, 0, 100, 200, 128});
}

const TransparencyCase kCases[] = {
    {"PngRgba", PngRgba(), {kColour, kWhite, kHalfColour}},
    {"PngPaletteTrns", PngPaletteTrns(), {kColour, kWhite, kHalfColour}},
    {"PngGreyAlpha", PngGreyAlpha(), {Rgb{50, 50, 50}, kWhite, Rgb{127, 127, 127}}},
    {"GifTransparentIndex", GifTransparentIndex(), {kColour, kWhite, kColour}},
    {"BmpV5AlphaMask", Bmp32(124, 3, 0xFF000000), {kColour, kWhite, kHalfColour}},
    // Without an alpha mask the fourth byte is not alpha: every pixel opaque.
    {"BmpPlain32BitIgnoresFourthByte", Bmp32(40, 0, 0), {kColour, kColour, kColour}},
    {"BmpV5ZeroAlphaMask", Bmp32(124, 3, 0), {kColour, kColour, kColour}},
};

class Transparency : public ::testing::TestWithParam<TransparencyCase> {};

TEST_P(Transparency, ComesOutOverWhite) {
    DefaultPictureDecoder decoder;
    RgbPictureSink sink;
    ASSERT_TRUE(decoder.DecodeMemory(GetParam().file, 10, 10, sink));
    const RgbPicture& picture = sink.Picture();
    ASSERT_EQ(picture.size, (PictureSize{3, 1}));
    for (int x = 0; x < 3; ++x) {
        const std::uint8_t* p = picture.Pixel(x, 0);
        EXPECT_EQ((Rgb{p[0], p[1], p[2]}), GetParam().expected[static_cast<std::size_t>(x)]) << "pixel " << x;
    }
}

// CaseName turns each case's name into the parameter part of the test name, such as
// Formats/Transparency.ComesOutOverWhite/PngRgba.
INSTANTIATE_TEST_SUITE_P(Formats, Transparency, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
}  // namespace morvane::picture
