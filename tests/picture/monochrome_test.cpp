// Grey conversion, dithering and the loader, checked against values worked
// out by hand.

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

#include <png.h>

#include "picture_files.h"
#include "print/picture/monochrome.h"
#include "support/test_names.h"

namespace morvane::picture {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using testing::Bytes;

TEST(ConvertToGrey, WeighsChannelsAndKeepsRowOrder) {
    // 3 x 2: white, red, green / blue, (10, 20, 30), black.
    const Bytes rgb = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 0, 0, 0};
    Bytes grey(6, 0xAA);
    ConvertToGrey(2, grey.data(), rgb.data(), 3);
    // 64*255>>6 = 255; 19*255>>6 = 75; 38*255>>6 = 151; 7*255>>6 = 27;
    // (190 + 760 + 210)>>6 = 18.
    EXPECT_EQ(grey, (Bytes{255, 75, 151, 27, 18, 0}));
}

struct DitherCase {
    std::string name;
    int width;
    int rows;
    Bytes grey;
    Bytes expected;
};
class Dither : public ::testing::TestWithParam<DitherCase> {};

TEST_P(Dither, MatchesHandWorkedResult) {
    Bytes buffer = GetParam().grey;
    DitherFloydSteinberg(GetParam().width, buffer.data(), GetParam().rows);
    EXPECT_EQ(buffer, GetParam().expected);
}

// The 3 x 2 case step by step (errors spread right 7/16, below-left 3/16,
// below 5/16, below-right 1/16, each rounded toward zero):
//   (0,0) 200 -> 255, err -55: (1,0) += -24 -> 76; (0,1) += -17 -> 0 (clamped);
//         (1,1) += -3 -> 127
//   (1,0) 76 -> 0, err 76: (2,0) += 33 -> 83; (0,1) += 14 -> 14;
//         (1,1) += 23 -> 150; (2,1) += 4 -> 254
//   (2,0) 83 -> 0, err 83: (1,1) += 15 -> 165; (2,1) += 25 -> 255 (clamped)
//   (0,1) 14 -> 0, err 14: (1,1) += 6 -> 171
//   (1,1) 171 -> 255, err -84: (2,1) += -36 -> 219
//   (2,1) 219 -> 255
// The 2 x 1 rounding case: 250 -> 255, err -5, share -35/16 = -2 (toward
// zero; flooring would give -3), so 131 becomes 129 -> white (128 would be
// black).
const DitherCase kDitherCases[] = {
    {"Grey128IsBlack", 1, 1, {128}, {0}},
    {"Grey129IsWhite", 1, 1, {129}, {255}},
    {"ThreeByTwo", 3, 2, {200, 100, 50, 10, 130, 250}, {255, 0, 0, 0, 255, 255}},
    {"NegativeShareRoundsTowardZero", 2, 1, {250, 131}, {255, 255}},
    {"SingleColumnCarriesDown", 1, 3, {100, 100, 100}, {0, 255, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Dither, ::testing::ValuesIn(kDitherCases), CaseName());

// The diffusion walked the plain way, one pixel and one share at a time:
// what the faster walk must reproduce dot for dot.
void ReferenceDither(int width, std::uint8_t* pixels, int rows) {
    auto add = [](std::uint8_t& pixel, int share) {
        pixel = static_cast<std::uint8_t>(std::clamp(pixel + share, 0, 255));
    };
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t& pixel = pixels[y * width + x];
            const int value = pixel;
            const int level = value > 128 ? 255 : 0;
            pixel = static_cast<std::uint8_t>(level);
            const int error = value - level;
            if (x + 1 < width) add(pixels[y * width + x + 1], error * 7 / 16);
            if (y + 1 == rows) continue;
            if (x > 0) add(pixels[(y + 1) * width + x - 1], error * 3 / 16);
            add(pixels[(y + 1) * width + x], error * 5 / 16);
            if (x + 1 < width) add(pixels[(y + 1) * width + x + 1], error / 16);
        }
    }
}

