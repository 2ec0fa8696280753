// Each format decodes to the exact colours it was written with, and keeps
// only the top-left part of a picture larger than the limits.

#include <gtest/gtest.h>

#include <functional>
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
using testing::GifOptions;
using testing::IndexedPicture;
using testing::PngOptions;
using testing::Rgb;

// Passes the limits through to the decoder; on decoder failure the result is nullopt, otherwise
// the sink's picture is moved out rather than copied.
std::optional<RgbPicture> DecodeBytes(const Bytes& bytes, int maxWidth, int maxHeight) {
    DefaultPictureDecoder decoder;
    RgbPictureSink sink;
    if (!decoder.DecodeMemory(bytes, maxWidth, maxHeight, sink)) return std::nullopt;
    return std::move(sink.Picture());
}

// Takes the three bytes at the pixel in red, green, blue order.
Rgb At(const RgbPicture& picture, int x, int y) {
    const std::uint8_t* p = picture.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Loops over the decoded, possibly cropped, size at the same coordinates as the source pattern, so
// a crop passes only if it equals the source's top-left corner; the ASSERT ends the helper at the
// first wrong pixel.
void ExpectPixels(const RgbPicture& decoded, const IndexedPicture& expected) {
    for (int y = 0; y < decoded.size.height; ++y) {
        for (int x = 0; x < decoded.size.width; ++x) {
            ASSERT_EQ(At(decoded, x, y), expected.Colour(x, y)) << "pixel " << x << "," << y;
        }
    }
}

// One encoder configuration: the pattern's palette size must fit the format's depth, for example 2
// for 1-bit and 16 for 4-bit BMP.
struct LosslessCase {
    std::string name;
    int paletteSize;  // 0: grey levels
    int run;          // pixels per index along a row
    std::function<Bytes(const IndexedPicture&)> encode;
};
class LosslessFormat : public ::testing::TestWithParam<LosslessCase> {
protected:
    IndexedPicture Make(int width, int height) const {
        const LosslessCase& c = GetParam();
        return c.paletteSize == 0 ? testing::MakeGreyPattern(width, height)
                                  : testing::MakePattern(width, height, c.paletteSize, c.run);
    }
};

TEST_P(LosslessFormat, DecodesExactColours) {
    // Odd sizes exercise row padding and partial bytes of packed pixels.
    const IndexedPicture picture = Make(13, 9);
    // Limits of 1000 are far above 13 x 9, so nothing is cut and source and size must both equal
    // the written size.
    const auto decoded = DecodeBytes(GetParam().encode(picture), 1000, 1000);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->source, (PictureSize{13, 9}));
    EXPECT_EQ(decoded->size, (PictureSize{13, 9}));
    ExpectPixels(*decoded, picture);
}

TEST_P(LosslessFormat, KeepsTopLeftPartOfLargerPicture) {
    // Both dimensions exceed the 384 x 7 limits, so size is clamped to them while source still
    // reports the full 500 x 11.
    const IndexedPicture picture = Make(500, 11);
    const auto decoded = DecodeBytes(GetParam().encode(picture), 384, 7);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->source, (PictureSize{500, 11}));
    EXPECT_EQ(decoded->size, (PictureSize{384, 7}));
    ExpectPixels(*decoded, picture);
}

Bytes Png(const IndexedPicture& p, int colorType, int bitDepth = 8, bool interlaced = false) {
    return testing::EncodePng(p, PngOptions{colorType, bitDepth, interlaced, {}});
}

Bytes Bmp(const IndexedPicture& p, int bpp, std::uint32_t compression = 0, bool topDown = false,
          std::uint32_t headerSize = 40) {
    BmpOptions options;
    options.bitsPerPixel = bpp;
    options.compression = compression;
    options.topDown = topDown;
    options.headerSize = headerSize;
    return testing::EncodeBmp(p, options);
}

// Channel masks are red 0x00FF0000, green 0x0000FF00, blue 0x000000FF; the header size selects the
// 40-byte or 124-byte header layout for the same masks.
Bytes BmpBitFields32(const IndexedPicture& p, std::uint32_t headerSize) {
    // The alpha mask is zero, so the fourth byte (deliberately not 255) is ignored.
    BmpOptions options;
    options.bitsPerPixel = 32;
    options.compression = 3;
    options.headerSize = headerSize;
    options.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    return testing::EncodeBmp(p, options);
}

