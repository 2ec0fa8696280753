// What a load holds in memory, and how it fails when memory runs out: an
// interlaced picture keeps only the part that will print, and a picture
// refused for want of memory is told apart from a file that cannot be read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "allocation_budget.h"
#include "picture_files.h"
#include "print/picture/default_picture_decoder.h"
#include "print/picture/monochrome.h"
#include "print/picture/picture_decoder.h"

namespace morvane::picture {
namespace {

using testing::AllocationBudget;
using testing::Bytes;

// Takes the rows and keeps none of them.
class CountingSink final : public RowSink {
public:
    bool Start(PictureSize, PictureSize) override { return true; }
    void Row(int, const std::uint8_t*) override { ++rows; }
    int rows = 0;
};

std::optional<RgbPicture> Decode(const Bytes& file, int maxWidth, int maxHeight) {
    DefaultPictureDecoder decoder;
    RgbPictureSink sink;
    if (!decoder.DecodeMemory(file, maxWidth, maxHeight, sink)) return std::nullopt;
    return std::move(sink.Picture());
}

Bytes InterlacedPng(const testing::IndexedPicture& picture) {
    return testing::EncodePng(picture, {.colorType = 2, .bitDepth = 8, .interlaced = true, .paletteAlpha = {}});
}

TEST(PictureMemory, InterlacedPngHoldsOnlyTheColumnsAndRowsThatArePrinted) {
    // 2000 x 400 at full width in RGBA would be 3.2 MB; the printed 64 x 300
    // as RGB is 57.6 kB.
    const Bytes file = InterlacedPng(testing::MakePattern(2000, 400, 200, 3));
    DefaultPictureDecoder decoder;
    CountingSink sink;
    {
        const AllocationBudget budget(1 << 20);
        ASSERT_TRUE(decoder.DecodeMemory(file, 64, 300, sink));
        EXPECT_LT(budget.Peak(), std::size_t{128} << 10);
    }
    EXPECT_EQ(sink.rows, 300);
}

TEST(PictureMemory, InterlacedPngCroppedMatchesTheSamePictureNotInterlaced) {
    // Odd sizes put the crop edge inside the passes' pixel grid.
    const auto picture = testing::MakePattern(203, 77, 50, 1);
    const Bytes interlaced = InterlacedPng(picture);
    const Bytes plain = testing::EncodePng(picture, {});
    for (const auto& [width, height] : {std::pair{203, 77}, {37, 13}, {1, 1}, {2, 9}, {200, 76}}) {
        const auto a = Decode(interlaced, width, height);
        const auto b = Decode(plain, width, height);
        ASSERT_TRUE(a && b) << width << " x " << height;
        EXPECT_EQ(a->size, (PictureSize{width, height}));
        EXPECT_EQ(a->rgb, b->rgb) << width << " x " << height;
    }
}

struct FormatCase {
    std::string name;
    Bytes file;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

std::vector<FormatCase> SoundPictures() {
    const auto picture = testing::MakePattern(384, 300, 200, 2);
    Bytes rgb;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const auto c = picture.Colour(x, y);
            rgb.insert(rgb.end(), c.begin(), c.end());
        }
    }
    return {
        {"Png", testing::EncodePng(picture, {})},         {"PngInterlaced", InterlacedPng(picture)},
        {"Jpeg", testing::EncodeJpeg(384, 300, rgb, {})}, {"Gif", testing::EncodeGif(picture)},
        {"Bmp", testing::EncodeBmp(picture, {})},
    };
}

class LoadWithoutMemory : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LoadWithoutMemory, IsToldApartFromAFileThatCannotBeLoaded) {
    testing::TempDir dir;
    const std::u16string sound = testing::ToU16(dir.Write("sound.img", GetParam().file));
    Bytes damaged = GetParam().file;
    damaged.resize(40);
    const std::u16string broken = testing::ToU16(dir.Write("broken.img", damaged));

    int width = 384;
    int height = 300;
    LoadFailure failure = LoadFailure::kNone;
    {
        // Less than the 384 x 300 bytes of the loaded picture alone.
        const AllocationBudget budget(64 << 10);
        EXPECT_EQ(LoadMonochromeImage(sound.c_str(), &width, &height, &failure), nullptr);
        EXPECT_EQ(failure, LoadFailure::kNoMemory);
        EXPECT_EQ(LoadMonochromeImage(broken.c_str(), &width, &height, &failure), nullptr);
        EXPECT_EQ(failure, LoadFailure::kNotLoaded);
    }
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 300);
    EXPECT_NE(LoadMonochromeImage(sound.c_str(), &width, &height, &failure), nullptr);
    EXPECT_EQ(failure, LoadFailure::kNone);
}

INSTANTIATE_TEST_SUITE_P(Formats, LoadWithoutMemory, ::testing::ValuesIn(SoundPictures()),
                         [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace morvane::picture
