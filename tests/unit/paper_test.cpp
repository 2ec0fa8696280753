/*
 * Checks paper handling and text metrics through the fake line: the bytes for cutting, feeding,
 * print density, code pages and delimiter lines, and the result codes when a write fails or an
 * argument is refused. A cut is the model's own command or an ESC J feed. Feeds above 255 dots are
 * split into steps. Density and code page map onto a step or onto a position in the model family's
 * table. Character cell queries must write nothing and leave font and rotation as they were.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "transport/result_codes.h"
#include "support/printer_fixture.h"

namespace morvane::test {
namespace {

using printer::BasePrinter;

class Paper : public PrinterTest {
protected:
};

// ---- cutting ---------------------------------------------------------------

TEST_F(Paper, CutIsTheModelsOwnCommandOrAFeedToTheTearOffEdge) {
    // ESC J n feeds n dots; 0x5A is 90 dots.
    const Bytes feed90{0x1B, 0x4A, 0x5A};
    const Bytes escI{0x1B, 0x69};
    const std::pair<int, Bytes> cases[] = {
        {MORVANE_MODEL_MQ21, feed90},
        {MORVANE_MODEL_MQ22, feed90},
        {MORVANE_MODEL_MQ23, feed90},
        {MORVANE_MODEL_RQ8, feed90},
        {MORVANE_MODEL_HX41, feed90},
        {MORVANE_MODEL_HX43, feed90},
        {MORVANE_MODEL_ZL11, {0x1B, 0x4A, 0x72}},  // 114 dots
        {MORVANE_MODEL_ZL12, escI},
        {MORVANE_MODEL_ZL13, escI},
        {MORVANE_MODEL_ZL31, escI},
        {MORVANE_MODEL_ZL71, escI},
        {MORVANE_MODEL_ZL72, {0x1D, 0x56, 0x42, 0xE0}},  // GS V 66 224
        {MORVANE_MODEL_HX44, feed90},
    };
    for (const auto& [model, bytes] : cases) {
        auto printer = Make(model);
        EXPECT_EQ(printer->CutPaper(), kOk) << model;
        EXPECT_EQ(line.written(), bytes) << model;
    }
}

// Both a zero-byte write and a stream error come back as kTimeout here, unlike SetDensity, which
// passes the stream code through.
TEST_F(Paper, CutReportsAFailedWrite) {
    for (int model : {MORVANE_MODEL_HX41, MORVANE_MODEL_ZL13, MORVANE_MODEL_ZL72}) {
        auto printer = Make(model);
        line.set_write_result(0);
        EXPECT_EQ(printer->CutPaper(), kTimeout) << model;
        line.set_write_result(kSystemError);
        EXPECT_EQ(printer->CutPaper(), kTimeout) << model;
        line.set_write_result(1);
    }
}

// ---- feeding ---------------------------------------------------------------

TEST_F(Paper, FeedIsSplitIntoStepsOfAtMost255Dots) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // Each step is ESC J with at most 255 dots: 600 = 255 + 255 + 90 (0x5A). A feed of 0 still
    // sends one ESC J 0.
    const std::pair<int, Bytes> cases[] = {
        {0, {0x1B, 0x4A, 0x00}},
        {1, {0x1B, 0x4A, 0x01}},
        {255, {0x1B, 0x4A, 0xFF}},
        {256, {0x1B, 0x4A, 0xFF, 0x1B, 0x4A, 0x01}},
        {600, {0x1B, 0x4A, 0xFF, 0x1B, 0x4A, 0xFF, 0x1B, 0x4A, 0x5A}},
    };
    for (const auto& [dots, bytes] : cases) {
        line.ClearWritten();
        EXPECT_EQ(printer->FeedPaper(dots), kOk) << dots;
        EXPECT_EQ(line.written(), bytes) << dots;
    }
}

TEST_F(Paper, FeedRefusesANegativeDistanceAndStopsAtTheFirstFailedWrite) {
    auto printer = Make(MORVANE_MODEL_ZL31);
    // Write calls are counted so a refused call can be told from one that tried to write.
    const int writesBefore = line.writeCalls();
    EXPECT_EQ(printer->FeedPaper(-1), kInvalidArgument);
    EXPECT_EQ(line.writeCalls(), writesBefore);

    line.set_write_result(0);
    // The first of the three steps already fails, and no further step is tried, so exactly one
    // write call is added.
    EXPECT_EQ(printer->FeedPaper(600), kTimeout);
    EXPECT_EQ(line.writeCalls(), writesBefore + 1);
}

// ---- density ---------------------------------------------------------------

TEST_F(Paper, DensitySendsTheStepOfThePercentageAndKeepsIt) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // ESC Y steps run from 0 to 5. The pairs pin the edges 74/75, 109/110 and 134/135. 1500 still
    // sends step 5, while density() keeps the raw 1500.
    const std::pair<int, std::uint8_t> cases[] = {{70, 0},  {74, 0},  {75, 1},  {80, 1},  {90, 2},  {100, 3}, {109, 3},
                                                  {110, 4}, {120, 4}, {134, 4}, {135, 5}, {150, 5}, {1500, 5}};
    for (const auto& [percent, step] : cases) {
        line.ClearWritten();
        EXPECT_EQ(printer->SetDensity(percent), kOk) << percent;
        EXPECT_EQ(line.written(), (Bytes{0x1B, 0x59, step})) << percent;
        EXPECT_EQ(printer->density(), percent);
    }
}

// The percentage is stored even when the write fails. A stream code is returned as is; a zero-byte
// write becomes kTimeout.
TEST_F(Paper, DensityPassesTheStreamsCodeAndStillKeepsThePercentage) {
    auto printer = Make(MORVANE_MODEL_ZL11);
    line.set_write_result(kSystemError);
    EXPECT_EQ(printer->SetDensity(120), kSystemError);
    EXPECT_EQ(printer->density(), 120);
    line.set_write_result(0);
    EXPECT_EQ(printer->SetDensity(80), kTimeout);
    EXPECT_EQ(printer->density(), 80);
}

// ---- code pages --------------------------------------------------------------

struct CodepageCase {
    int codepage;
    // -1 in either column means that family's table lacks the code page, so SetCodepage must
    // answer kNotSupported and write nothing.
    int hxPosition;  // -1: not in the table
    int zlPosition;
};

TEST_F(Paper, CodepageSendsItsPositionInTheFamilysTable) {
    const CodepageCase cases[] = {
        {437, 0, 0},    {850, 1, 2},    {860, 2, 3},    {852, 4, 6},    {856, 8, 5},    {857, 6, 8},   {866, 9, 7},
        {775, 7, 10},   {737, 11, 12},  {862, 12, 13},  {1250, 14, 14}, {1251, 17, 15}, {1252, 13, 9}, {1253, 18, 16},
        {1254, 15, 17}, {1255, 19, 18}, {1257, 16, 19}, {1258, -1, -1}, {0, -1, -1},    {-1, -1, -1},  {65001, -1, -1},
    };
    for (int model = 0; model < printer::kModelCount; ++model) {
        auto printer = Make(model);
        // The HX family sends ESC u with hxPosition; every other family sends ESC t with
        // zlPosition.
        const bool hx = printer::Model(model).family == printer::Family::kHX;
        for (const auto& c : cases) {
            line.ClearWritten();
            const int position = hx ? c.hxPosition : c.zlPosition;
            if (position < 0) {
                EXPECT_EQ(printer->SetCodepage(c.codepage), kNotSupported) << model << "/" << c.codepage;
                EXPECT_TRUE(line.written().empty());
                continue;
            }
            EXPECT_EQ(printer->SetCodepage(c.codepage), kOk) << model << "/" << c.codepage;
            const std::uint8_t command = hx ? 0x75 : 0x74;  // ESC u / ESC t
            EXPECT_EQ(line.written(), (Bytes{0x1B, command, static_cast<std::uint8_t>(position)}))
                << model << "/" << c.codepage;
        }
    }
}

TEST_F(Paper, CodepageReportsAFailedWrite) {
    for (int model : {MORVANE_MODEL_HX41, MORVANE_MODEL_ZL13}) {
        auto printer = Make(model);
        line.set_write_result(kSystemError);
        // Here even a stream error becomes kTimeout, as with cutting.
        EXPECT_EQ(printer->SetCodepage(437), kTimeout) << model;
        line.set_write_result(1);
    }
}

// ---- delimiter ---------------------------------------------------------------

struct DelimiterCase {
    const char* name;
    int model;
    int style;
    int rotation;
    int character;
    int font;
    Bytes expected;
};

TEST_F(Paper, DelimiterFillsThePaperWidthWithTheCharacter) {
    // Each line is ESC ! with a mode byte, the character repeated across the paper, then LF. The
    // count is the paper width over the cell width: 608 / 24 = 25 on ZL71 with font 5. Rotated 90
    // degrees, the cell height is the divisor, so HX41 drops from 32 to 16. Bold adds 0x08 and
    // underline 0x80 to the font's mode; italic and reverse add nothing. Only the low byte of
    // 0x12D prints.
    const DelimiterCase cases[] = {
        {"plain", MORVANE_MODEL_HX41, 0, 0, 0x2D, 4, Concat({{0x1B, 0x21, 0x00}, Repeat(0x2D, 32), {0x0A}})},
        {"bold", MORVANE_MODEL_HX41, printer::kStyleBold, 0, 0x2D, 4,
         Concat({{0x1B, 0x21, 0x08}, Repeat(0x2D, 32), {0x0A}})},
        {"bold underline small", MORVANE_MODEL_HX43, printer::kStyleBold | printer::kStyleUnderline, 0, '=', 0,
         Concat({{0x1B, 0x21, 0x89}, Repeat('=', 64), {0x0A}})},
        {"italic and reverse leave the mode alone", MORVANE_MODEL_ZL71, printer::kStyleItalic | printer::kStyleReverse,
         0, '*', 5, Concat({{0x1B, 0x21, 0x20}, Repeat('*', 25), {0x0A}})},  // 608 / 24
        {"turned uses the cell height", MORVANE_MODEL_HX41, 0, printer::kRotation90, 0x2D, 4,
         Concat({{0x1B, 0x21, 0x00}, Repeat(0x2D, 16), {0x0A}})},
        {"upside down keeps the width", MORVANE_MODEL_HX41, 0, printer::kRotationUpsideDown, 0x2D, 4,
         Concat({{0x1B, 0x21, 0x00}, Repeat(0x2D, 32), {0x0A}})},
        {"low byte of the character", MORVANE_MODEL_ZL13, 0, 0, 0x12D, 7,
         Concat({{0x1B, 0x21, 0x30}, Repeat(0x2D, 18), {0x0A}})},
        {"widest paper", MORVANE_MODEL_HX44, 0, 0, '_', 0, Concat({{0x1B, 0x21, 0x01}, Repeat('_', 92), {0x0A}})},
    };
    for (const auto& c : cases) {
        auto printer = Make(c.model);
        printer->set_style(c.style);
        printer->set_rotation(c.rotation);
        // Font 2 is set first, so the checks below show that PrintDelimiter's font applies only to
        // this line and font() and rotation() come back unchanged.
        printer->set_font(2);
        EXPECT_EQ(printer->PrintDelimiter(c.character, c.font), kOk) << c.name;
        EXPECT_EQ(line.written(), c.expected) << c.name;
        EXPECT_EQ(printer->font(), 2) << c.name;
        EXPECT_EQ(printer->rotation(), c.rotation) << c.name;
    }
}

TEST_F(Paper, DelimiterRefusesAFontWithoutACellAndKeepsTheFontOnFailure) {
    auto printer = Make(MORVANE_MODEL_HX41);
    printer->set_font(6);
    // Only fonts 0 to 7 have a cell. Each value outside that range is refused before anything is
    // written, and font 6 is kept.
    for (int font : {-1, 8, 1000}) {
        EXPECT_EQ(printer->PrintDelimiter('-', font), kInvalidArgument) << font;
        EXPECT_EQ(printer->font(), 6);
    }
    EXPECT_TRUE(line.written().empty());

    line.set_write_result(0);
    EXPECT_EQ(printer->PrintDelimiter('-', 1), kTimeout);
    EXPECT_EQ(printer->font(), 6);
}

// ---- metrics ---------------------------------------------------------------

TEST_F(Paper, CharacterCellIgnoresTheRotationAndLeavesTheStateAsItWas) {
    auto printer = Make(MORVANE_MODEL_ZL31);
    // Each entry is font, width, height. Bit 0 doubles the width, bit 1 doubles the height, and
    // bit 2 picks the 12 x 24 base over 9 x 16: font 6 is 12 x 48. Fonts 8 and -1 give 0.
    const int cells[][3] = {{0, 9, 16},  {1, 18, 16}, {2, 9, 32},  {3, 18, 32}, {4, 12, 24},
                            {5, 24, 24}, {6, 12, 48}, {7, 24, 48}, {8, 0, 0},   {-1, 0, 0}};
    for (int rotation : {printer::kRotationNone, printer::kRotation90, printer::kRotationUpsideDown}) {
        printer->set_rotation(rotation);
        printer->set_font(3);
        for (const auto& [font, width, height] : cells) {
            EXPECT_EQ(printer->GetPrinterCharWidth(font), width) << font << "/" << rotation;
            EXPECT_EQ(printer->GetPrinterCharHeight(font), height) << font << "/" << rotation;
        }
        EXPECT_EQ(printer->font(), 3);
        EXPECT_EQ(printer->rotation(), rotation);
    }
    EXPECT_TRUE(line.written().empty());
}

TEST_F(Paper, TextWidthIsCellWidthTimesByteCount) {
    auto printer = Make(MORVANE_MODEL_HX41);
    printer->set_rotation(printer::kRotation90);
    const struct {
        const char* text;
        int font;
        int width;
    } cases[] = {{"abc", 1, 54}, {"abc", 4, 36}, {"{b}x", 0, 36}, {"", 4, 0}, {nullptr, 4, 0}, {"abc", 9, 0}};
    for (const auto& c : cases) EXPECT_EQ(printer->GetTextWidth(c.text, c.font), c.width) << (c.text ? c.text : "null");
}

}  // namespace
}  // namespace morvane::test
