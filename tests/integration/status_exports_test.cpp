// The printer's status and job completion through the exports, against a
// virtual printer whose paper and cover the test changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vp_fixture.h"

namespace morvane::test {
namespace {

// Zero-fills a status and sets size to the struct's full size. quil_GetPrinterStatus refuses
// anything smaller.
MorvaneStatus EmptyStatus() {
    MorvaneStatus status{};
    status.size = sizeof status;
    return status;
}

// What the printer printed, line ends left out.
std::string PrintedText(const vp::VirtualPrinter& printer) {
    // Both CR and LF are dropped, so text from separate jobs compares as one string, such as
    // "first partsecond part".
    std::string text;
    for (const std::uint8_t byte : printer.Inspect(&vp::PrinterView::Printed))
        if (byte != '\n' && byte != '\r') text += static_cast<char>(byte);
    return text;
}

// Starts a framed ZL-72 and opens it with the newer call. TearDown turns the print wait off and
// removes the handler, so no later test inherits them or reaches a HandlerCalls that has gone out
// of scope.
class StatusExportsTest : public VirtualPrinterTest {
protected:
    void SetUp() override {
        StartPrinter("ZL-72", true);
        ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    }
    void TearDown() override {
        quil_SetWaitPrinted(0);
        quil_SetStatusHandler(nullptr, nullptr);
        VirtualPrinterTest::TearDown();
    }
};

// One sensor byte and the three flags quil_GetPrinterStatus should decode from it.
struct SensorCase {
    std::uint8_t sensor;
    std::uint8_t nearEnd;
    std::uint8_t out;
    std::uint8_t cover;
};

TEST_F(StatusExportsTest, SensorByteDecodesIntoTheNamedFields) {
    // The table maps bits to flags. 0x01 or 0x02 set near end, 0x04 or 0x08 set paper out, and
    // 0x20 sets cover open; 0x10, 0x40 and 0x80 set none of them. For example, 0xFA has 0x02, 0x08
    // and 0x20 set, so all three flags are 1.
    const SensorCase cases[] = {
        {0x00, 0, 0, 0}, {0x01, 1, 0, 0}, {0x02, 1, 0, 0}, {0x03, 1, 0, 0}, {0x04, 0, 1, 0},
        {0x08, 0, 1, 0}, {0x0C, 0, 1, 0}, {0x0F, 1, 1, 0}, {0x20, 0, 0, 1}, {0x10, 0, 0, 0},
        {0xC0, 0, 0, 0}, {0xFA, 1, 1, 1}, {0xFF, 1, 1, 1},
    };
    for (const SensorCase& c : cases) {
        // Tags any failure with the case's sensor byte.
        SCOPED_TRACE(static_cast<int>(c.sensor));
        printer_->SetSensorByte(c.sensor);
        MorvaneStatus status = EmptyStatus();
        // 0xFA and 0xFF read as -6 and -1 through quil_GetPrinterSensors;
        // the status keeps them apart from the codes.
        ASSERT_EQ(quil_GetPrinterStatus(&status), MORVANE_OK);
        EXPECT_EQ(status.sensor, c.sensor);
        EXPECT_EQ(status.paperNearEnd, c.nearEnd);
        EXPECT_EQ(status.paperOut, c.out);
        EXPECT_EQ(status.coverOpen, c.cover);
        // framed is 1 because SetUp started the printer with the framed protocol.
        EXPECT_EQ(status.framed, 1);
        EXPECT_EQ(status.batteryPercent, -1);  // the ZL-72 has no battery
    }
}

TEST_F(StatusExportsTest, BadArgumentsAndNoPrinter) {
    EXPECT_EQ(quil_GetPrinterStatus(nullptr), MORVANE_ERR_ARGUMENT);
    MorvaneStatus status = EmptyStatus();
    // A size just one byte short is already refused.
    status.size = sizeof status - 1;
    EXPECT_EQ(quil_GetPrinterStatus(&status), MORVANE_ERR_ARGUMENT);
    // A 0 ms wait and a negative default wait are both argument errors. SetWaitPrinted accepts 0,
    // which turns the wait off, as TearDown uses.
    EXPECT_EQ(quil_WaitPrinted(0), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_SetWaitPrinted(-1), MORVANE_ERR_ARGUMENT);
    quil_ClosePrinter();
    status = EmptyStatus();
    // With the printer closed, the status and the wait both time out, not fail on an argument.
    EXPECT_EQ(quil_GetPrinterStatus(&status), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_WaitPrinted(100), MORVANE_ERR_TIMEOUT);
}

TEST_F(StatusExportsTest, WaitPrintedSaysPrintedPaperOutOrCoverOpen) {
    ASSERT_EQ(quil_PrintText("first part\n"), MORVANE_OK);
    EXPECT_EQ(quil_WaitPrinted(2000), MORVANE_OK);
    EXPECT_EQ(PrintedText(*printer_), "first part");

    // The paper runs out in the middle of the receipt: the rest is kept.
    printer_->ChangePaper(vp::PaperChange::kOut);
    ASSERT_EQ(quil_PrintText("second part\n"), MORVANE_OK);
    ASSERT_EQ(quil_CutPaper(), MORVANE_OK);
    // Nothing more prints while the paper is out, so the wait ends with paper out rather than a
    // timeout.
    EXPECT_EQ(quil_WaitPrinted(2000), MORVANE_ERR_PAPER_OUT);
    EXPECT_EQ(PrintedText(*printer_), "first part");
    // Loading paper lets the held text through, and the queued cut happens once.
    printer_->ChangePaper(vp::PaperChange::kLoad);
    EXPECT_EQ(quil_WaitPrinted(2000), MORVANE_OK);
    EXPECT_EQ(PrintedText(*printer_), "first partsecond part");
    EXPECT_EQ(printer_->Inspect(&vp::PrinterView::Cuts), 1);

    printer_->ChangePaper(vp::PaperChange::kCoverOpen);
    // The cover is checked even with no job pending.
    EXPECT_EQ(quil_WaitPrinted(2000), MORVANE_ERR_COVER_OPEN);
    EXPECT_STREQ(quil_GetResultText(MORVANE_ERR_COVER_OPEN), "Printer cover open");
    EXPECT_STREQ(quil_GetResultText(MORVANE_ERR_PAPER_OUT), "Printer out of paper");
}

TEST_F(StatusExportsTest, WaitPrintedGivesUpOnASilentPrinter) {
    vp::Faults faults;
    faults.silent = true;
    printer_->SetFaults(faults);
    // The printer never answers, so a short 300 ms wait is enough to reach the timeout.
    EXPECT_EQ(quil_WaitPrinted(300), MORVANE_ERR_TIMEOUT);
    MorvaneStatus status = EmptyStatus();
    EXPECT_EQ(quil_GetPrinterStatus(&status), MORVANE_ERR_TIMEOUT);
    // The caller's size stays as set even though the call fails.
    EXPECT_EQ(status.size, sizeof status);
    EXPECT_EQ(status.framed, 1);  // what the connection knows is there all the same
}

TEST_F(StatusExportsTest, PrintingCallsEndWithTheWaitWhenAsked) {
    // A nonzero default wait makes each newer printing call return the result of waiting up to
    // 2000 ms for its output.
    ASSERT_EQ(quil_SetWaitPrinted(2000), MORVANE_OK);
    EXPECT_EQ(quil_PrintText("one\n"), MORVANE_OK);
    printer_->ChangePaper(vp::PaperChange::kOut);
    // The text is accepted, but the wait reports paper out. Cut, feed and self-test behave the
    // same way.
    EXPECT_EQ(quil_PrintText("two\n"), MORVANE_ERR_PAPER_OUT);
    EXPECT_EQ(quil_CutPaper(), MORVANE_ERR_PAPER_OUT);
    EXPECT_EQ(quil_FeedPaper(10), MORVANE_ERR_PAPER_OUT);
    EXPECT_EQ(quil_PrintSelfTest(), MORVANE_ERR_PAPER_OUT);
    // The older family and the queries are as they were.
    EXPECT_EQ(PrnText("three\n"), MORVANE_OK);
    // The query returns its value directly, with no wait's error in its place.
    EXPECT_EQ(quil_GetPaperWidth(), 576);
    // A refused argument sends nothing and waits for nothing.
    EXPECT_EQ(quil_PrintText(nullptr), MORVANE_ERR_ARGUMENT);
    printer_->ChangePaper(vp::PaperChange::kLoad);
    EXPECT_EQ(quil_PrintText("four\n"), MORVANE_OK);
    // Once paper is loaded, all four texts print, including the two sent while it was out and the
    // older family's text.
    EXPECT_EQ(PrintedText(*printer_), "onetwothreefour");
    // With the wait off, printing returns OK even with no paper.
    ASSERT_EQ(quil_SetWaitPrinted(0), MORVANE_OK);
    printer_->ChangePaper(vp::PaperChange::kOut);
    EXPECT_EQ(quil_PrintText("five\n"), MORVANE_OK);
}

// Keeps copies rather than pointers, so each change can be checked after the handler returns.
struct HandlerCalls {
    std::vector<MorvaneStatus> seen;
};

// The context is the HandlerCalls given to quil_SetStatusHandler.
void MORVANE_CALL RecordStatus(const MorvaneStatus* status, void* context) {
    static_cast<HandlerCalls*>(context)->seen.push_back(*status);
}

TEST_F(StatusExportsTest, HandlerHearsEachChangeOnce) {
    HandlerCalls calls;
    ASSERT_EQ(quil_SetStatusHandler(RecordStatus, &calls), MORVANE_OK);
    MorvaneStatus status = EmptyStatus();
    ASSERT_EQ(quil_GetPrinterStatus(&status), MORVANE_OK);
    EXPECT_TRUE(calls.seen.empty());  // paper present and cover closed: no change

    printer_->ChangePaper(vp::PaperChange::kNearEnd);
    ASSERT_EQ(quil_GetPrinterStatus(&status), MORVANE_OK);
    // The wait also reads the status. The near-end change was already reported by
    // GetPrinterStatus, so it is not reported again.
    ASSERT_EQ(quil_WaitPrinted(2000), MORVANE_OK);  // near end still prints
    ASSERT_EQ(calls.seen.size(), 1u);
    EXPECT_EQ(calls.seen[0].paperNearEnd, 1);
    EXPECT_EQ(calls.seen[0].paperOut, 0);

    printer_->ChangePaper(vp::PaperChange::kOut);
    EXPECT_EQ(quil_WaitPrinted(2000), MORVANE_ERR_PAPER_OUT);
    ASSERT_EQ(calls.seen.size(), 2u);
    EXPECT_EQ(calls.seen[1].paperOut, 1);

    printer_->ChangePaper(vp::PaperChange::kLoad);
    // Reloading paper clears both flags. That is a change too, so it reaches the handler.
    ASSERT_EQ(quil_GetPrinterStatus(&status), MORVANE_OK);
    ASSERT_EQ(calls.seen.size(), 3u);
    EXPECT_EQ(calls.seen[2].paperNearEnd, 0);
    EXPECT_EQ(calls.seen[2].paperOut, 0);

    // Once the handler is removed, a further change reaches nobody and the count stays at three.
    ASSERT_EQ(quil_SetStatusHandler(nullptr, nullptr), MORVANE_OK);
    printer_->ChangePaper(vp::PaperChange::kOut);
    ASSERT_EQ(quil_GetPrinterStatus(&status), MORVANE_OK);
    EXPECT_EQ(calls.seen.size(), 3u);
}

}  // namespace
}  // namespace morvane::test
