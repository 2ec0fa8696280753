// Print jobs through the exports, against the virtual printer on a
// pseudo-terminal: the receipt is the one the same calls print one by one,
// in fewer frames.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "vp_fixture.h"

namespace morvane::test {
namespace {

constexpr const char* kReceipt =
    "{=C}{+B}CORNER SHOP{-B}\n{=L}bread              1.20\nmilk               0.90\n"
    "{=R}{+B}total 2.10{-B}\n{=C}thank you\n";

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class PrintJobExports : public VirtualPrinterTest {
protected:
    vp::VirtualPrinter& Start() {
        vp::Options options;
        options.model = vp::ModelIndexByName("ZL-72");
        options.outputDir = folder_.Path().string();
        options.sensor = 0x21;
        return StartPrinter(options);
    }
    int DataFrames() const {
        int count = 0;
        for (const Bytes& frame : printer_->Inspect(&vp::PrinterView::Frames))
            if (frame.size() >= 4 && frame[0] == 1 && frame[1] == 2) ++count;
        return count;
    }

    TempDir folder_;
};

TEST_F(PrintJobExports, AJobOfTextAndCutPrintsTheSameReceiptInOneFrame) {
    auto& printer = Start();
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    printer.ClearLog();

    ASSERT_EQ(quil_PrintText(kReceipt), MORVANE_OK);
    ASSERT_EQ(quil_CutPaper(), MORVANE_OK);
    EXPECT_EQ(DataFrames(), 2);
    const Bytes oneByOne = PrinterBytes();

    printer.ClearLog();
    ASSERT_EQ(quil_BeginJob(), MORVANE_OK);
    ASSERT_EQ(quil_PrintText(kReceipt), MORVANE_OK);
    ASSERT_EQ(quil_CutPaper(), MORVANE_OK);
    EXPECT_EQ(DataFrames(), 0);
    ASSERT_EQ(quil_EndJob(), MORVANE_OK);
    EXPECT_EQ(DataFrames(), 1);
    EXPECT_EQ(PrinterBytes(), oneByOne);
    SyncWithPrinter();

    const auto written = printer.Inspect(&vp::PrinterView::WrittenReceipts);
    ASSERT_EQ(written.size(), 2u);
    const Bytes first = FileBytes(written[0]);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(FileBytes(written[1]), first);
}

// The rules around a job, as the exports report them.
TEST_F(PrintJobExports, BeginAndEndOutsideTheirPlaceAreRefused) {
    EXPECT_EQ(quil_BeginJob(), MORVANE_ERR_TIMEOUT);  // no printer
    EXPECT_EQ(quil_EndJob(), MORVANE_ERR_TIMEOUT);
    auto& printer = Start();
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    printer.ClearLog();
    EXPECT_EQ(quil_EndJob(), MORVANE_ERR_ARGUMENT);  // no job
    ASSERT_EQ(quil_BeginJob(), MORVANE_OK);
    ASSERT_EQ(PrnText(kReceipt), 0);  // the older family collects too
    EXPECT_EQ(quil_BeginJob(), MORVANE_ERR_PORT_OPEN);
    // A question inside the job: everything before it goes out first.
    EXPECT_EQ(quil_GetPrinterSensors(), 0x21);
    EXPECT_EQ(DataFrames(), 1);
    ASSERT_EQ(quil_CutPaper(), MORVANE_OK);
    EXPECT_EQ(DataFrames(), 1);
    EXPECT_EQ(quil_EndJob(), MORVANE_OK);
    EXPECT_EQ(DataFrames(), 2);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Cuts), 1);
}

// Closing with a job open sends the job, as closing a file writes it.
TEST_F(PrintJobExports, ClosingWithAJobOpenSendsTheJob) {
    auto& printer = Start();
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    printer.ClearLog();
    ASSERT_EQ(quil_BeginJob(), MORVANE_OK);
    ASSERT_EQ(quil_PrintText(kReceipt), MORVANE_OK);
    ASSERT_EQ(quil_CutPaper(), MORVANE_OK);
    EXPECT_EQ(quil_ClosePrinter(), MORVANE_OK);
    EXPECT_EQ(DataFrames(), 1);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Cuts), 1);
    EXPECT_EQ(quil_EndJob(), MORVANE_ERR_TIMEOUT);  // the printer is gone, and the job with it
}

}  // namespace
}  // namespace morvane::test
