/*
 * Tests the progress and result-text exports against the virtual printer. Progress reports reach
 * the test through a C callback whose context is a vector of Report, and the fixture removes the
 * handler before each test's printer goes away. Result texts are checked code by code with a
 * parameterized suite, then across all library codes for messages that are known and distinct.
 */
#include <cstring>
#include <string>
#include <vector>

#include "support/test_names.h"
#include "vp_fixture.h"

namespace morvane::test {
namespace {

// One progress report: bytes sent so far and the job's total.
struct Report {
    int32_t sent;
    int32_t total;
};

// The context must be a std::vector<Report>* that outlives the handler's registration; each call
// appends one report.
void MORVANE_CALL Collect(int32_t sent, int32_t total, void* context) {
    static_cast<std::vector<Report>*>(context)->push_back({sent, total});
}

class ProgressExports : public VirtualPrinterTest {
protected:
    // Clearing the handler first keeps a later test's printing from calling Collect with a vector
    // from a finished test.
    void TearDown() override {
        quil_SetProgressHandler(nullptr, nullptr);
        VirtualPrinterTest::TearDown();
    }
};

TEST_F(ProgressExports, ReportsEndAtTheBytesThePrinterReceived) {
    auto& printer = StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    SyncWithPrinter();
    printer.ClearLog();
    std::vector<Report> reports;
    ASSERT_EQ(quil_SetProgressHandler(Collect, &reports), MORVANE_OK);
    std::string text;
    for (int i = 0; i < 300; ++i) text += "A line of a long receipt\n";
    ASSERT_EQ(quil_PrintText(text.c_str()), MORVANE_OK);
    SyncWithPrinter();

    ASSERT_FALSE(reports.empty());
    // The log was cleared before the job, so it holds the text plus the query sent by
    // SyncWithPrinter afterwards, which the reported total does not include.
    const auto received = static_cast<int32_t>(PrinterBytes().size()) - 2;  // less the sensor query
    // Starts at 1: each report must send strictly more than the one before and keep the first
    // report's total.
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GT(reports[i].sent, reports[i - 1].sent);
        EXPECT_EQ(reports[i].total, reports[0].total);
    }
    EXPECT_EQ(reports.back().sent, reports.back().total);
    EXPECT_EQ(reports.back().total, received);

    // Removed: the next job reports nothing and still prints.
    ASSERT_EQ(quil_SetProgressHandler(nullptr, &reports), MORVANE_OK);
    const std::size_t before = reports.size();
    EXPECT_EQ(quil_PrintTextUtf8("{=C}caf\xC3\xA9\n"), MORVANE_OK);
    EXPECT_EQ(reports.size(), before);
}

TEST_F(ProgressExports, NoPrinterOpenIsReportedWithoutCallingTheHandler) {
    std::vector<Report> reports;
    ASSERT_EQ(quil_SetProgressHandler(Collect, &reports), MORVANE_OK);
    EXPECT_EQ(quil_PrintTextUtf8("x"), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_PrintText("x"), MORVANE_ERR_TIMEOUT);
    EXPECT_TRUE(reports.empty());
}

struct ResultTextCase {
    const char* name;
    int32_t code;
    const char* text;
};

// A positive code such as 17 reads as success; -13 and INT32_MIN fall to the unknown message.
const ResultTextCase kResultTexts[] = {
    {"Ok", MORVANE_OK, "Success"},
    {"Count", 17, "Success"},
    {"General", MORVANE_ERR_GENERAL, "General failure (older exports: also no printer open)"},
    {"PortOpen", MORVANE_ERR_PORT_OPEN, "Port already open, or the printer is busy with another thread's call"},
    {"Timeout", MORVANE_ERR_TIMEOUT, "No answer in time or write failed (newer exports: also no printer open)"},
    {"Argument", MORVANE_ERR_ARGUMENT, "Invalid argument"},
    {"FrameError", MORVANE_ERR_FRAME_ERROR, "Unexpected reply from the printer"},
    {"Unknown", -13, "Unknown result code"},
    {"VeryNegative", INT32_MIN, "Unknown result code"},
};

class ResultText : public ::testing::TestWithParam<ResultTextCase> {};

TEST_P(ResultText, IsTheMessageOfTheCode) { EXPECT_STREQ(quil_GetResultText(GetParam().code), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Codes, ResultText, ::testing::ValuesIn(kResultTexts), CaseName());

TEST(ResultTexts, EveryLibraryCodeHasItsOwnMessage) {
    const int32_t codes[] = {0, -1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -20, -21};
    std::vector<std::string> seen;
    // Each text is compared with all earlier ones, so these 15 codes make 105 comparisons.
    for (int32_t code : codes) {
        const std::string text = quil_GetResultText(code);
        EXPECT_NE(text, "Unknown result code") << code;
        for (const std::string& other : seen) EXPECT_NE(text, other) << code;
        seen.push_back(text);
    }
}

}  // namespace
}  // namespace morvane::test
