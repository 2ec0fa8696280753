// The dithers other than the classic one, scaling to the paper width and
// pixels from memory: exact dots for the threshold and ordered dithers,
// the diffusions and the scaling against plain implementations written
// here, and the memory a fitted photo takes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <png.h>

#include "allocation_budget.h"
#include "picture_files.h"
#include "print/picture/default_picture_decoder.h"
#include "print/picture/fit_to_width.h"
#include "print/picture/monochrome.h"
#include "print/picture/raster_pixels.h"
#include "support/test_names.h"

namespace morvane::picture {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using testing::AllocationBudget;
using testing::Bytes;

// ---- plain reference implementations -------------------------------------

struct Neighbour {
    int dx;
    int dy;
    int numerator;
};

// Error diffusion written the obvious way: a grid of ints, every pixel in
// raster order, each share divided on its own (toward zero) and clamped
// as soon as it is added.
Bytes PlainDiffusion(Bytes grey, int width, int height, const std::vector<Neighbour>& neighbours, int denominator) {
    auto at = [&](int x, int y) -> std::uint8_t& { return grey[static_cast<std::size_t>(y * width + x)]; };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int value = at(x, y);
            const int level = value > 128 ? 255 : 0;
            at(x, y) = static_cast<std::uint8_t>(level);
            const int error = value - level;
            for (const Neighbour& n : neighbours) {
                const int nx = x + n.dx;
                const int ny = y + n.dy;
                if (nx < 0 || nx >= width || ny >= height) continue;
                at(nx, ny) =
                    static_cast<std::uint8_t>(std::clamp(at(nx, ny) + error * n.numerator / denominator, 0, 255));
            }
        }
    return grey;
}

Bytes PlainFloyd(const Bytes& grey, int width, int height) {
    return PlainDiffusion(grey, width, height, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16);
}

Bytes PlainAtkinson(const Bytes& grey, int width, int height) {
    return PlainDiffusion(grey, width, height, {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}, 8);
}

// The exact area average, pixel by pixel over the whole picture: picture
// pixel (x, y) covers [x W, (x+1) W) x [y H, (y+1) H) and printed pixel
// (X, Y) covers [X w, (X+1) w) x [Y h, (Y+1) h), in units where the
// picture is w x h and the print W x H.
Bytes PlainAreaAverage(const Bytes& grey, int w, int h, int W, int H) {
    auto overlap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
        return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    Bytes out;
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            std::int64_t sum = 0;
            for (int y = 0; y < h; ++y) {
                const std::int64_t down =
                    overlap(std::int64_t{y} * H, std::int64_t{y + 1} * H, std::int64_t{Y} * h, std::int64_t{Y + 1} * h);
                if (down == 0) continue;
                for (int x = 0; x < w; ++x) {
                    const std::int64_t across = overlap(std::int64_t{x} * W, std::int64_t{x + 1} * W,
                                                        std::int64_t{X} * w, std::int64_t{X + 1} * w);
                    sum += grey[static_cast<std::size_t>(y * w + x)] * across * down;
                }
            }
            const std::int64_t area = std::int64_t{w} * h;
            out.push_back(static_cast<std::uint8_t>((sum + area / 2) / area));
        }
    return out;
}

Bytes RandomGrey(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    Bytes grey(static_cast<std::size_t>(width * height));
    for (auto& g : grey) g = static_cast<std::uint8_t>(level(random));
    return grey;
}

// Smooth shades with grain, where diffused errors travel far.
Bytes ShadedGrey(int width, int height) {
    std::mt19937 random(77);
    std::uniform_int_distribution<int> grain(-20, 20);
    Bytes grey;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.push_back(
                static_cast<std::uint8_t>(std::clamp((x * 255) / std::max(1, width - 1) + grain(random), 0, 255)));
    return grey;
}

// ---- threshold and ordered: dots written out by hand ---------------------

struct ExactDitherCase {
    std::string name;
    PictureOptions options;
    int width;
    int height;
    Bytes grey;
    Bytes expected;
};

class ExactDither : public ::testing::TestWithParam<ExactDitherCase> {};

