/*
 * Checks how each printer model encodes a logo sent with GS *. Grey pixels become dots: 127 prints
 * and 128 does not. The dots are packed row by row, with the leftmost pixel in the high or the low
 * bit, or column by column in eight-row blocks, behind a head that gives the size. A fake line
 * records the written bytes, which are compared with hand-built sequences. Also covered: clearing,
 * size limits, PrintLogo's modes and how failed writes map to result codes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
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

// Picture starts all white, so only pixels set through Dot can become dots.
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;

struct Picture {
    int width;
    int height;
    Bytes pixels;

    // Pixels are one byte each, stored row by row at index y * width + x.
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w * h), kWhite) {}
    Picture& Dot(int x, int y, std::uint8_t value = kBlack) {
        pixels[static_cast<std::size_t>(y * width + x)] = value;
        return *this;
    }
};

class LogoTest : public PrinterTest {
protected:
};

// 10 x 3, no symmetry: (0,0) (9,0) (1,1) (3,2) (8,2) are dots; (5,1) is
// grey 127 (a dot) and (6,1) grey 128 (not a dot).
Picture Pattern() {
    Picture p(10, 3);
    p.Dot(0, 0).Dot(9, 0).Dot(1, 1).Dot(3, 2).Dot(8, 2).Dot(5, 1, 127).Dot(6, 1, 128);
    return p;
}
// Row 0: 80 40 | row 1: 44 00 | row 2: 10 80
const Bytes kPatternMsbLeft{0x1D, 0x2A, 0x02, 0x03, 0x80, 0x40, 0x44, 0x00, 0x10, 0x80};
// Row 0: 01 02 | row 1: 22 00 | row 2: 08 01
const Bytes kPatternLsbLeft{0x1D, 0x2A, 0x02, 0x03, 0x01, 0x02, 0x22, 0x00, 0x08, 0x01};
// 16 columns of one byte each, the top dot in bit 7.
const Bytes kPatternColumns{0x1D, 0x2A, 0x02, 0x01, 0x80, 0x40, 0x00, 0x20, 0x00, 0x40,
                            0x00, 0x00, 0x20, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Row formats pack each row into width / 8 bytes, rounded up, with the leftmost pixel in bit 7 or
// bit 0. The column format gives one byte per column per eight-row block, top row in bit 7, with
// the width padded to a multiple of eight. In the pattern, row 1 has dots at x 1 and 5: 0x40 |
// 0x04 = 0x44 MSB-first, 0x02 | 0x20 = 0x22 LSB-first.
enum class Format { kMsbLeft, kLsbLeft, kColumns };

struct ModelCase {
    const char* name;
    int model;
    Format format;
};

// model is the number passed to Make; the names only label the cases.
const ModelCase kModelCases[] = {
    {"MQ21", 0, Format::kLsbLeft},  {"MQ22", 1, Format::kLsbLeft},  {"MQ23", 2, Format::kMsbLeft},
    {"RQ8", 3, Format::kLsbLeft},   {"HX41", 4, Format::kMsbLeft},  {"HX43", 5, Format::kMsbLeft},
    {"ZL11", 6, Format::kLsbLeft},  {"ZL12", 7, Format::kLsbLeft},  {"ZL13", 8, Format::kLsbLeft},
    {"ZL31", 9, Format::kLsbLeft},  {"ZL71", 10, Format::kColumns}, {"ZL72", 11, Format::kMsbLeft},
    {"HX44", 12, Format::kMsbLeft},
};

class LogoPerModel : public LogoTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(LogoPerModel, DownloadsThePatternInTheModelsFormat) {
    const auto& c = GetParam();
    auto printer = Make(c.model);
    Picture p = Pattern();
    ASSERT_EQ(printer->SetLogo(p.pixels.data(), p.width, p.height), kOk);
    switch (c.format) {
        case Format::kMsbLeft:
            EXPECT_EQ(line.written(), kPatternMsbLeft);
            break;
        case Format::kLsbLeft:
            EXPECT_EQ(line.written(), kPatternLsbLeft);
            break;
        case Format::kColumns:
            EXPECT_EQ(line.written(), kPatternColumns);
            break;
    }
}

TEST_P(LogoPerModel, ClearingSendsTheBlankLogoOfTheFormat) {
    const auto& c = GetParam();
    auto printer = Make(c.model);
    ASSERT_EQ(printer->SetLogo(nullptr, 0, 0), kOk);
    // Clearing sends a 1 x 1 blank logo: one data byte in a row format, or eight zero bytes in the
    // column format, whose width is padded to eight columns.
    const Bytes blank = c.format == Format::kColumns ? Bytes{0x1D, 0x2A, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}
                                                     : Bytes{0x1D, 0x2A, 0x01, 0x01, 0x00};
    EXPECT_EQ(line.written(), blank);
}

INSTANTIATE_TEST_SUITE_P(AllModels, LogoPerModel, ::testing::ValuesIn(kModelCases), CaseName());

struct HeadCase {
    const char* name;
    int model;
    int width;
    int height;
    Bytes head;
    std::size_t dataBytes;
};

class LogoHeads : public LogoTest, public ::testing::WithParamInterface<HeadCase> {};

TEST_P(LogoHeads, HeadAndLengthFollowTheSize) {
    const auto& c = GetParam();
    auto printer = Make(c.model);
    Picture p(c.width, c.height);
    ASSERT_EQ(printer->SetLogo(p.pixels.data(), c.width, c.height), kOk);
    const Bytes& sent = line.written();
    // Checking the total length as well as the prefix also catches a head of the wrong length.
    ASSERT_EQ(sent.size(), c.head.size() + c.dataBytes);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + static_cast<long>(c.head.size())), c.head);
}

// Row heads give the width in bytes, then the height. HX41 uses one byte each: 384 / 8 = 0x30 and
// 100 = 0x64. ZL11 goes to 16-bit little-endian fields from a height of 249, so 384 x 300 becomes
// 30 00 2C 01. Column heads count groups of eight columns and eight-row blocks, so 20 x 10 gives 3
// and 2, with 3 * 8 * 2 = 48 data bytes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LogoHeads,
    ::testing::Values(
        HeadCase{"HX41_384x100", MORVANE_MODEL_HX41, 384, 100, {0x1D, 0x2A, 0x30, 0x64}, 4800},
        HeadCase{"ZL11_384x300", MORVANE_MODEL_ZL11, 384, 300, {0x1D, 0x2A, 0x30, 0x00, 0x2C, 0x01}, 14400},
        HeadCase{"ZL11_248RowsShortHead", MORVANE_MODEL_ZL11, 9, 248, {0x1D, 0x2A, 0x02, 0xF8}, 496},
        HeadCase{"ZL11_249RowsLongHead", MORVANE_MODEL_ZL11, 9, 249, {0x1D, 0x2A, 0x02, 0x00, 0xF9, 0x00}, 498},
        HeadCase{"ZL71_20x10", MORVANE_MODEL_ZL71, 20, 10, {0x1D, 0x2A, 0x03, 0x02}, 48},
        HeadCase{"ZL71_1x1", MORVANE_MODEL_ZL71, 1, 1, {0x1D, 0x2A, 0x01, 0x01}, 8}),
    CaseName());

TEST_F(LogoTest, ColumnFormatIndexesBytesByColumnThenEightRowBlock) {
    auto printer = Make(MORVANE_MODEL_ZL71);
    Picture p(20, 10);
    p.Dot(0, 8).Dot(5, 9).Dot(19, 0).Dot(2, 7);
    ASSERT_EQ(printer->SetLogo(p.pixels.data(), 20, 10), kOk);
    // A byte's index is column * blocks + block, here column * 2 + block. Row 7 is the last row of
    // block 0, so it sits in bit 0.
    Bytes data(48, 0);
    data[0 * 2 + 1] = 0x80;   // column 0, rows 8-15, row 8
    data[5 * 2 + 1] = 0x40;   // column 5, row 9
    data[19 * 2 + 0] = 0x80;  // column 19, row 0
    data[2 * 2 + 0] = 0x01;   // column 2, row 7
    EXPECT_EQ(line.written(), Concat({{0x1D, 0x2A, 0x03, 0x02}, data}));
}

TEST_F(LogoTest, DefineBitImageTakesTheBitOrderFromItsFlag) {
    auto printer = Make(MORVANE_MODEL_ZL71);  // the flag decides, not the model
    Picture p = Pattern();
    // true gives the MSB-left rows and false the LSB-left rows, even on ZL71, whose SetLogo sends
    // columns.
    ASSERT_EQ(printer->DefineBitImage(p.pixels.data(), p.width, p.height, true), kOk);
    ASSERT_EQ(printer->DefineBitImage(p.pixels.data(), p.width, p.height, false), kOk);
    EXPECT_EQ(line.written(), Concat({kPatternMsbLeft, kPatternLsbLeft}));
}

TEST_F(LogoTest, DefineBitImageWithoutBufferSendsTheBlankRowLogo) {
    auto printer = Make(MORVANE_MODEL_ZL71);
    // Without a buffer the 500 x 500 size is not used; the one-byte blank row logo is sent.
    ASSERT_EQ(printer->DefineBitImage(nullptr, 500, 500, true), kOk);
    EXPECT_EQ(line.written(), (Bytes{0x1D, 0x2A, 0x01, 0x01, 0x00}));
}

struct BadSizeCase {
    const char* name;
    int model;
    int width;
    int height;
};

class LogoRejectsSize : public LogoTest, public ::testing::WithParamInterface<BadSizeCase> {};

TEST_P(LogoRejectsSize, WithMinus9AndSendsNothing) {
    const auto& c = GetParam();
    auto printer = Make(c.model);
    Bytes pixels(1, kBlack);  // never read: the size is refused first
    EXPECT_EQ(printer->SetLogo(pixels.data(), c.width, c.height), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
}

// HX41's one-byte width field cannot hold the 256 bytes that 2041 pixels need. ZL11's 16-bit
// height cannot hold 65536. In the column format, 2041 columns or rows both need 256 groups of
// eight, one too many.
INSTANTIATE_TEST_SUITE_P(Sizes, LogoRejectsSize,
                         ::testing::Values(BadSizeCase{"RowsZeroHeight", MORVANE_MODEL_HX41, 8, 0},
                                           BadSizeCase{"RowsNegativeHeight", MORVANE_MODEL_HX41, 8, -1},
                                           BadSizeCase{"RowsZeroWidth", MORVANE_MODEL_ZL11, 0, 8},
                                           BadSizeCase{"RowsNegativeWidth", MORVANE_MODEL_ZL11, -8, 8},
                                           BadSizeCase{"RowsTooWideForTheHead", MORVANE_MODEL_HX41, 2041, 1},
                                           BadSizeCase{"RowsTooHighForTheHead", MORVANE_MODEL_ZL11, 1, 65536},
                                           BadSizeCase{"ColumnsZeroHeight", MORVANE_MODEL_ZL71, 8, 0},
                                           BadSizeCase{"ColumnsNegativeWidth", MORVANE_MODEL_ZL71, -1, 8},
                                           BadSizeCase{"ColumnsTooWideForTheHead", MORVANE_MODEL_ZL71, 2041, 1},
                                           BadSizeCase{"ColumnsTooHighForTheHead", MORVANE_MODEL_ZL71, 1, 2041}),
                         CaseName());

TEST_F(LogoTest, PrintLogoSendsGsSlashForModes0To3) {
    auto printer = Make(MORVANE_MODEL_HX41);
    for (int mode = 0; mode <= 3; ++mode) {
        line.ClearWritten();
        EXPECT_EQ(printer->PrintLogo(mode), kOk);
        EXPECT_EQ(line.written(), (Bytes{0x1D, 0x2F, static_cast<std::uint8_t>(mode)}));
    }
}

TEST_F(LogoTest, PrintLogoRejectsOtherModesWithoutSending) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // -1 and INT_MIN check that negative modes are refused, not cut to a byte; 255 fits a byte but
    // is still refused.
    for (const int mode : {4, 255, -1, INT_MIN}) EXPECT_EQ(printer->PrintLogo(mode), kInvalidArgument) << mode;
    EXPECT_TRUE(line.written().empty());
}

struct WriteFaultCase {
    const char* name;
    int writeResult;
    int expected;
};

class LogoWriteFaults : public LogoTest, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(LogoWriteFaults, ReportTheStreamCodeOrMinus6) {
    const auto& c = GetParam();
    Picture p = Pattern();
    for (const int model : {MORVANE_MODEL_HX41, MORVANE_MODEL_ZL11, MORVANE_MODEL_ZL71}) {
        auto printer = Make(model);
        // Every model gets the same fault, and a download, a clear and a print must all return the
        // same code. A stream code passes through unchanged, and a write that takes zero bytes
        // becomes kTimeout.
        line.set_write_result(c.writeResult);
        EXPECT_EQ(printer->SetLogo(p.pixels.data(), p.width, p.height), c.expected) << model;
        EXPECT_EQ(printer->SetLogo(nullptr, 0, 0), c.expected) << model;
        EXPECT_EQ(printer->PrintLogo(0), c.expected) << model;
        // line is shared across the loop, so it is set back to accepting writes for the next
        // model.
        line.set_write_result(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, LogoWriteFaults,
                         ::testing::Values(WriteFaultCase{"StreamCode", kSystemError, kSystemError},
                                           WriteFaultCase{"NothingAccepted", 0, kTimeout}),
                         CaseName());

}  // namespace
}  // namespace morvane::test
