/*
 * Checks BasePrinter's run-length coder and its image path against exact bytes. Compress drives
 * the encoder, and Expand is a separate decoder for the same code: a byte below 0xC0 stands for
 * itself, and a byte from 0xC0 up carries a repeat count for the byte after it. The PrintImage
 * tests build a grey-level buffer and call a printer made by the PrinterTest fixture. They then
 * compare the bytes written to the line with the expected headers, compressed bands and margin
 * commands, taking the packed bits from PackedRows. Parameterised suites cover coder examples,
 * alignment margins per model and rejected arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "transport/result_codes.h"
#include "support/printer_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using printer::BasePrinter;

// These grey levels sit on either side of the dot threshold: PrintImage prints a dot for any value
// below 128, so 0 packs to a set bit and 255 to a clear one.
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;

// In every expected stream kLineSpacing opens the image and kMarginZero closes it; left-aligned
// bands also carry kMarginZero in front of them.
const Bytes kLineSpacing{0x1B, 0x33, 0x01};
const Bytes kMarginZero{0x1D, 0x4C, 0x00, 0x00};

// The buffer is sized for the worst case, where each byte needs a count byte in front (2n), plus
// one so it is not empty for an empty source; it is then trimmed to the length the coder returns.
Bytes Compress(const Bytes& source) {
    Bytes out(2 * source.size() + 1);
    out.resize(
        static_cast<std::size_t>(BasePrinter::CompressRle(source.data(), out.data(), static_cast<int>(source.size()))));
    return out;
}

// Decodes `count` bytes of the run-length code starting at `pos`; false
// when the data ends first.
bool Expand(const Bytes& code, std::size_t& pos, std::size_t count, Bytes& out) {
    // A run may add more bytes than are still wanted; the loop then ends and the size check
    // returns false, so a run that straddles the end of a band is caught.
    while (out.size() < count) {
        if (pos >= code.size()) return false;
        const std::uint8_t b = code[pos++];
        // A byte from 0xC0 up holds a count of b − 0xC0 (0 to 63) for the next byte, so 0xC3 0x02
        // gives three 0x02.
        if (b < 0xC0) {
            out.push_back(b);
            continue;
        }
        // A count byte at the very end has no value byte after it, so the decode fails.
        if (pos >= code.size()) return false;
        out.insert(out.end(), b - 0xC0u, code[pos++]);
    }
    return out.size() == count;
}

// The packed raster as the printer reads it, worked out bit by bit.
Bytes PackedRows(const Bytes& pixels, int width, int firstRow, int rows) {
    // Rows are padded to whole bytes: width 10 gives 2 bytes per row, and bits 2 to 7 of the
    // second byte stay clear.
    const int bpr = (width + 7) / 8;
    Bytes packed(static_cast<std::size_t>(bpr * rows), 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[static_cast<std::size_t>((firstRow + y) * width + x)] < 128)
                packed[static_cast<std::size_t>(y * bpr + x / 8)] |= static_cast<std::uint8_t>(1u << (x % 8));
    return packed;
}

// This is one coder example: name labels the generated test, and code is the exact output expected
// for source.
struct RleCase {
    const char* name;
    Bytes source;
    Bytes code;
};

// 24 rows of 48 zero bytes make 1152 bytes. That is 18 full runs of 63, each written 0xFF 0x00,
// plus a last run of 18, written 0xC0 + 18 = 0xD2.
Bytes ZeroBandCode() {
    Bytes code;
    for (int i = 0; i < 18; ++i) code.insert(code.end(), {0xFF, 0x00});
    code.insert(code.end(), {0xD2, 0x00});
    return code;
}

class CompressRleCases : public ::testing::TestWithParam<RleCase> {};

TEST_P(CompressRleCases, WritesTheExpectedCode) { EXPECT_EQ(Compress(GetParam().source), GetParam().code); }

// A byte from 0xC0 up is escaped even when it stands alone, so 0xC0 becomes 0xC1 0xC0 while 0xBF
// stays bare. Runs stop at 63, so 64 bytes of 0xAA end with a bare 0xAA but 64 of 0xF0 end with
// 0xC1 0xF0, and 100 zeros split into 63 + 37 (0xE5).
INSTANTIATE_TEST_SUITE_P(
    Examples, CompressRleCases,
    ::testing::Values(RleCase{"Empty", {}, {}}, RleCase{"CountLikeByteAlone", {0xC5}, {0xC1, 0xC5}},
                      RleCase{"C0IsACountByte", {0xC0}, {0xC1, 0xC0}}, RleCase{"BFIsData", {0xBF}, {0xBF}},
                      RleCase{"PairOfCountLikeBytes", {0xC5, 0xC5}, {0xC2, 0xC5}},
                      RleCase{"DifferentBytes", {0x00, 0x01}, {0x00, 0x01}},
                      RleCase{"Mixed", {0x01, 0x02, 0x02, 0x02, 0xFE}, {0x01, 0xC3, 0x02, 0xC1, 0xFE}},
                      RleCase{"RunOf63", Repeat(0xAA, 63), {0xFF, 0xAA}},
                      RleCase{"RunOf64LeavesALoneByte", Repeat(0xAA, 64), {0xFF, 0xAA, 0xAA}},
                      RleCase{"RunOf65", Repeat(0xAA, 65), {0xFF, 0xAA, 0xC2, 0xAA}},
                      RleCase{"LoneCountLikeByteAfterARun", Repeat(0xF0, 64), {0xFF, 0xF0, 0xC1, 0xF0}},
                      RleCase{"HundredZeros", Repeat(0x00, 100), {0xFF, 0x00, 0xE5, 0x00}},
                      RleCase{"WhiteBandOf24RowsOf48Bytes", Repeat(0x00, 24 * 48), ZeroBandCode()}),
    CaseName());

// A fixed seed makes any failure repeat. Each trial checks that the code is at most twice the
// input and that the decoder uses all of it to get the input back.
TEST(CompressRle, RoundTripsAndStaysWithinTwiceTheInput) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes source(static_cast<std::size_t>(random() % 600));
        // Few distinct values make runs; values from C0 up need escaping.
        const unsigned spread = trial % 2 == 0 ? 3 : 256;
        // With spread 3 the values are 0xBE, 0xBF and 0xC0, which straddle the escape boundary;
        // with 256 the sum wraps in the uint8_t cast and covers every byte value.
        for (auto& b : source) b = static_cast<std::uint8_t>(0xBE + random() % spread);
        const Bytes code = Compress(source);
        ASSERT_LE(code.size(), 2 * source.size());
        std::size_t pos = 0;
        Bytes decoded;
        ASSERT_TRUE(Expand(code, pos, source.size(), decoded));
        // Every code byte must be consumed, so stray output after the last run fails here.
        EXPECT_EQ(pos, code.size());
        EXPECT_EQ(decoded, source) << "trial " << trial;
    }
}

// The margin and rejection suites derive from this fixture so they share PrinterTest's Make and
// line.
class PrintImageTest : public PrinterTest {
protected:
};

// Width 10 with two rows: row 0 has dots at x 0, 2 and 9, giving 0x05 0x02, and row 1 has one at x
// 8, giving 0x00 0x01. The header carries 2 bytes per row and 2 rows. These four bytes are below
// 0xC0 and no two neighbours match, so the coder passes them through unchanged.
TEST_F(PrintImageTest, PacksBelow128AsDotsLeftmostPixelInBitZero) {
    auto printer = Make(MORVANE_MODEL_HX41);
    Bytes pixels(10 * 2, kWhite);
    pixels[0] = 127;  // dot
    pixels[1] = 128;  // no dot
    pixels[2] = kBlack;
    pixels[9] = kBlack;
    pixels[10 + 8] = kBlack;
    ASSERT_EQ(printer->PrintImage(pixels.data(), 10, 2, 0), kOk);
    EXPECT_EQ(line.written(), Concat({kLineSpacing,
                                      kMarginZero,
                                      {0x1B, 0x2A, 0x12, 0x02, 0x02, 0x00},
                                      {0x05, 0x02, 0x00, 0x01},
                                      {0x0A},
                                      kMarginZero}));
    // The caller's buffer now holds the packed rows.
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{0x05, 0x02, 0x00, 0x01}));
}

// 50 rows go out in bands of at most 24 rows: 24, 24 and the remaining 2. A width of 384 pixels
// gives 48 (0x30) bytes per row.
TEST_F(PrintImageTest, SendsA384x50PictureInBandsOf24_24And2Rows) {
    auto printer = Make(MORVANE_MODEL_HX41);
    constexpr int kWidth = 384;
    constexpr int kHeight = 50;
    Bytes pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // A solid stripe on every fifth row mixed with a diagonal texture gives the bands both
            // long runs and short changes.
            const bool dot = (y % 5 == 0 && x < 100) || (x * 7 + y * 3) % 11 < 4;
            pixels[static_cast<std::size_t>(y * kWidth + x)] = dot ? kBlack : kWhite;
        }
    // PrintImage overwrites the buffer with packed rows, so the expected bits come from a copy
    // taken before the call.
    const Bytes original = pixels;
    ASSERT_EQ(printer->PrintImage(pixels.data(), kWidth, kHeight, 0), kOk);

    const Bytes& sent = line.written();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), kLineSpacing);
    // Only the first band has the line-spacing command in front; every band then repeats the
    // margin command, the header, its code and 0x0A.
    std::size_t pos = 3;
    int firstRow = 0;
    for (const int rows : {24, 24, 2}) {
        SCOPED_TRACE(firstRow);
        const Bytes head = Concat({kMarginZero, {0x1B, 0x2A, 0x12, 0x30, static_cast<std::uint8_t>(rows), 0x00}});
        ASSERT_GE(sent.size(), pos + head.size());
        EXPECT_EQ(Bytes(sent.begin() + static_cast<long>(pos), sent.begin() + static_cast<long>(pos + head.size())),
                  head);
        pos += head.size();
        Bytes band;
        // Each band must decode to exactly 48 × rows bytes, and Expand moves pos past the band's
        // code.
        ASSERT_TRUE(Expand(sent, pos, static_cast<std::size_t>(48 * rows), band));
        EXPECT_EQ(band, PackedRows(original, kWidth, firstRow, rows));
        ASSERT_LT(pos, sent.size());
        EXPECT_EQ(sent[pos++], 0x0A);
        firstRow += rows;
    }
    EXPECT_EQ(Bytes(sent.begin() + static_cast<long>(pos), sent.end()), kMarginZero);
}

// 48 rows split into exactly two full bands. An all-white 8-pixel row packs to one zero byte, so
// each band is 24 zero bytes, written 0xD8 0x00 (0xC0 + 24).
TEST_F(PrintImageTest, HeightOf48HasNoShortBand) {
    auto printer = Make(MORVANE_MODEL_HX41);
    Bytes pixels(8 * 48, kWhite);
    ASSERT_EQ(printer->PrintImage(pixels.data(), 8, 48, 0), kOk);
    const Bytes band = Concat({kMarginZero, {0x1B, 0x2A, 0x12, 0x01, 0x18, 0x00}, {0xD8, 0x00}, {0x0A}});
    EXPECT_EQ(line.written(), Concat({kLineSpacing, band, band, kMarginZero}));
}

// model picks the printer, alignment is passed to PrintImage, and marginCommand is the command
// expected before the single band.
struct MarginCase {
    const char* name;
    int model;
    int width;
    int alignment;
    Bytes marginCommand;
};

class PrintImageMargins : public PrintImageTest, public ::testing::WithParamInterface<MarginCase> {};

// One white row packs to bpr zero bytes, which code as 0xC0 + bpr then 0x00. This holds while bpr
// is 63 or less, which is true for widths 100 (13 bytes) and 400 (50 bytes).
TEST_P(PrintImageMargins, PlacesTheRowsByTheAlignment) {
    const auto& c = GetParam();
    auto printer = Make(c.model);
    Bytes pixels(static_cast<std::size_t>(c.width), kWhite);
    ASSERT_EQ(printer->PrintImage(pixels.data(), c.width, 1, c.alignment), kOk);
    const auto bpr = static_cast<std::uint8_t>((c.width + 7) / 8);
    EXPECT_EQ(line.written(), Concat({kLineSpacing,
                                      c.marginCommand,
                                      {0x1B, 0x2A, 0x12, bpr, 0x01, 0x00},
                                      {static_cast<std::uint8_t>(0xC0 + bpr), 0x00},
                                      {0x0A},
                                      kMarginZero}));
}

// The margin is a two-byte value, low byte first. Width 100 gives 13 bytes, or 104 dots; on HX41
// right gives 0x0118 = 280 and centre 0x008C = 140, half of 280. Alignments other than 0, 1 and 2,
// and rows of 400 dots, get a zero margin.
INSTANTIATE_TEST_SUITE_P(
    Alignments, PrintImageMargins,
    ::testing::Values(MarginCase{"Left", MORVANE_MODEL_HX41, 100, 0, {0x1D, 0x4C, 0x00, 0x00}},
                      MarginCase{"Centre", MORVANE_MODEL_HX41, 100, 1, {0x1D, 0x4C, 0x8C, 0x00}},
                      MarginCase{"Right", MORVANE_MODEL_HX41, 100, 2, {0x1D, 0x4C, 0x18, 0x01}},
                      MarginCase{"UnknownThree", MORVANE_MODEL_HX41, 100, 3, {0x1D, 0x4C, 0x00, 0x00}},
                      MarginCase{"UnknownNegative", MORVANE_MODEL_HX41, 100, -1, {0x1D, 0x4C, 0x00, 0x00}},
                      MarginCase{"CentreHighByte", MORVANE_MODEL_HX44, 100, 1, {0x1D, 0x4C, 0x6C, 0x01}},
                      MarginCase{"CentreWidePaper", MORVANE_MODEL_ZL12, 100, 1, {0x1D, 0x4C, 0xEC, 0x00}},
                      MarginCase{"RightWidePaper", MORVANE_MODEL_ZL12, 100, 2, {0x1D, 0x4C, 0xD8, 0x01}},
                      MarginCase{"WiderThanPaperRight", MORVANE_MODEL_HX41, 400, 2, {0x1D, 0x4C, 0x00, 0x00}},
                      MarginCase{"WiderThanPaperCentre", MORVANE_MODEL_HX41, 400, 1, {0x1D, 0x4C, 0x00, 0x00}}),
    CaseName());

struct BadImageCase {
    const char* name;
    bool nullBuffer;
    int width;
    int height;
};

class PrintImageRejects : public PrintImageTest, public ::testing::WithParamInterface<BadImageCase> {};

// A bad argument returns kInvalidArgument before anything is written, not even the line-spacing
// command.
TEST_P(PrintImageRejects, ArgumentsTheRasterCannotCarry) {
    const auto& c = GetParam();
    auto printer = Make(MORVANE_MODEL_HX41);
    // 4096 bytes cover width × height for every non-null case listed.
    Bytes pixels(4096, kBlack);
    EXPECT_EQ(printer->PrintImage(c.nullBuffer ? nullptr : pixels.data(), c.width, c.height, 0), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
}

// 2041 pixels need 256 bytes per row, one more than the one-byte header field holds; 2040 pixels
// is the widest row accepted.
INSTANTIATE_TEST_SUITE_P(Arguments, PrintImageRejects,
                         ::testing::Values(BadImageCase{"NullBuffer", true, 8, 8},
                                           BadImageCase{"ZeroWidth", false, 0, 8},
                                           BadImageCase{"ZeroHeight", false, 8, 0},
                                           BadImageCase{"NegativeWidth", false, -8, 1},
                                           BadImageCase{"NegativeHeight", false, 8, -1},
                                           BadImageCase{"MoreThan255BytesPerRow", false, 2041, 1}),
                         CaseName());

// 2040 black pixels pack to 255 bytes of 0xFF, and the header carries 0xFF as the byte count.
// Centre alignment still gives a zero margin here. Since 255 = 4 × 63 + 3, the code is four full
// runs and then 0xC3 0xFF.
TEST_F(PrintImageTest, WidestRowTheRasterCarries) {
    auto printer = Make(MORVANE_MODEL_HX41);
    Bytes pixels(2040, kBlack);
    ASSERT_EQ(printer->PrintImage(pixels.data(), 2040, 1, 1), kOk);
    Bytes code;
    for (int run = 0; run < 4; ++run) code.insert(code.end(), {0xFF, 0xFF});
    code.insert(code.end(), {0xC3, 0xFF});
    EXPECT_EQ(line.written(),
              Concat({kLineSpacing, kMarginZero, {0x1B, 0x2A, 0x12, 0xFF, 0x01, 0x00}, code, {0x0A}, kMarginZero}));
}

}  // namespace
}  // namespace morvane::test