// Rows handed over one at a time, as a decoder would, through the loader.
std::unique_ptr<std::uint8_t[]> LoadGrey(const Bytes& grey, int width, int height, const PictureOptions& options,
                                         int maxWidth, const std::vector<int>& order = {}) {
    std::vector<int> rows = order;
    if (rows.empty())
        for (int y = 0; y < height; ++y) rows.push_back(y);
    int w = maxWidth;
    int h = 9999999;
    auto decode = [&](int limitWidth, int limitHeight, RowSink& sink) {
        const PictureSize kept{std::min(width, limitWidth), std::min(height, limitHeight)};
        if (!sink.Start({width, height}, kept)) return false;
        for (const int y : rows)
            if (y < kept.height) sink.GreyRow(y, grey.data() + static_cast<std::size_t>(y * width), kept.width);
        return true;
    };
    auto dots = LoadPicture(decode, options, &w, &h);
    return dots;
}

TEST_P(ExactDither, GivesTheDotsWorkedOutByHand) {
    const auto& c = GetParam();
    Bytes buffer = c.grey;
    if (c.options.dither == Dither::kThreshold)
        DitherThreshold(c.width, buffer.data(), c.height, c.options.level);
    else
        DitherOrdered(c.width, buffer.data(), c.height);
    EXPECT_EQ(buffer, c.expected);

    // The same through the loader, rows arriving bottom first.
    std::vector<int> bottomUp;
    for (int y = c.height - 1; y >= 0; --y) bottomUp.push_back(y);
    const auto loaded = LoadGrey(c.grey, c.width, c.height, c.options, 576, bottomUp);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Bytes(loaded.get(), loaded.get() + c.grey.size()), c.expected);
}

constexpr PictureOptions Threshold(int level) { return {false, Dither::kThreshold, level}; }
constexpr PictureOptions kOrdered{false, Dither::kOrdered, 128};

// Row r of the Bayer matrix as thresholds 4 B + 2:
//   r0: 2 130 34 162 10 138 42 170    r1: 194 66 226 98 202 74 234 106
Bytes Repeat(const Bytes& row, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), row.begin(), row.end());
    return out;
}

const ExactDitherCase kExactDither[] = {
    {"ThresholdAtTheDefaultLevel", Threshold(128), 4, 1, {0, 127, 128, 255}, {0, 0, 255, 255}},
    {"ThresholdAtLevel100",
     Threshold(100),
     4,
     2,
     {0, 127, 128, 255, 99, 100, 101, 200},
     {0, 255, 255, 255, 0, 255, 255, 255}},
    {"ThresholdAtLevel255", Threshold(255), 3, 1, {254, 255, 0}, {0, 255, 0}},
    {"ThresholdAtLevel1", Threshold(1), 3, 1, {0, 1, 2}, {0, 255, 255}},
    // Mid grey: half the dots, in the matrix's checkerboard.
    {"OrderedMidGrey",
     kOrdered,
     8,
     2,
     Bytes(16, 128),
     {255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255}},
    // Levels against row 0's thresholds: black only below each.
    {"OrderedAgainstRowZero", kOrdered, 8, 1, {1, 130, 33, 161, 10, 138, 42, 169}, {0, 255, 0, 0, 255, 255, 255, 0}},
    // Columns 8-11 and rows 8-9 take the matrix again from its start.
    {"OrderedRepeatsEveryEightPixels", kOrdered, 12, 10,
     [] {
         Bytes grey;
         for (int y = 0; y < 10; ++y)
             for (int x = 0; x < 12; ++x) grey.push_back(y % 8 == 1 ? 100 : 150);
         return grey;
     }(),
     [] {
         // 150 against r0 (2 130 34 162 10 138 42 170): black at 162 and 170.
         // 100 against r1 (194 66 226 98 202 74 234 106): black at 194 226 202 234 106.
         // Other rows at 150 (r2-r7) worked out from the matrix below.
         const int bayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
         Bytes dots;
         for (int y = 0; y < 10; ++y)
             for (int x = 0; x < 12; ++x) {
                 const int grey = y % 8 == 1 ? 100 : 150;
                 dots.push_back(grey < 4 * bayer[y % 8][x % 8] + 2 ? 0 : 255);
             }
         return dots;
     }()},
    {"OrderedBlackAndWhiteStayAsTheyAre", kOrdered, 8, 2, Repeat({0, 255, 1, 254}, 4), Repeat({0, 255, 0, 255}, 4)},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExactDither, ::testing::ValuesIn(kExactDither), CaseName());