Bytes RandomGrey(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    // Mostly mid greys, some extremes: clamping happens at both ends.
    std::uniform_int_distribution<int> level(0, 255);
    Bytes grey(static_cast<std::size_t>(width) * height);
    for (auto& g : grey) g = static_cast<std::uint8_t>(level(random) < 40 ? (level(random) & 1) * 255 : level(random));
    return grey;
}

TEST(Dither, MatchesThePlainWalkDotForDotAlsoWhenDoneInParts) {
    for (const int width : {1, 2, 3, 7, 8, 9, 64, 577}) {
        for (const int rows : {1, 2, 5, 24}) {
            SCOPED_TRACE(::testing::Message() << width << " x " << rows);
            const Bytes grey = RandomGrey(width, rows, static_cast<unsigned>(width * 100 + rows));
            Bytes expected = grey;
            ReferenceDither(width, expected.data(), rows);
            Bytes whole = grey;
            DitherFloydSteinberg(width, whole.data(), rows);
            EXPECT_EQ(whole, expected);
            // Row by row, each row diffusing into the next before that is done.
            Bytes parts = grey;
            for (int y = 0; y < rows; ++y) DitherFloydSteinberg(width, parts.data() + y * width, 1, y + 1 < rows);
            EXPECT_EQ(parts, expected);
        }
    }
}

// A grey photo stored as 8-bit grey, 16-bit grey, RGB and interlaced grey
// prints the same dots: the dither of its grey levels, however the rows
// reach the loader.
TEST(LoadMonochromeImage, GreyPicturesOfEveryLayoutGiveTheSameDots) {
    constexpr int kWidth = 61;
    constexpr int kHeight = 37;
    const Bytes grey = RandomGrey(kWidth, kHeight, 7);
    Bytes expected = grey;
    ReferenceDither(kWidth, expected.data(), kHeight);

    std::vector<Bytes> grey8;
    std::vector<Bytes> grey16;
    std::vector<Bytes> rgb;
    for (int y = 0; y < kHeight; ++y) {
        Bytes g8;
        Bytes g16;
        Bytes c;
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t v = grey[y * kWidth + x];
            g8.push_back(v);
            g16.insert(g16.end(), {v, v});  // v * 257 scales back to v
            c.insert(c.end(), {v, v, v});
        }
        grey8.push_back(g8);
        grey16.push_back(g16);
        rgb.push_back(c);
    }
    const struct {
        const char* name;
        Bytes png;
    } files[] = {
        {"grey8", testing::EncodePngRows(kWidth, kHeight, {PNG_COLOR_TYPE_GRAY, 8, false, {}}, grey8)},
        {"grey16", testing::EncodePngRows(kWidth, kHeight, {PNG_COLOR_TYPE_GRAY, 16, false, {}}, grey16)},
        {"rgb", testing::EncodePngRows(kWidth, kHeight, {PNG_COLOR_TYPE_RGB, 8, false, {}}, rgb)},
        {"interlaced", testing::EncodePngRows(kWidth, kHeight, {PNG_COLOR_TYPE_GRAY, 8, true, {}}, grey8)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        int width = 576;
        int height = 9999999;
        const auto dots = LoadMonochromeImageFromMemory(DefaultPictureDecoder{}, file.png, &width, &height);
        ASSERT_NE(dots, nullptr);
        ASSERT_EQ(width, kWidth);
        ASSERT_EQ(height, kHeight);
        EXPECT_EQ(Bytes(dots.get(), dots.get() + kWidth * kHeight), expected);
    }
}

// Hands out a fixed picture, rows bottom first, and records what it was asked.
class FakeDecoder final : public PictureDecoder {
public:
    bool succeed = true;
    int askedWidth = 0;
    int askedHeight = 0;
    int calls = 0;

