#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base_printer.h"
#include "core/job_progress.h"
#include "morvane/virtual_printer.h"
#include "port_map.h"
#include "session/session.h"
#include "support/test_bytes.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

namespace vp = morvane::virtualprinter;

// Two printers, each on its own port and session: a framed HX-41 and a raw
// ZL-11, so that the two connections differ in protocol and model.
class TwoSessions : public ::testing::Test {
protected:
    static constexpr int kPorts[2] = {5, 6};
    static constexpr int kSpeed = 115200;

    void SetUp() override {
        const char* models[2] = {"HX-41", "ZL-11"};
        for (int i = 0; i < 2; ++i) {
            vp::Options options;
            options.model = vp::ModelIndexByName(models[i]);
            options.framed = i == 0;
            printers[i] = std::make_unique<vp::VirtualPrinter>(options);
            ASSERT_TRUE(printers[i]->Start());
            MapPort(kPorts[i], printers[i]->DevicePath());
        }
    }
    void TearDown() override {
        for (const int port : kPorts) MapPort(port, "");
    }

    // The printer's bytes as text, framing and line endings aside.
    std::string Printed(int i) const {
        const Bytes bytes = printers[i]->Inspect(&vp::PrinterView::Received, i == 0 ? 1 : 0);
        return std::string(bytes.begin(), bytes.end());
    }

    std::unique_ptr<vp::VirtualPrinter> printers[2];
    Session sessions[2];
};

struct Progress {
    int calls = 0;
    std::int32_t lastTotal = 0;
};

void MORVANE_CALL Count(std::int32_t, std::int32_t total, void* context) {
    auto* progress = static_cast<Progress*>(context);
    ++progress->calls;
    progress->lastTotal = total;
}

TEST_F(TwoSessions, PrintInterleavedEachOnItsOwnPrinter) {
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sessions[i].Connection().Open(ExportFamily::kNew, kPorts[i], kSpeed, 0), kOk) << i;
    // Each session found its own printer.
    EXPECT_EQ(sessions[0].Connection().Info().model, MORVANE_MODEL_HX41);
    EXPECT_EQ(sessions[1].Connection().Info().model, MORVANE_MODEL_ZL11);
    EXPECT_TRUE(sessions[0].PrinterIsFramed());
    EXPECT_FALSE(sessions[1].PrinterIsFramed());

    // Only the first session has someone listening to its jobs.
    Progress heard;
    sessions[0].Progress() = {Count, &heard};
    for (int line = 0; line < 4; ++line) {
        for (int i = 0; i < 2; ++i) {
            printer::BasePrinter& printer = *sessions[i].Printer();
            const std::string text = std::string(i == 0 ? "Kitchen " : "Counter ") + std::to_string(line) + "\n";
            ASSERT_EQ(
                printer::RunPrintJob(printer, sessions[i].Progress(), [&] { return printer.PrintText(text.c_str()); }),
                kOk);
        }
    }
    // A query answered proves every byte before it arrived.
    for (int i = 0; i < 2; ++i) EXPECT_GE(sessions[i].Printer()->GetPrinterSensors(), 0) << i;

    for (int i = 0; i < 2; ++i) {
        const std::string printed = Printed(i);
        const std::string mine = i == 0 ? "Kitchen " : "Counter ";
        const std::string theirs = i == 0 ? "Counter" : "Kitchen";
        std::size_t at = 0;
        for (int line = 0; line < 4; ++line) {
            at = printed.find(mine + std::to_string(line), at);
            ASSERT_NE(at, std::string::npos) << i << " line " << line;
        }
        EXPECT_EQ(printed.find(theirs), std::string::npos) << i;
    }
    EXPECT_EQ(heard.calls, 4);  // one report per short job, none from the other session's
    EXPECT_GT(heard.lastTotal, 0);

    // Each session's settings are its own printer's.
    for (int i = 0; i < 2; ++i) {
        char name[64] = {};
        ASSERT_NE(sessions[i].Settings(), nullptr);
        ASSERT_EQ(sessions[i].Settings()->Get("Identification:Name", name, sizeof name), kOk) << i;
        EXPECT_NE(std::string(name).find(i == 0 ? "HX" : "ZL"), std::string::npos) << name;
    }
    ASSERT_EQ(sessions[0].Settings()->Set("Print:Density", "120"), kOk);
    char density[16] = {};
    ASSERT_EQ(sessions[1].Settings()->Get("Print:Density", density, sizeof density), kOk);
    EXPECT_STRNE(density, "120");

    // Closing one leaves the other printing.
    sessions[0].Connection().CloseAndRelease();
    EXPECT_EQ(sessions[0].Printer(), nullptr);
    EXPECT_EQ(sessions[0].Settings(), nullptr);
    ASSERT_NE(sessions[1].Printer(), nullptr);
    EXPECT_EQ(sessions[1].Printer()->PrintText("Still here\n"), kOk);
    EXPECT_GE(sessions[1].Printer()->GetPrinterSensors(), 0);
    EXPECT_NE(Printed(1).find("Still here"), std::string::npos);
}

}  // namespace
}  // namespace morvane::test