TEST(ExactDither, HandWorkedRowsOfTheRepeatingCase) {
    // Two rows of the repeating case spelled out, so the matrix used above is
    // itself checked: row 0 at 150 and row 1 at 100, columns 0-11.
    const Bytes dots = kExactDither[6].expected;
    EXPECT_EQ(Bytes(dots.begin(), dots.begin() + 12), (Bytes{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0}));
    EXPECT_EQ(Bytes(dots.begin() + 12, dots.begin() + 24), (Bytes{0, 255, 0, 255, 0, 255, 0, 0, 0, 255, 0, 255}));
    EXPECT_EQ(Bytes(dots.begin() + 96, dots.begin() + 108), Bytes(dots.begin(), dots.begin() + 12));  // row 8 = row 0
}

// ---- diffusion against the plain implementation --------------------------

struct DiffusionCase {
    std::string name;
    int width;
    int height;
    Bytes grey;
};

std::vector<DiffusionCase> DiffusionCases() {
    return {
        {"OnePixel", 1, 1, {129}},
        {"OneColumn", 1, 9, RandomGrey(1, 9, 1)},
        {"OneRow", 17, 1, RandomGrey(17, 1, 2)},
        {"TwoColumns", 2, 11, RandomGrey(2, 11, 3)},
        {"Noise", 37, 29, RandomGrey(37, 29, 4)},
        {"Shades", 64, 40, ShadedGrey(64, 40)},
        {"Extremes", 9, 7, Repeat({0, 255, 128, 129, 127, 1, 254}, 9)},
    };
}

class Diffusion : public ::testing::TestWithParam<DiffusionCase> {};

TEST_P(Diffusion, FloydSteinbergMatchesThePlainWalk) {
    const auto& c = GetParam();
    Bytes buffer = c.grey;
    DitherFloydSteinberg(c.width, buffer.data(), c.height);
    EXPECT_EQ(buffer, PlainFloyd(c.grey, c.width, c.height));
}

TEST_P(Diffusion, AtkinsonMatchesThePlainWalk) {
    const auto& c = GetParam();
    Bytes buffer = c.grey;
    DitherAtkinson(c.width, buffer.data(), c.height);
    EXPECT_EQ(buffer, PlainAtkinson(c.grey, c.width, c.height));
}

