#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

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

// The state commands of a fresh object: font 4, no style, rotation 0, 100 %.
const Bytes kState{0x1B, 0x21, 0x00, 0x1B, 0x49, 0x00, 0x1D, 0x42, 0x00,
                   0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x00, 0x1B, 0x59, 0x03};
const Bytes kCrLf{0x0D, 0x0A};
const Bytes kBoldOn{0x1B, 0x21, 0x08};

Bytes Spacing(int cellHeight) { return {0x1B, 0x33, static_cast<std::uint8_t>(cellHeight + 8)}; }
// A line whose pieces are all left-aligned.
Bytes LeftLine(const Bytes& body, int cellHeight = 24, int paperWidth = 384) {
    return Concat({Spacing(cellHeight), body, At(paperWidth / 2), At(paperWidth - 1), kCrLf});
}

// What the printer makes of a line's bytes: the characters it prints and
// the positioning commands among them.
struct PrintedLine {
    std::string characters;
    int positions = 0;
};
std::vector<PrintedLine> Lines(const Bytes& bytes) {
    std::vector<PrintedLine> lines(1);
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t c = bytes[i];
        if (c == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == 0x24) {
            ++lines.back().positions;
            i += 4;
        } else if (c == 0x1B || c == 0x1D) {
            i += 3;  // every other command the layout sends has one parameter
        } else if (c == 0x0D && i + 1 < bytes.size() && bytes[i + 1] == 0x0A) {
            lines.emplace_back();
            i += 2;
        } else {
            lines.back().characters.push_back(static_cast<char>(c));
            ++i;
        }
    }
    lines.pop_back();  // after the last CR LF
    return lines;
}

int Printf(BasePrinter& printer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = printer.PrintTextf(format, args);
    va_end(args);
    return result;
}

class TextLayoutTest : public PrinterTest {
protected:
    std::unique_ptr<BasePrinter> Make(int model = 4) {
        auto printer = printer::CreatePrinter(model, &line, InfoFor(model));
        line.ClearWritten();
        return printer;
    }
    Bytes Print(const std::string& text, int model = 4) {
        auto printer = Make(model);
        EXPECT_EQ(printer->PrintText(text.c_str()), kOk);
        return line.written();
    }
};

TEST_F(TextLayoutTest, TwoLettersOnA384DotPrinter) {
    EXPECT_EQ(Print("Hi"), Concat({{0x1B, 0x33, 0x20},
                                   kState,
                                   {'H', 'i'},
                                   {0x1B, 0x24, 0xC0, 0x00},
                                   {0x1B, 0x24, 0x7F, 0x01},
                                   {0x0D, 0x0A}}));
}

TEST_F(TextLayoutTest, EveryModelLaysOutAtItsOwnPaperWidth) {
    for (int model = 0; model < printer::kModelCount; ++model) {
        const int width = printer::Model(model).paperWidth;
        EXPECT_EQ(Print("Hi", model), LeftLine(Concat({kState, Text("Hi")}), 24, width)) << model;
        line.ClearWritten();
    }
}

