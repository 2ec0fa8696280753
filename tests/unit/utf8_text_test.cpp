#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base_printer.h"
#include "core/job_progress.h"
#include "print/utf8_text.h"
#include "transport/result_codes.h"
#include "support/printer_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

// ---- UTF-8 text: code page chosen and bytes sent ----------------------------

struct Utf8Case {
    const char* name;
    int model;
    const char* text;         // UTF-8
    int selectPosition;       // table position selected first; -1: no code page command
    const char* printedText;  // the 8-bit text that follows
};

constexpr int kHX = MORVANE_MODEL_HX41;  // ESC u table
constexpr int kZL = MORVANE_MODEL_ZL13;  // ESC t table

const Utf8Case kUtf8Cases[] = {
    {"PlainAsciiNeedsNoCodePage", kHX, "{=C}Total 5.00", -1, "{=C}Total 5.00"},
    {"Latin1AccentsIn437", kHX,
     "Caf\xC3\xA9 Stra\xC3\x9F"
     "e",
     0,
     "Caf\x82 Stra\xE1"
     "e"},
    {"CyrillicIn866OnHx", kHX, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 9, "\x8F\xE0\xA8\xA2\xA5\xE2"},
    {"CyrillicIn866OnZl", kZL, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 7, "\x8F\xE0\xA8\xA2\xA5\xE2"},
    {"GreekIn737OnHx", kHX, "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 11, "\x80\x9F\xE3\xA4\x98"},
    {"GreekIn737OnZl", kZL, "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", 12, "\x80\x9F\xE3\xA4\x98"},
    {"EuroSignIn1252OnHx", kHX, "Z\xC3\xBCrich 5 \xE2\x82\xAC", 13, "Z\xFCrich 5 \x80"},
    {"EuroSignIn1252OnZl", kZL, "Z\xC3\xBCrich 5 \xE2\x82\xAC", 9, "Z\xFCrich 5 \x80"},
    {"PolishIn852", kHX,
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA",
     4,
     "\x9D\xA2"
     "d\xAB"},
    // No code page holds a CJK character: it prints as '?', nothing selected.
    {"CharacterNoPageHolds", kHX,
     "A\xE6\x97\xA5"
     "B",
     -1, "A?B"},
    // The page holding most of the text wins; the rest prints as '?'.
    {"MixedScriptsKeepTheLargerPart", kHX, "\xD0\x94\xD0\xB0 \xCE\xA9", 9, "\x84\xA0 ?"},
};

class Utf8Text : public PrinterTest, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(Utf8Text, SelectsACodePageThatHoldsTheTextAndSendsItsBytes) {
    const Utf8Case& c = GetParam();
    // What the plain text printer sends for the converted text.
    auto reference = Make(c.model);
    ASSERT_EQ(reference->PrintText(c.printedText), kOk);
    const Bytes textBytes = line.written();

    auto printer = Make(c.model);
    ASSERT_EQ(printer->PrintTextUtf8(c.text), kOk);
    Bytes expected;
    if (c.selectPosition >= 0) {
        const std::uint8_t command = c.model == kHX ? 0x75 : 0x74;
        expected = {0x1B, command, static_cast<std::uint8_t>(c.selectPosition)};
    }
    expected.insert(expected.end(), textBytes.begin(), textBytes.end());
    EXPECT_EQ(line.written(), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Text, ::testing::ValuesIn(kUtf8Cases), CaseName());

struct InvalidUtf8 {
    const char* name;
    const char* text;
};

const InvalidUtf8 kInvalidUtf8[] = {
    {"LoneContinuationByte", "ab\x80"},
    {"CutSequence", "ab\xC3"},
    {"CutThreeByteSequence", "\xE2\x82"},
    {"OverlongSlash", "\xC0\xAF"},
    {"OverlongThreeBytes", "\xE0\x80\xAF"},
    {"Surrogate", "\xED\xA0\x80"},
    {"AboveUnicode", "\xF4\x90\x80\x80"},
    {"Latin1NotUtf8", "Caf\xE9"},
    {"ByteFF", "\xFF"},
};

class Utf8Invalid : public PrinterTest, public ::testing::WithParamInterface<InvalidUtf8> {};

TEST_P(Utf8Invalid, IsRefusedAndNothingIsSent) {
    auto printer = Make(kHX);
    EXPECT_EQ(printer->PrintTextUtf8(GetParam().text), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
    EXPECT_FALSE(printer::DecodeUtf8(GetParam().text).has_value());
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Invalid, ::testing::ValuesIn(kInvalidUtf8), CaseName());

TEST_F(PrinterTest, Utf8TextKeepsTheCodePageInForceWhenItHoldsTheText) {
    auto printer = Make(kHX);
    ASSERT_EQ(printer->SetCodepage(1252), kOk);
    line.ClearWritten();
    auto reference = Make(kHX);
    ASSERT_EQ(reference->PrintText("Caf\xE9"), kOk);  // é in 1252, not 437's 0x82
    const Bytes expected = line.written();
    line.ClearWritten();
    ASSERT_EQ(printer->PrintTextUtf8("Caf\xC3\xA9"), kOk);
    EXPECT_EQ(line.written(), expected);
    EXPECT_EQ(printer->codepage(), 1252);
    // Cyrillic is not in 1252: 866 is selected and stays in force.
    line.ClearWritten();
    ASSERT_EQ(printer->PrintTextUtf8("\xD0\x94"), kOk);
    ASSERT_GE(line.written().size(), 3u);
    EXPECT_EQ(Bytes(line.written().begin(), line.written().begin() + 3), (Bytes{0x1B, 0x75, 0x09}));
    EXPECT_EQ(printer->codepage(), 866);
}

TEST_F(PrinterTest, Utf8TextRefusesNullAndStopsWhenTheSelectFails) {
    auto printer = Make(kHX);
    EXPECT_EQ(printer->PrintTextUtf8(nullptr), kInvalidArgument);
    line.set_write_result(0);
    EXPECT_EQ(printer->PrintTextUtf8("\xD0\x94"), kTimeout);
    EXPECT_EQ(printer->codepage(), 0);
}

// ---- progress of print jobs ------------------------------------------------

struct ProgressCall {
    std::int32_t sent;
    std::int32_t total;
};

void MORVANE_CALL Record(std::int32_t sent, std::int32_t total, void* context) {
    static_cast<std::vector<ProgressCall>*>(context)->push_back({sent, total});
}

class JobProgress : public PrinterTest {
protected:
    void SetUp() override { handler = {Record, &calls}; }

    // A text of many lines: several kilobytes on the line.
    static std::string LongText() {
        std::string text;
        for (int i = 0; i < 200; ++i) text += "Line of a long receipt text\n";
        return text;
    }

    std::vector<ProgressCall> calls;
    printer::ProgressHandler handler;
};

TEST_F(JobProgress, CallsAreMonotonicThrottledAndEndAtTheJobSize) {
    auto reference = Make(kHX);
    ASSERT_EQ(reference->PrintText(LongText().c_str()), kOk);
    const Bytes plain = line.written();

    auto printer = Make(kHX);
    line.set_max_write(100);         // the line takes 100 bytes a write
    clock.AdvanceOnEachReading(20);  // and each write takes time
    ASSERT_EQ(printer::RunPrintJob(*printer, handler, [&] { return printer->PrintText(LongText().c_str()); }), kOk);
    EXPECT_EQ(line.written(), plain);  // the same bytes as without progress

    ASSERT_GE(calls.size(), 3u);
    const auto total = static_cast<std::int32_t>(plain.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].total, total);
        if (i > 0) {
            EXPECT_GT(calls[i].sent, calls[i - 1].sent) << i;
        }
    }
    EXPECT_EQ(calls.back().sent, total);
    // 20 ms a reading, a report at most every 50 ms: never more than one
    // report per three writes, and one at the end.
    EXPECT_LE(calls.size(), static_cast<std::size_t>(total / 100 / 3 + 2));
}

TEST_F(JobProgress, AFailedLineEndsTheReportsWhereItStopped) {
    auto printer = Make(kHX);
    line.set_write_result(kSystemError);
    EXPECT_EQ(printer::RunPrintJob(*printer, handler, [&] { return printer->PrintText("abc"); }), kSystemError);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sent, 0);
    EXPECT_GT(calls[0].total, 0);
}

TEST_F(JobProgress, ARefusedJobSendsNothingAndReportsNothing) {
    auto printer = Make(kHX);
    EXPECT_EQ(printer::RunPrintJob(*printer, handler, [&] { return printer->PrintTextUtf8("\xFF"); }),
              kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
    EXPECT_TRUE(calls.empty());
    // The printer writes to its own line again afterwards.
    EXPECT_EQ(printer->Stream(), &line);
}

TEST_F(JobProgress, WithoutAHandlerTheJobWritesDirectly) {
    handler = {};
    auto printer = Make(kHX);
    ASSERT_EQ(printer::RunPrintJob(*printer, handler, [&] { return printer->PrintText("abc"); }), kOk);
    EXPECT_FALSE(line.written().empty());
    EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace morvane::test