    bool Decode(const char16_t*, int maxWidth, int maxHeight, RowSink& sink) override {
        ++calls;
        askedWidth = maxWidth;
        askedHeight = maxHeight;
        if (!succeed) return false;
        // Grey levels of the 3 x 2 dither case as RGB (grey = value when R = G = B).
        const Bytes rows[2] = {{200, 200, 200, 100, 100, 100, 50, 50, 50}, {10, 10, 10, 130, 130, 130, 250, 250, 250}};
        if (!sink.Start({3, 2}, {3, 2})) return false;
        sink.Row(1, rows[1].data());
        sink.Row(0, rows[0].data());
        return true;
    }
    bool DecodeMemory(std::span<const std::uint8_t>, int, int, RowSink&) const override { return false; }
};

TEST(LoadMonochromeImage, ConvertsAndDithersWhatTheDecoderDelivers) {
    FakeDecoder decoder;
    int width = 384;
    int height = 9999999;
    const auto image = LoadMonochromeImage(decoder, u"picture", &width, &height);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(decoder.askedWidth, 384);
    EXPECT_EQ(decoder.askedHeight, 9999999);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(Bytes(image.get(), image.get() + 6), (Bytes{255, 0, 0, 0, 255, 255}));
}

TEST(LoadMonochromeImage, FailuresReturnNullAndKeepLimits) {
    FakeDecoder decoder;
    decoder.succeed = false;
    int width = 384;
    int height = 50;
    EXPECT_EQ(LoadMonochromeImage(decoder, u"picture", &width, &height), nullptr);
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 50);

    decoder.succeed = true;
    EXPECT_EQ(LoadMonochromeImage(decoder, nullptr, &width, &height), nullptr);
    EXPECT_EQ(LoadMonochromeImage(decoder, u"picture", nullptr, &height), nullptr);
    EXPECT_EQ(LoadMonochromeImage(decoder, u"picture", &width, nullptr), nullptr);
    EXPECT_EQ(decoder.calls, 1);  // only the first call reached the decoder
}

TEST(LoadMonochromeImage, CropsWidePictureToPaperWidth) {
    // 500 x 3: the left 384 columns light grey (prints white), the rest black.
    std::vector<Bytes> rows(3);
    for (Bytes& row : rows) {
        for (int x = 0; x < 500; ++x) row.push_back(x < 384 ? 240 : 0);
    }
    testing::TempDir dir;
    const auto path = dir.Write("wide.png", testing::EncodePngRows(500, 3, {PNG_COLOR_TYPE_GRAY, 8, false, {}}, rows));
    int width = 384;
    int height = 9999999;
    const auto image = LoadMonochromeImage(testing::ToU16(path).c_str(), &width, &height);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(Bytes(image.get(), image.get() + 384 * 3), Bytes(384 * 3, 255));
}

TEST(LoadMonochromeImage, FromMemoryMatchesFromFile) {
    const Bytes gif = testing::EncodeGif(testing::MakePattern(40, 30, 64));
    testing::TempDir dir;
    const auto path = dir.Write("pattern.gif", gif);
    int fileWidth = 32;
    int fileHeight = 20;
    const auto fromFile = LoadMonochromeImage(testing::ToU16(path).c_str(), &fileWidth, &fileHeight);
    int memoryWidth = 32;
    int memoryHeight = 20;
    const auto fromMemory = LoadMonochromeImageFromMemory(DefaultPictureDecoder{}, gif, &memoryWidth, &memoryHeight);
    ASSERT_TRUE(fromFile && fromMemory);
    EXPECT_EQ(fileWidth, 32);
    EXPECT_EQ(fileHeight, 20);
    EXPECT_EQ(memoryWidth, 32);
    EXPECT_EQ(memoryHeight, 20);
    EXPECT_EQ(Bytes(fromFile.get(), fromFile.get() + 640), Bytes(fromMemory.get(), fromMemory.get() + 640));
}

}  // namespace
}  // namespace morvane::picture
