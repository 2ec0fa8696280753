/*
 * Checks the printer object that CreatePrinter builds for each model: the reset it writes on
 * creation, its starting text state, and how font, style, rotation and density become command
 * bytes. The Emitted helper runs one Emit method into a local buffer and keeps the bytes up to the
 * pointer that method returns. Query tests script a reply on the fake line. Failure tests change
 * the fake's write result to see which result codes an operation passes through and which it turns
 * into kTimeout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "session/printer_settings_link.h"
#include "transport/result_codes.h"
#include "support/printer_fixture.h"

namespace morvane::test {
namespace {

using printer::BasePrinter;

// Written once by CreatePrinter and again by BeginConnection.
const Bytes kReset{0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00};

class PrinterObject : public PrinterTest {
protected:
    // An emitter returns the position after its last byte, so one that writes nothing yields an
    // empty result. No emitter here writes more than 16 bytes.
    Bytes Emitted(const BasePrinter& printer, std::uint8_t* (BasePrinter::*emit)(std::uint8_t*) const) {
        std::uint8_t buffer[16];
        const std::uint8_t* end = (printer.*emit)(buffer);
        return Bytes(static_cast<const std::uint8_t*>(buffer), end);
    }
};

TEST_F(PrinterObject, FactoryBuildsThePrinterOfTheModelAndResetsIt) {
    // Every model index below kModelCount builds a printer that reports that index; one past the
    // end and -1 both give nullptr.
    for (int model = 0; model < printer::kModelCount; ++model) {
        line.ClearWritten();
        auto printer = printer::CreatePrinter(model, &line, InfoFor(model));
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(line.written(), kReset) << model;
        EXPECT_EQ(printer->GetPrinterModel(), model);
    }
    EXPECT_EQ(printer::CreatePrinter(printer::kModelCount, &line, InfoFor(MORVANE_MODEL_HX41)), nullptr);
    EXPECT_EQ(printer::CreatePrinter(-1, &line, InfoFor(MORVANE_MODEL_HX41)), nullptr);
}

TEST_F(PrinterObject, StartsWithTheDefaultTextState) {
    auto printer = Make(MORVANE_MODEL_HX41);
    EXPECT_EQ(printer->font(), 4);
    EXPECT_EQ(printer->alignment(), 0);
    EXPECT_EQ(printer->style(), 0);
    EXPECT_EQ(printer->rotation(), 0);
    EXPECT_EQ(printer->density(), 100);
    EXPECT_FALSE(printer->wordWrap());
}

TEST_F(PrinterObject, FontCellsFollowTheFontAndSwapWhenTurned) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // Width and height of fonts 0 to 7. Under 90° rotation, index 0 returns the height and any
    // other index, 7 here, returns the width. Upside down leaves them as they are, and font 8 has
    // no cell, so both give 0.
    const int cells[8][2] = {{9, 16}, {18, 16}, {9, 32}, {18, 32}, {12, 24}, {24, 24}, {12, 48}, {24, 48}};
    for (int font = 0; font < 8; ++font) {
        printer->set_font(font);
        printer->set_rotation(printer::kRotationNone);
        EXPECT_EQ(printer->GetFontCellSize(0), cells[font][0]) << font;
        EXPECT_EQ(printer->GetFontCellSize(1), cells[font][1]) << font;
        printer->set_rotation(printer::kRotationUpsideDown);
        EXPECT_EQ(printer->GetFontCellSize(0), cells[font][0]) << font;
        printer->set_rotation(printer::kRotation90);
        EXPECT_EQ(printer->GetFontCellSize(0), cells[font][1]) << font;
        EXPECT_EQ(printer->GetFontCellSize(7), cells[font][0]) << font;
    }
    printer->set_font(8);
    EXPECT_EQ(printer->GetFontCellSize(0), 0);
    EXPECT_EQ(printer->GetFontCellSize(1), 0);
}

TEST(BreakCharacters, AreControlsSpacePunctuationBeforeDigitsAndThreeMore) {
    for (int c = 0; c < 256; ++c) {
        // Byte 0 is not a break character, while 1 to 0x2F, ':', ';' and '?' are.
        const bool expected = (c >= 1 && c <= 0x2F) || c == ':' || c == ';' || c == '?';
        EXPECT_EQ(BasePrinter::IsBreakChar(static_cast<std::uint8_t>(c)), expected) << c;
    }
}

struct ModeCase {
    int font;
    int style;
    Bytes expected;
};

TEST_F(PrinterObject, PrintModeCombinesFontBoldAndUnderline) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // Italic and reverse leave this byte unchanged: font 4 with them gives 0x00, as it does
    // without them. A font beyond 7 emits nothing at all.
    const ModeCase cases[] = {
        {0, 0, {0x1B, 0x21, 0x01}},
        {1, 0, {0x1B, 0x21, 0x21}},
        {2, 0, {0x1B, 0x21, 0x11}},
        {3, 0, {0x1B, 0x21, 0x31}},
        {4, 0, {0x1B, 0x21, 0x00}},
        {5, 0, {0x1B, 0x21, 0x20}},
        {6, 0, {0x1B, 0x21, 0x10}},
        {7, printer::kStyleBold | printer::kStyleUnderline, {0x1B, 0x21, 0xB8}},
        {4, printer::kStyleItalic | printer::kStyleReverse, {0x1B, 0x21, 0x00}},
        {9, printer::kStyleBold, {}},
    };
    for (const auto& c : cases) {
        printer->set_font(c.font);
        printer->set_style(c.style);
        EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitPrintMode), c.expected) << c.font << "/" << c.style;
    }
}

TEST_F(PrinterObject, StyleAndRotationEmitters) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // Italic and reverse each have their own command, whose last byte is 0 or 1 according to the
    // style bits.
    EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitFeed), (Bytes{0x1B, 0x4A, 0x22}));
    EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitItalic), (Bytes{0x1B, 0x49, 0}));
    EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitReverse), (Bytes{0x1D, 0x42, 0}));
    printer->set_style(printer::kStyleItalic | printer::kStyleReverse);
    EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitItalic), (Bytes{0x1B, 0x49, 1}));
    EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitReverse), (Bytes{0x1D, 0x42, 1}));

    // Rotation 1 sets the last byte to 1 and rotation 2 sets the third byte to 1.
    const std::pair<int, Bytes> rotations[] = {
        {0, {0x1B, 0x7B, 0, 0x1B, 0x56, 0}},
        {1, {0x1B, 0x7B, 0, 0x1B, 0x56, 1}},
        {2, {0x1B, 0x7B, 1, 0x1B, 0x56, 0}},
    };
    for (const auto& [rotation, bytes] : rotations) {
        printer->set_rotation(rotation);
        EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitRotation), bytes) << rotation;
    }
}

TEST_F(PrinterObject, DensityStepsByPercent) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // Below 75 percent gives step 0, 75–84 gives 1, 85–94 gives 2, 95–109 gives 3, 110–134 gives 4
    // and 135 or more gives 5, so the default of 100 sends 3. FormatDensity returns the count 3
    // and the same bytes as EmitDensity.
    const std::pair<int, std::uint8_t> cases[] = {{-5, 0},  {74, 0},  {75, 1},  {84, 1},  {85, 2},  {94, 2},  {95, 3},
                                                  {100, 3}, {109, 3}, {110, 4}, {134, 4}, {135, 5}, {1500, 5}};
    for (const auto& [percent, step] : cases) {
        printer->set_density(percent);
        std::uint8_t out[3] = {};
        EXPECT_EQ(printer->FormatDensity(out), 3);
        EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x1B, 0x59, step})) << percent;
        EXPECT_EQ(Emitted(*printer, &BasePrinter::EmitDensity), (Bytes{0x1B, 0x59, step})) << percent;
    }
}

TEST_F(PrinterObject, SensorByteComesBackSigned) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // The reply byte is read as a signed value, so 0xFA is 250 - 256 = -6.
    const std::pair<std::uint8_t, int> cases[] = {{0x00, 0}, {0x12, 0x12}, {0x7F, 127}, {0x80, -128}, {0xFA, -6}};
    for (const auto& [sensor, expected] : cases) {
        line.ClearWritten();
        line.Expect({0x1B, 0x76}, {sensor});
        EXPECT_EQ(printer->GetPrinterSensors(), expected);
        EXPECT_EQ(line.written(), (Bytes{0x1B, 0x76}));
    }
}

TEST_F(PrinterObject, SensorFailuresAreTimeouts) {
    auto printer = Make(MORVANE_MODEL_HX41);
    // A missing reply and a failed write both come back as kTimeout.
    EXPECT_EQ(printer->GetPrinterSensors(), kTimeout);  // no answer
    line.set_write_result(kSystemError);
    EXPECT_EQ(printer->GetPrinterSensors(), kTimeout);
}

TEST_F(PrinterObject, SelfTestSendsEscDot) {
    auto printer = Make(MORVANE_MODEL_HX41);
    EXPECT_EQ(printer->PrintSelfTest(), kOk);
    EXPECT_EQ(line.written(), (Bytes{0x1B, 0x2E}));
    // A write of 0 bytes becomes kTimeout, but kFrameFailed from the line is passed through
    // unchanged.
    line.set_write_result(0);
    EXPECT_EQ(printer->PrintSelfTest(), kTimeout);
    line.set_write_result(kFrameFailed);
    EXPECT_EQ(printer->PrintSelfTest(), kFrameFailed);
}

TEST_F(PrinterObject, EuroCodeOnModelsThatHaveIt) {
    for (int model = 0; model < printer::kModelCount; ++model) {
        auto printer = Make(model);
        // Models 0, 3, 7 and 8 lack the command and report kNotSupported for any code, before the
        // range check.
        const bool supported = model != 3 && model != 7 && model != 8 && model != 0;
        if (!supported) {
            EXPECT_EQ(printer->SetEuroCode(0x80), kNotSupported) << model;
            EXPECT_EQ(printer->SetEuroCode(999), kNotSupported) << model;
            EXPECT_TRUE(line.written().empty());
            continue;
        }
        // Codes must fit one byte, and each accepted code goes out as its own three-byte command.
        EXPECT_EQ(printer->SetEuroCode(256), kInvalidArgument) << model;
        EXPECT_EQ(printer->SetEuroCode(-1), kInvalidArgument) << model;
        EXPECT_TRUE(line.written().empty());
        EXPECT_EQ(printer->SetEuroCode(0x80), kOk) << model;
        EXPECT_EQ(printer->SetEuroCode(255), kOk) << model;
        EXPECT_EQ(line.written(), (Bytes{0x1B, 0x23, 0x80, 0x1B, 0x23, 0xFF})) << model;
        line.set_write_result(kSystemError);
        EXPECT_EQ(printer->SetEuroCode(1), kTimeout);
        // Puts back a succeeding write result so that the next model's writes reach the line.
        line.set_write_result(1);
    }
}

TEST_F(PrinterObject, BeginConnectionResetsAndTheSettingsKnowOnlyTheLineSpeed) {
    auto printer = Make(MORVANE_MODEL_ZL31);
    printer->BeginConnection();
    EXPECT_EQ(line.written(), kReset);
    // Built with 57600, only General:PortSpeed is marked available, with that number as its value.
    // No entry is marked changed, and nothing is loaded.
    ConfigurablePrinter configured(*printer, 57600);
    EXPECT_FALSE(configured.Settings().Loaded());
    auto& settings = configured.Settings().Table();
    for (int i = 0; i < settings::SettingsTable::kCount; ++i) {
        const auto& entry = settings.At(i);
        const bool speed = std::string(entry.key) == "General:PortSpeed";
        EXPECT_EQ(entry.available, speed ? 1 : 0) << entry.key;
        EXPECT_EQ(entry.changed, 0) << entry.key;
    }
    EXPECT_STREQ(settings.Find("General:PortSpeed")->value, "57600");
}

// GetPrinterInfo copies the printer's info byte for byte and refuses a null target.
TEST_F(PrinterObject, IdentityQueries) {
    auto printer = Make(MORVANE_MODEL_ZL71);
    EXPECT_EQ(printer->GetPaperWidth(), 608);
    PrinterInfo copy{};
    EXPECT_EQ(printer->GetPrinterInfo(&copy), kOk);
    EXPECT_EQ(std::memcmp(&copy, &printer->Info(), sizeof copy), 0);
    EXPECT_EQ(printer->GetPrinterInfo(nullptr), kInvalidArgument);
}

}  // namespace
}  // namespace morvane::test