// A run of 3 repeats each index three times along a row, giving the RLE encoder runs to emit; with
// run 1 neighbouring pixels differ, so the same compression is written as literal groups.
const LosslessCase kLosslessCases[] = {
    {"PngRgb", 200, 1, [](auto& p) { return Png(p, PNG_COLOR_TYPE_RGB); }},
    {"PngRgb16", 200, 1, [](auto& p) { return Png(p, PNG_COLOR_TYPE_RGB, 16); }},
    {"PngPalette", 200, 1, [](auto& p) { return Png(p, PNG_COLOR_TYPE_PALETTE); }},
    {"PngPalette4Bit", 16, 1, [](auto& p) { return Png(p, PNG_COLOR_TYPE_PALETTE, 4); }},
    {"PngGrey", 0, 1, [](auto& p) { return Png(p, PNG_COLOR_TYPE_GRAY); }},
    {"PngInterlaced", 200, 1, [](auto& p) { return Png(p, PNG_COLOR_TYPE_RGB, 8, true); }},
    {"Gif", 200, 1, [](auto& p) { return testing::EncodeGif(p); }},
    {"GifInterlaced", 200, 1, [](auto& p) { return testing::EncodeGif(p, GifOptions{.interlaced = true}); }},
    {"Bmp1Bit", 2, 1, [](auto& p) { return Bmp(p, 1); }},
    {"Bmp4Bit", 16, 1, [](auto& p) { return Bmp(p, 4); }},
    {"Bmp8Bit", 200, 1, [](auto& p) { return Bmp(p, 8); }},
    {"Bmp8BitTopDown", 200, 1, [](auto& p) { return Bmp(p, 8, 0, true); }},
    {"Bmp8BitOs2", 200, 1, [](auto& p) { return Bmp(p, 8, 0, false, 12); }},
    {"Bmp24Bit", 200, 1, [](auto& p) { return Bmp(p, 24); }},
    {"Bmp24BitTopDown", 200, 1, [](auto& p) { return Bmp(p, 24, 0, true); }},
    {"Bmp32Bit", 200, 1, [](auto& p) { return Bmp(p, 32); }},
    {"Bmp32BitFields", 200, 1, [](auto& p) { return BmpBitFields32(p, 40); }},
    {"Bmp32BitFieldsV5", 200, 1, [](auto& p) { return BmpBitFields32(p, 124); }},
    {"BmpRle8Literal", 200, 1, [](auto& p) { return Bmp(p, 8, 1); }},
    {"BmpRle8Runs", 200, 3, [](auto& p) { return Bmp(p, 8, 1); }},
    {"BmpRle8TopDown", 200, 3, [](auto& p) { return Bmp(p, 8, 1, true); }},
    {"BmpRle4Literal", 16, 1, [](auto& p) { return Bmp(p, 4, 2); }},
    {"BmpRle4Runs", 16, 3, [](auto& p) { return Bmp(p, 4, 2); }},
};

// CaseName() supplies the generator that names each instantiated test.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessFormat, ::testing::ValuesIn(kLosslessCases), CaseName());

TEST(BmpDecoding, SixteenBitsScaleFiveBitChannels) {
    // 5-5-5 pixels: red 31, green 16, blue 1 -> 255, 16 * 255 / 31 = 132 (rounded), 8.
    const Bytes rows = {0x01, 0x7E, 0, 0};  // one pixel 0x7E01, padded to 4 bytes
    BmpOptions options;
    options.bitsPerPixel = 16;
    const auto decoded = DecodeBytes(testing::MakeBmp(1, 1, options, {}, rows), 10, 10);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(At(*decoded, 0, 0), (Rgb{255, 132, 8}));
}

TEST(BmpDecoding, RleDeltaAndEarlyEndLeaveSkippedPixelsWhite) {
    // 4 x 3, bottom-up: bottom row gets two pixels of colour 1, a delta moves
    // one right and one up, one pixel of colour 2, then the bitmap ends.
    const std::vector<Rgb> palette = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}};
    // Read as pairs: {2,1} paints two pixels of index 1 at x 0 and 1 of the bottom row; {0,2,1,1}
    // is a delta of one right and one up, to x 3 of the middle row; {1,2} paints one pixel of
    // index 2 there; {0,1} ends the bitmap.
    const Bytes stream = {2, 1, 0, 2, 1, 1, 1, 2, 0, 1};
    BmpOptions options;
    options.bitsPerPixel = 8;
    options.compression = 1;
    const auto decoded = DecodeBytes(testing::MakeBmp(4, 3, options, palette, stream), 10, 10);
    ASSERT_TRUE(decoded);
    const Rgb w = {255, 255, 255};
    const Rgb a = {10, 20, 30};
    const Rgb b = {40, 50, 60};
    // Rows are listed top first, as the decoded picture stores them, so the bottom-up bitmap's
    // first row appears last.
    const std::vector<std::vector<Rgb>> expected = {{w, w, w, w}, {w, w, w, b}, {a, a, w, w}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*decoded, x, y), expected[y][x]) << x << "," << y;
    }
}