// The loader dithers rows as soon as the rows that take their error are
// there; in whatever order they come the dots are the plain walk's.
TEST_P(Diffusion, LoaderMatchesThePlainWalkWhateverTheRowOrder) {
    const auto& c = GetParam();
    std::vector<int> topDown;
    for (int y = 0; y < c.height; ++y) topDown.push_back(y);
    std::vector<int> bottomUp(topDown.rbegin(), topDown.rend());
    std::vector<int> interlaced;  // rows 0, 8, 16.., 4, 12.., 2, 6.., 1, 3..
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < c.height; y += step) interlaced.push_back(y);
    for (const auto& [dither, plain] : {std::pair{Dither::kFloydSteinberg, PlainFloyd(c.grey, c.width, c.height)},
                                        std::pair{Dither::kAtkinson, PlainAtkinson(c.grey, c.width, c.height)}}) {
        for (const auto& order : {topDown, bottomUp, interlaced}) {
            const auto dots = LoadGrey(c.grey, c.width, c.height, {false, dither, 128}, 576, order);
            ASSERT_NE(dots, nullptr);
            EXPECT_EQ(Bytes(dots.get(), dots.get() + c.grey.size()), plain)
                << (dither == Dither::kAtkinson ? "Atkinson" : "Floyd-Steinberg") << ", first row " << order[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Diffusion, ::testing::ValuesIn(DiffusionCases()), CaseName());

TEST(Diffusion, AtkinsonSpreadsOnlySixEighthsOfTheError) {
    // 3 x 3 of 200 worked by hand: (0,0) -> 255, error -55, share -6 to
    // (1,0) (2,0) (0,1) (1,1) (0,2); (1,0) 194 -> 255, share -7 to (2,0)
    // (0,1) (1,1) (2,1) (1,2)... every pixel stays above 128 and prints white,
    // where Floyd-Steinberg, passing on all of the error, prints dots.
    Bytes grey(9, 200);
    DitherAtkinson(3, grey.data(), 3);
    EXPECT_EQ(grey, Bytes(9, 255));
    EXPECT_EQ(PlainAtkinson(Bytes(9, 200), 3, 3), Bytes(9, 255));
    EXPECT_NE(PlainFloyd(Bytes(9, 200), 3, 3), Bytes(9, 255));
}

// ---- fitting to the paper -------------------------------------------------

TEST(FittedSize, ScalesDownKeepingTheAspectRatioAndNeverUp) {
    struct Case {
        PictureSize source;
        int width;
        PictureSize expected;
    };
    const Case cases[] = {
        {{1200, 900}, 576, {576, 432}}, {{4000, 3000}, 576, {576, 432}}, {{1152, 48}, 576, {576, 24}},
        {{577, 1}, 576, {576, 1}},      {{10000, 5}, 576, {576, 1}},     {{1000, 7}, 576, {576, 4}},
        {{1000, 9}, 576, {576, 5}},     {{576, 100}, 576, {576, 100}},   {{200, 3000}, 576, {200, 3000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FittedSize(c.source, c.width), c.expected) << c.source.width << " x " << c.source.height;
    }
}

// Keeps what it is handed, grey, by row.
class GreyRecorder final : public RowSink {
public:
    bool Start(PictureSize, PictureSize kept) override {
        size = kept;
        grey.assign(static_cast<std::size_t>(kept.width * kept.height), 0);
        handed.assign(static_cast<std::size_t>(kept.height), 0);
        return true;
    }
    void Row(int, const std::uint8_t*) override { ++colourRows; }
    void GreyRow(int y, const std::uint8_t* row, int width) override {
        ASSERT_EQ(width, size.width);
        std::copy(row, row + width, grey.begin() + static_cast<std::ptrdiff_t>(y) * width);
        ++handed[static_cast<std::size_t>(y)];
    }

    PictureSize size;
    Bytes grey;
    std::vector<int> handed;
    int colourRows = 0;
};

struct FitCase {
    std::string name;
    int width;
    int height;
    int paper;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, EveryDotIsTheAreaAverageOfThePictureUnderIt) {
    const auto& c = GetParam();
    const Bytes grey = RandomGrey(c.width, c.height, static_cast<unsigned>(c.width * 31 + c.height));
    const PictureSize fitted = FittedSize({c.width, c.height}, c.paper);
    const Bytes expected = PlainAreaAverage(grey, c.width, c.height, fitted.width, fitted.height);

    std::vector<int> topDown;
    for (int y = 0; y < c.height; ++y) topDown.push_back(y);
    std::vector<int> bottomUp(topDown.rbegin(), topDown.rend());
    std::vector<int> interlaced;
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = start; y < c.height; y += step) interlaced.push_back(y);
    for (const auto& order : {topDown, bottomUp, interlaced}) {
        GreyRecorder recorder;
        FitToWidthSink fit(recorder, c.paper, 9999999);
        ASSERT_TRUE(fit.Start({c.width, c.height}, {c.width, c.height}));
        for (const int y : order) fit.GreyRow(y, grey.data() + static_cast<std::size_t>(y * c.width), c.width);
        ASSERT_TRUE(fit.Finish());
        EXPECT_EQ(recorder.size, fitted);
        EXPECT_EQ(recorder.grey, expected) << "first row " << order[0];
        // Every printed row once, and the decode's colour path not used.
        EXPECT_EQ(recorder.handed, std::vector<int>(static_cast<std::size_t>(fitted.height), 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Fit,
                         ::testing::Values(FitCase{"Half", 24, 10, 12}, FitCase{"Thirteenths", 13, 5, 4},
                                           FitCase{"OneColumnTooWide", 17, 6, 16},
                                           FitCase{"TallAndNarrowed", 11, 40, 7},
                                           FitCase{"HeightRoundsToOne", 50, 1, 9}, FitCase{"OddRatio", 1000, 7, 576}),
                         CaseName());

TEST(Fit, ColourRowsAreAveragedAsTheirGrey) {
    // Two colours side by side, scaled to one pixel: the average of their greys.
    const Bytes rgb = {255, 0, 0, 0, 0, 255};  // grey 75 and 27
    GreyRecorder recorder;
    FitToWidthSink fit(recorder, 1, 9999999);
    ASSERT_TRUE(fit.Start({2, 1}, {2, 1}));
    fit.Row(0, rgb.data());
    ASSERT_TRUE(fit.Finish());
    EXPECT_EQ(recorder.grey, (Bytes{51}));
}

TEST(Fit, NarrowPictureGoesThroughUnchanged) {
    GreyRecorder recorder;
    FitToWidthSink fit(recorder, 8, 2);  // cut to two rows
    ASSERT_TRUE(fit.Start({3, 3}, {3, 3}));
    const Bytes rows[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    for (int y = 0; y < 3; ++y) fit.GreyRow(y, rows[y].data(), 3);
    ASSERT_TRUE(fit.Finish());
    EXPECT_EQ(recorder.size, (PictureSize{3, 2}));
    EXPECT_EQ(recorder.grey, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(Fit, RowsADecoderLeftOutCountAsWhite) {
    GreyRecorder recorder;
    FitToWidthSink fit(recorder, 1, 9999999);
    ASSERT_TRUE(fit.Start({2, 2}, {2, 2}));
    const Bytes black = {0, 0};
    fit.GreyRow(0, black.data(), 2);
    fit.GreyRow(0, black.data(), 2);  // a row counts once
    ASSERT_TRUE(fit.Finish());
    EXPECT_EQ(recorder.grey, (Bytes{128}));  // (0 + 0 + 255 + 255) / 4, halves up
}

TEST(Fit, LoaderScalesThenDithers) {
    // 1152 x 48 to 576 x 24, left half black: the threshold dots show the
    // halves at the scaled edge.
    Bytes grey;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 1152; ++x) grey.push_back(x < 576 ? 0 : 255);
    int width = 576;
    int height = 9999999;
    const auto dots = LoadPicture(
        [&](int w, int h, RowSink& sink) {
            EXPECT_GE(w, 1152);  // the whole picture is asked for
            EXPECT_GE(h, 48);
            if (!sink.Start({1152, 48}, {1152, 48})) return false;
            for (int y = 0; y < 48; ++y) sink.GreyRow(y, grey.data() + static_cast<std::size_t>(y) * 1152, 1152);
            return true;
        },
        {true, Dither::kThreshold, 128}, &width, &height);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(width, 576);
    EXPECT_EQ(height, 24);
    Bytes expected;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 576; ++x) expected.push_back(x < 288 ? 0 : 255);
    EXPECT_EQ(Bytes(dots.get(), dots.get() + 576 * 24), expected);
}

// ---- pixels from memory ---------------------------------------------------

TEST(RasterPixels, RgbaIsLaidOverWhiteAsAPictureFileIs) {
    // The same RGBA pixels as a PNG file and as a raster, rows 3 bytes apart
    // beyond the pixels, print the same dots.
    constexpr int kWidth = 23;
    constexpr int kHeight = 9;
    std::vector<Bytes> rows;
    Bytes raster;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < kHeight; ++y) {
        Bytes row;
        for (int x = 0; x < kWidth * 4; ++x) row.push_back(static_cast<std::uint8_t>(byte(random)));
        row[3] = 0;    // fully transparent
        row[7] = 255;  // opaque
        rows.push_back(row);
        raster.insert(raster.end(), row.begin(), row.end());
        raster.insert(raster.end(), {1, 2, 3});
    }
    const Bytes png = testing::EncodePngRows(kWidth, kHeight, {PNG_COLOR_TYPE_RGBA, 8, false, {}}, rows);
    for (const Dither dither : {Dither::kFloydSteinberg, Dither::kThreshold}) {
        const PictureOptions options{false, dither, 128};
        int fileWidth = 576;
        int fileHeight = 9999999;
        const auto fromFile = LoadPicture(
            [&](int w, int h, RowSink& sink) { return DefaultPictureDecoder{}.DecodeMemory(png, w, h, sink); }, options,
            &fileWidth, &fileHeight);
        int rasterWidth = 576;
        int rasterHeight = 9999999;
        const RasterPixels pixels{raster.data(), kWidth, kHeight, kWidth * 4 + 3, RasterFormat::kRgba32};
        const auto fromRaster =
            LoadPicture([&](int w, int h, RowSink& sink) { return DeliverRaster(pixels, w, h, sink); }, options,
                        &rasterWidth, &rasterHeight);
        ASSERT_TRUE(fromFile && fromRaster);
        EXPECT_EQ(rasterWidth, kWidth);
        EXPECT_EQ(rasterHeight, kHeight);
        EXPECT_EQ(Bytes(fromFile.get(), fromFile.get() + kWidth * kHeight),
                  Bytes(fromRaster.get(), fromRaster.get() + kWidth * kHeight));
    }
}

TEST(RasterPixels, GreyIsCroppedToTheLimitsKeepingTheStride) {
    // 5 x 3 grey, stride 7; limits 3 x 2 keep the top-left part.
    const Bytes raster = {10, 20, 30, 40, 50, 0, 0, 11, 21, 31, 41, 51, 0, 0, 12, 22, 32, 42, 52};
    GreyRecorder recorder;
    ASSERT_TRUE(DeliverRaster({raster.data(), 5, 3, 7, RasterFormat::kGrey8}, 3, 2, recorder));
    EXPECT_EQ(recorder.size, (PictureSize{3, 2}));
    EXPECT_EQ(recorder.grey, (Bytes{10, 20, 30, 11, 21, 31}));
}

TEST(RasterPixels, DescriptionsThatCannotBeReadAreRefused) {
    const Bytes pixels(64, 0);
    const std::uint8_t* p = pixels.data();
    struct Case {
        const char* what;
        RasterPixels raster;
    };
    const Case cases[] = {
        {"null pixels", {nullptr, 4, 4, 4, RasterFormat::kGrey8}},
        {"no width", {p, 0, 4, 4, RasterFormat::kGrey8}},
        {"negative height", {p, 4, -1, 4, RasterFormat::kGrey8}},
        {"stride shorter than a grey row", {p, 4, 4, 3, RasterFormat::kGrey8}},
        {"stride shorter than an RGBA row", {p, 4, 4, 15, RasterFormat::kRgba32}},
        {"negative stride", {p, 4, 4, -4, RasterFormat::kGrey8}},
        {"wider than a picture may be", {p, 65536, 1, 65536, RasterFormat::kGrey8}},
        {"rows past the end of memory", {p, 4, 65535, PTRDIFF_MAX / 1000, RasterFormat::kGrey8}},
        {"unknown format", {p, 4, 4, 16, static_cast<RasterFormat>(7)}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(IsValidRaster(c.raster)) << c.what;
        GreyRecorder recorder;
        EXPECT_FALSE(DeliverRaster(c.raster, 576, 9999999, recorder)) << c.what;
        EXPECT_EQ(recorder.size, PictureSize{}) << c.what;  // the sink never started
    }
    EXPECT_TRUE(IsValidRaster({p, 4, 4, 16, RasterFormat::kRgba32}));
    EXPECT_TRUE(IsValidRaster({p, 4, 4, 4, RasterFormat::kGrey8}));
}

// ---- memory ---------------------------------------------------------------

TEST(FitMemory, LargeJpegFromMemoryHoldsNoMoreThanThreeTimesThePrint) {
    // 4000 x 3000 fitted to 576 x 432: the print's own bytes are 249 kB; the
    // picture decoded whole would be 36 MB. Counted: what the loader, the
    // scaling and the reader take through new (libjpeg's own working memory
    // comes from malloc; the fit benchmark measures the whole process).
    constexpr int kWidth = 4000;
    constexpr int kHeight = 3000;
    Bytes rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            auto* p = &rgb[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3];
            p[0] = static_cast<std::uint8_t>(x * 255 / kWidth);
            p[1] = static_cast<std::uint8_t>(y * 255 / kHeight);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        }
    const Bytes jpeg =
        testing::EncodeJpeg(kWidth, kHeight, rgb, {.components = 3, .progressive = false, .quality = 85});
    rgb = Bytes();
    const DefaultPictureDecoder decoder;
    int width = 576;
    int height = 9999999;
    std::size_t peak = 0;
    {
        const AllocationBudget budget(3 * 576 * 432);
        const auto dots =
            LoadPicture([&](int w, int h, RowSink& sink) { return decoder.DecodeMemory(jpeg, w, h, sink); },
                        {true, Dither::kFloydSteinberg, 128}, &width, &height);
        peak = budget.Peak();
        ASSERT_NE(dots, nullptr);
    }
    EXPECT_EQ(width, 576);
    EXPECT_EQ(height, 432);
    EXPECT_LT(peak, std::size_t{3} * 576 * 432);
    RecordProperty("peak_bytes", std::to_string(peak));
}

}  // namespace
}  // namespace morvane::picture