TEST_F(TextLayoutTest, NullTextSendsNothing) {
    auto printer = Make();
    EXPECT_EQ(printer->PrintText(nullptr), kInvalidArgument);
    EXPECT_EQ(Printf(*printer, nullptr), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
}

TEST_F(TextLayoutTest, ALineThatTakesOneByteAtATimeStillGetsEverything) {
    auto printer = Make();
    line.set_max_write(1);
    EXPECT_EQ(printer->PrintText("Hi"), kOk);
    EXPECT_EQ(line.written(), LeftLine(Concat({kState, Text("Hi")})));
}

struct LineEndCase {
    const char* name;
    const char* text;
    Bytes expected;
};

class LineEnds : public TextLayoutTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, AreLineFeedsAndTheEndOfTheText) { EXPECT_EQ(Print(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Texts, LineEnds,
    ::testing::Values(
        LineEndCase{"Empty", "", LeftLine(kState)},
        LineEndCase{"TrailingLineFeedAddsNothing", "Hi\n", LeftLine(Concat({kState, Text("Hi")}))},
        LineEndCase{"CarriageReturnsAreIgnored", "H\ri\r\n\r", LeftLine(Concat({kState, Text("Hi")}))},
        LineEndCase{"TagAfterTheLastLineFeedGetsALine", "Hi\n{+B}",
                    Concat({LeftLine(Concat({kState, Text("Hi")})), LeftLine(kBoldOn)})},
        LineEndCase{"TwoLines", "ab\ncd", Concat({LeftLine(Concat({kState, Text("ab")})), LeftLine(Text("cd"))})},
        LineEndCase{"EmptyLineBetween", "ab\n\ncd",
                    Concat({LeftLine(Concat({kState, Text("ab")})), LeftLine({}), LeftLine(Text("cd"))})}),
    CaseName());

struct CellCase {
    const char* name;
    const char* prefix;  // tags that choose the cell
    Bytes commands;      // what they append
    int cellHeight;
    int perLine;  // characters that fill 384 dots
};

class FullLines : public TextLayoutTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(FullLines, BreakAtThePaperWidthMeasuredWithTheFontCell) {
    const auto& c = GetParam();
    const std::string full(static_cast<std::size_t>(c.perLine), 'x');
    const Bytes first = LeftLine(Concat({kState, c.commands, Text(full)}), c.cellHeight);
    // A full line loses nothing and is not followed by an empty one.
    EXPECT_EQ(Print(std::string(c.prefix) + full + "\n"), first);
    line.ClearWritten();
    // One more character goes to the next line, with word wrap off or on
    // (there is no break character to wrap at).
    const Bytes two = Concat({first, LeftLine(Text("y"), c.cellHeight)});
    EXPECT_EQ(Print(std::string(c.prefix) + full + "y"), two);
    line.ClearWritten();
    EXPECT_EQ(Print(std::string("{+W}") + c.prefix + full + "y"), two);
}

INSTANTIATE_TEST_SUITE_P(Cells, FullLines,
                         ::testing::Values(CellCase{"Font4", "", {}, 24, 32},
                                           CellCase{"Font0", "{=F0}", {0x1B, 0x21, 0x01}, 16, 42},
                                           CellCase{"Font5", "{=F5}", {0x1B, 0x21, 0x20}, 24, 16},
                                           CellCase{"Turned", "{=R1}", {0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x01}, 12, 16}),
                         CaseName());

TEST_F(TextLayoutTest, WordWrapMovesTheUnfinishedWordToTheNextLine) {
    const std::string a(10, 'a'), b(10, 'b'), c(12, 'c');
    EXPECT_EQ(Print("{+W}" + a + " " + b + " " + c),
              Concat({LeftLine(Concat({kState, Text(a + " " + b + " ")})), LeftLine(Text(c))}));
    line.ClearWritten();
    // The dropped word's commands are sent again with it, not on the line before.
    EXPECT_EQ(Print("{+W}" + a + " " + b + " cc{+B}" + c), Concat({LeftLine(Concat({kState, Text(a + " " + b + " ")})),
                                                                   LeftLine(Concat({Text("cc"), kBoldOn, Text(c)}))}));
    line.ClearWritten();
    // Without word wrap the line is simply full.
    EXPECT_EQ(Print(a + " " + b + " " + c),
              Concat({LeftLine(Concat({kState, Text(a + " " + b + " " + c.substr(0, 10))})), LeftLine(Text("cc"))}));
}

struct TagCase {
    const char* name;
    const char* text;
    Bytes appended;  // after the state commands, all left-aligned
    int cellHeight = 24;
};

class Tags : public TextLayoutTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(Tags, AppendTheirCommandsAndConsumeAFixedCount) {
    const auto& c = GetParam();
    EXPECT_EQ(Print(c.text), LeftLine(Concat({kState, c.appended}), c.cellHeight));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Tags,
    ::testing::Values(
        TagCase{"BoldOn", "{+B}", {0x1B, 0x21, 0x08}},
        TagCase{"BoldOff", "{+B}{-B}", {0x1B, 0x21, 0x08, 0x1B, 0x21, 0x00}},
        TagCase{"LowerCaseLetter", "{+b}", {0x1B, 0x21, 0x08}},
        TagCase{"BoldInFont0", "{=F0}{+B}", {0x1B, 0x21, 0x01, 0x1B, 0x21, 0x09}, 16},
        TagCase{"UnderlineOnBold", "{+B}{+U}", {0x1B, 0x21, 0x08, 0x1B, 0x21, 0x88}},
        TagCase{"Italic", "{+I}{-I}", {0x1B, 0x49, 0x01, 0x1B, 0x49, 0x00}},
        TagCase{"Reverse", "{+V}{-V}", {0x1D, 0x42, 0x01, 0x1D, 0x42, 0x00}},
        TagCase{"Font7", "{=F7}", {0x1B, 0x21, 0x30}, 48},
        TagCase{"FontCapitalDIsFont4", "{=F7}{=FD}", {0x1B, 0x21, 0x30, 0x1B, 0x21, 0x00}},
        TagCase{"FontOtherKeepsTheFont", "{=F0}{=Fd}{=F9}", {0x1B, 0x21, 0x01, 0x1B, 0x21, 0x01, 0x1B, 0x21, 0x01}, 16},
        TagCase{"RotationUpsideDown", "{=R2}", {0x1B, 0x7B, 0x01, 0x1B, 0x56, 0x00}},
        TagCase{"RotationNone", "{=R1}{=R0}", {0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x01, 0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x00}},
        TagCase{"Density150", "{=I5}", {0x1B, 0x59, 0x05}}, TagCase{"Density70", "{=I0}", {0x1B, 0x59, 0x00}},
        TagCase{"DensityOtherIsNothing", "{=I9}", {}},
        TagCase{"Reset", "{=F7}{+B}{+I}{=R2}{=I0}{==}",
                Concat({{0x1B, 0x21, 0x30, 0x1B, 0x21, 0x38, 0x1B, 0x49, 0x01, 0x1B, 0x7B, 0x01, 0x1B, 0x56, 0x00, 0x1B,
                         0x59, 0x00},
                        kState})},
        TagCase{"WordWrapHasNoBytes", "{+W}{-W}", {}},
        // Consumption: a short tag closed in the fifth place swallows the
        // fourth character and prints the brace; a long tag closed in the
        // fourth place swallows the character after it.
        TagCase{"ShortTagClosedLate", "{+Bx}", {0x1B, 0x21, 0x08, '}'}},
        TagCase{"LongTagClosedEarly", "{=F}xy", {0x1B, 0x21, 0x00, 'y'}},
        TagCase{"DensityClosedEarly", "{=I}xy", {'y'}},
        // Not tags: printed as they are.
        TagCase{"UnknownLetter", "{=Q}", Text("{=Q}")}, TagCase{"UnknownSign", "{*B}", Text("{*B}")},
        TagCase{"NoClosingBrace", "{+Bxy", Text("{+Bxy")}, TagCase{"CutShort", "{+B", Text("{+B")},
        TagCase{"LongTagCutShort", "{=F}", Text("{=F}")}, TagCase{"BraceBeforeTag", "{{+B}", Concat({{'{'}, kBoldOn})}),
    CaseName());

struct AlignmentCase {
    const char* name;
    const char* text;
    Bytes expected;
};

class Alignment : public TextLayoutTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(Alignment, PositionsEachGroupAbsolutely) { EXPECT_EQ(Print(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Lines, Alignment,
    ::testing::Values(
        AlignmentCase{"Centred", "{=C}Hi", Concat({Spacing(24), At(180), kState, Text("Hi"), At(383), kCrLf})},
        AlignmentCase{"Right", "{=R}Hi", Concat({Spacing(24), At(192), At(359), kState, Text("Hi"), kCrLf})},
        AlignmentCase{"RightTagSwallowsItsFourthCharacter", "{=Rx}Hi",
                      Concat({Spacing(24), At(192), At(347), kState, Text("}Hi"), kCrLf})},
        AlignmentCase{"ThreeGroups", "ab {=C}cd {=R}ef",
                      Concat({Spacing(24), kState, Text("ab "), At(174), Text("cd "), At(359), Text("ef"), kCrLf})},
        AlignmentCase{"LeftAfterCentreStaysCentred", "{=C}ab {=L}cd",
                      Concat({Spacing(24), At(162), kState, Text("ab cd"), At(383), kCrLf})},
        AlignmentCase{"SegmentTakesTheAlignmentOfItsLastLetter", "ab{=C} cd",
                      Concat({Spacing(24), kState, Text("ab "), At(180), Text("cd"), At(383), kCrLf})},
        AlignmentCase{"BreakOnlySegmentTakesItsClosingAlignment", "{=C} {=L}ab",
                      Concat({Spacing(24), At(174), kState, Text(" ab"), At(383), kCrLf})},
        AlignmentCase{"JustifiedShortLineHasNoPositions", "{=J}a b", Concat({Spacing(24), kState, Text("a b"), kCrLf})},
        AlignmentCase{"JustifiedSpreadsTheSegments", "{=J}aaaaaaaa bbbbbbbb cccccccc",
                      Concat({Spacing(24), At(0), kState, Text("aaaaaaaa "), At(132), Text("bbbbbbbb "), At(287),
                              Text("cccccccc"), kCrLf})},
        AlignmentCase{"JustifiedOneSegment", "{=J}xxxxxxxxxxxxxxxxxxxxxxxx",
                      Concat({Spacing(24), At(0), kState, Text("xxxxxxxxxxxxxxxxxxxxxxxx"), kCrLf})},
        // The wrapped line's trailing space is dropped and not measured;
        // the short rest of the paragraph is sent without positions.
        AlignmentCase{"JustifiedWrappedLineDropsItsTrailingSpace", "{+W}{=J}aaaaaaaa bbbbbbbb cccccccc dddddddd",
                      Concat({Spacing(24), At(0), kState, Text("aaaaaaaa "), At(132), Text("bbbbbbbb "), At(287),
                              Text("cccccccc"), kCrLf, Spacing(24), Text("dddddddd"), kCrLf})},
        // Only a space character is dropped, never the argument of a
        // command that ends the line (here the 0x20 of ESC ! for font 5).
        AlignmentCase{
            "JustifiedLineEndingInACommandKeepsItWhole", "{=J}abc{=F5}\nXY\n",
            Concat({Spacing(24), kState, Text("abc"), {0x1B, 0x21, 0x20}, kCrLf, Spacing(24), Text("XY"), kCrLf})},
        AlignmentCase{"JustifiedLineEndingInASpaceAndACommand", "{=J}abc {=F5}",
                      Concat({Spacing(24), kState, Text("abc "), {0x1B, 0x21, 0x20}, kCrLf})},
        // Positions never go below the left edge.
        AlignmentCase{"RightLineFillingThePaperStartsAtTheEdge", "{=R}xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
                      Concat({Spacing(24), At(192), At(0), kState, Text("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), kCrLf})},
        // A group starts no earlier than where the one before it ends.
        AlignmentCase{
            "CentredPartAfterALongLeftPart", "LLLLLLLLLLLLLLLLLLLL {=C}CCCCCCCC",
            Concat({Spacing(24), kState, Text("LLLLLLLLLLLLLLLLLLLL "), At(252), Text("CCCCCCCC"), At(383), kCrLf})},
        AlignmentCase{
            "RightPartAfterALongCentredPart", "{=C}CCCCCCCCCCCCCCCCCCCC {=R}RRRRRRRR",
            Concat({Spacing(24), At(66), kState, Text("CCCCCCCCCCCCCCCCCCCC "), At(318), Text("RRRRRRRR"), kCrLf})},
        AlignmentCase{"LeftAndRightPartsFillingThePaper", "LLLLLLLLLLLLLLLLLLLLLLLLL {=R}RRRRRR",
                      Concat({Spacing(24), kState, Text("LLLLLLLLLLLLLLLLLLLLLLLLL "), At(192), At(312), Text("RRRRRR"),
                              kCrLf})}),
    CaseName());

// A word moved to the next line by word wrap is laid out again in the text
// state it began in: here in font 5, although the font 0 tag inside it had
// already been read when the line overflowed.
TEST_F(TextLayoutTest, AWrappedWordStartsFromTheStateWhereItBegan) {
    const std::string a(12, 'a'), c(60, 'c');
    const Bytes font5{0x1B, 0x21, 0x20}, font0{0x1B, 0x21, 0x01};
    // Font 5 cells are 24 x 24 dots, font 0 cells 9 x 16: "bbb" takes 72
    // dots and leaves room for 34 letters of font 0 on 384 dots.
    EXPECT_EQ(
        Print("{+W}{=F5}" + a + " bbb{=F0}" + c),
        Concat({LeftLine(Concat({kState, font5, Text(a + " ")}), 24),
                LeftLine(Concat({Text("bbb"), font0, Text(c.substr(0, 34))}), 16), LeftLine(Text(c.substr(34)), 16)}));
}

TEST_F(TextLayoutTest, EachCallRestoresTheTextStateButKeepsTheDensity) {
    auto printer = Make();
    printer->set_font(0);
    printer->set_style(printer::kStyleBold | printer::kStyleItalic);
    ASSERT_EQ(printer->PrintText("{=F7}{-B}{+U}{+V}{=R1}{=C}{+W}{=I0}x"), kOk);
    EXPECT_EQ(printer->font(), 0);
    EXPECT_EQ(printer->style(), printer::kStyleBold | printer::kStyleItalic);
    EXPECT_EQ(printer->rotation(), 0);
    EXPECT_EQ(printer->alignment(), 0);
    EXPECT_FALSE(printer->wordWrap());
    EXPECT_EQ(printer->density(), 70);
    // The next call starts from the restored state with the new density.
    line.ClearWritten();
    ASSERT_EQ(printer->PrintText(""), kOk);
    const Bytes state{0x1B, 0x21, 0x09, 0x1B, 0x49, 0x01, 0x1D, 0x42, 0x00,
                      0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x00, 0x1B, 0x59, 0x00};
    EXPECT_EQ(line.written(), LeftLine(state, 16));
}

TEST_F(TextLayoutTest, FormattedTextPrintsLikeTheFormattedString) {
    auto printer = Make();
    ASSERT_EQ(Printf(*printer, "%s=%03d%%", "n", 7), kOk);
    EXPECT_EQ(line.written(), LeftLine(Concat({kState, Text("n=007%")})));
}

TEST_F(TextLayoutTest, FormattedTextIsCutAtTheBufferSize) {
    auto printer = Make();
    const std::string letters(60000, 'a');
    ASSERT_EQ(Printf(*printer, "%s", letters.c_str()), kOk);
    const auto lines = Lines(line.written());
    ASSERT_EQ(lines.size(), (49999u + 31) / 32);
    std::size_t printed = 0;
    for (const auto& l : lines) printed += l.characters.size();
    EXPECT_EQ(printed, 49999u);
}

// A run of break characters with more segments than the tables hold:
// every character is printed exactly once, a line never has more than 49.
TEST_F(TextLayoutTest, PunctuationRunInTheSmallestFontOnTheWidestPaper) {
    const std::string commas(5000, ',');
    struct Case {
        const char* wrap;
        std::size_t firstLineCharacters;
        int firstLinePositions;
    };
    // 92 cells of 9 dots fill 832 dots: 48 one-comma segments and the other
    // 44 commas in the 49th, spread out justified. With word wrap the line
    // ends after the last closed segment, too short to be spread.
    for (const Case& c : {Case{"", 92, 49}, Case{"{+W}", 48, 0}}) {
        const auto lines = Lines(Print(std::string(c.wrap) + "{=F0}{=J}" + commas, 12));
        ASSERT_FALSE(lines.empty());
        std::size_t printed = 0;
        for (const auto& l : lines) {
            printed += l.characters.size();
            EXPECT_LE(l.positions, 49);
        }
        EXPECT_EQ(printed, commas.size()) << c.wrap;
        EXPECT_EQ(lines[0].characters.size(), c.firstLineCharacters) << c.wrap;
        EXPECT_EQ(lines[0].positions, c.firstLinePositions) << c.wrap;
        line.ClearWritten();
    }
}

TEST_F(TextLayoutTest, ThousandsOfBreakCharactersOnOneLineStayInTheSendBuffer) {
    auto printer = Make();
    printer->set_font(8);  // no cell: nothing ever reaches the paper width
    const std::string commas(60000, ',');
    ASSERT_EQ(printer->PrintText(commas.c_str()), kOk);
    const auto lines = Lines(line.written());
    ASSERT_EQ(lines.size(), 2u);
    // 15 state bytes (no print mode for this font) and the rest of the buffer.
    EXPECT_EQ(lines[0].characters.size(), 50000u - 15);
    EXPECT_EQ(lines[1].characters.size(), 60000u - (50000 - 15));
}

TEST_F(TextLayoutTest, CommandsBeyondTheSendBufferStartANewLine) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "{+B}";
    text += "x";
    const Bytes written = Print(text);
    const auto lines = Lines(written);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].characters, "x");
    std::size_t boldCommands = 0;
    for (std::size_t i = 0; i + 2 < written.size(); ++i)
        if (written[i] == 0x1B && written[i + 1] == 0x21 && written[i + 2] == 0x08) ++boldCommands;
    EXPECT_EQ(boldCommands, 20000u);
    // The first line is as long as the buffer allows: 18 state bytes and
    // as many 3-byte commands as fit.
    const std::size_t firstLine = 3 + 18 + 3 * ((50000 - 18) / 3) + 8 + 2;
    ASSERT_GT(written.size(), firstLine);
    EXPECT_EQ(
        (Bytes(written.begin() + static_cast<long>(firstLine) - 2, written.begin() + static_cast<long>(firstLine))),
        kCrLf);
}

}  // namespace
}  // namespace morvane::test