// The 2 x 2 frame at left 1, top 1 on a 4 x 3 screen covers x 1 to 2 and y 1 to 2, and the decoded
// size is the screen's, not the frame's.
TEST(GifDecoding, FrameIsPlacedOnLogicalScreenWithWhiteAround) {
    const IndexedPicture frame = testing::MakePattern(2, 2, 4);
    const auto decoded = DecodeBytes(
        testing::EncodeGif(frame, GifOptions{.screenWidth = 4, .screenHeight = 3, .left = 1, .top = 1}), 10, 10);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size, (PictureSize{4, 3}));
    const Rgb white = {255, 255, 255};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The test checks y >= 1 alone because the frame reaches the screen's last row at y 2.
            const bool inFrame = x >= 1 && x < 3 && y >= 1;
            EXPECT_EQ(At(*decoded, x, y), inFrame ? frame.Colour(x - 1, y - 1) : white) << x << "," << y;
        }
    }
}

// Lossy: a picture of flat colour areas decodes within a small tolerance.
void ExpectNear(const Rgb& actual, const Rgb& expected, int tolerance) {
    // Each channel is checked separately so a failure names the channel that drifted.
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
    }
}

struct JpegCase {
    std::string name;
    testing::JpegOptions options;
    std::vector<std::uint8_t> sample;  // one pixel, repeated over the picture
    Rgb expected;
};
class JpegDecoding : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecoding, FlatColour) {
    const JpegCase& c = GetParam();
    Bytes samples;
    // Repeats the single sample for all 24 x 16 pixels, giving a flat area where lossy coding
    // should stay within the tolerance of 2.
    for (int i = 0; i < 24 * 16; ++i) samples.insert(samples.end(), c.sample.begin(), c.sample.end());
    const auto decoded = DecodeBytes(testing::EncodeJpeg(24, 16, samples, c.options), 100, 100);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size, (PictureSize{24, 16}));
    // Two opposite corners are checked, so both the first and the last block of the picture are
    // covered.
    ExpectNear(At(*decoded, 0, 0), c.expected, 2);
    ExpectNear(At(*decoded, 23, 15), c.expected, 2);
}

// CMYK files from libjpeg carry the Adobe marker, whose inks are inverted
// (255 is no ink).
const JpegCase kJpegCases[] = {
    {"Rgb", {3, false, 100}, {200, 40, 90}, {200, 40, 90}},
    {"RgbProgressive", {3, true, 100}, {20, 140, 230}, {20, 140, 230}},
    {"Grey", {1, false, 100}, {77}, {77, 77, 77}},
    {"CmykNoInk", {4, false, 100}, {255, 255, 255, 255}, {255, 255, 255}},
    {"CmykFullBlack", {4, false, 100}, {255, 255, 255, 0}, {0, 0, 0}},
    {"CmykCyan", {4, false, 100}, {0, 255, 255, 255}, {0, 255, 255}},
};

INSTANTIATE_TEST_SUITE_P(Colours, JpegDecoding, ::testing::ValuesIn(kJpegCases), CaseName());

TEST(JpegCropping, KeptPartMatchesFullDecode) {
    // Vertical and horizontal stripes, 500 x 40, kept to 384 x 10; a stripe
    // edge falls on the kept edge, where chroma upsampling needs the columns
    // beyond it.
    Bytes samples;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 500; ++x) {
            // Columns flip every 16 pixels and rows every 8, so 384 = 24 x 16 puts a column edge
            // exactly at the kept width; green is 255 - v so colour, not just brightness, changes
            // at each edge.
            const auto v = static_cast<std::uint8_t>((x / 16 + y / 8) % 2 == 0 ? 30 : 220);
            samples.insert(samples.end(), {v, static_cast<std::uint8_t>(255 - v), v});
        }
    }
    // Baseline and progressive files are decoded separately; the trace labels which one a failure
    // came from.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes jpeg = testing::EncodeJpeg(500, 40, samples, {3, progressive, 90});
        // The kept part is compared with a full decode of the same file, not with the source
        // samples, because JPEG is lossy and only the cropping path may not add its own
        // differences.
        const auto full = DecodeBytes(jpeg, 1000, 1000);
        const auto kept = DecodeBytes(jpeg, 384, 10);
        ASSERT_TRUE(full && kept);
        EXPECT_EQ(kept->source, (PictureSize{500, 40}));
        ASSERT_EQ(kept->size, (PictureSize{384, 10}));
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 384; ++x) {
                // Pixels must match exactly, not within a tolerance, and the ASSERT stops the
                // check at the first mismatch.
                ASSERT_EQ(At(*kept, x, y), At(*full, x, y)) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace morvane::picture
