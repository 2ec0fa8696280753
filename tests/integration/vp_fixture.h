#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvane/virtual_printer.h"
#include "port_map.h"
#include "support/test_bytes.h"
#include "tarvPPMorvane.h"

namespace morvane::test {

namespace vp = morvane::virtualprinter;

// The text the printer printed on the receipt in progress, line by line.
inline std::string PrintedText(const vp::VirtualPrinter& printer) {
    std::string text;
    int line = -1;
    for (const vp::TextRun& run : printer.Inspect(&vp::PrinterView::TextRuns)) {
        if (line >= 0 && run.line != line) text += '\n';
        line = run.line;
        text += run.text;
    }
    return text;
}

// A virtual printer on a pseudo-terminal, reachable by the library as
// port kPort (under Wine: COM7 of the prefix, the printer running natively). Every test ends with the connection closed
// and released.
class VirtualPrinterTest : public ::testing::Test {
protected:
    static constexpr int kPort = 7;
    static constexpr int kSpeed = 115200;

    void TearDown() override {
        quil_ClosePrinter();
        MapPort(kPort, "");
    }

    vp::VirtualPrinter& StartPrinter(vp::Options options) {
        printer_ = std::make_unique<vp::VirtualPrinter>(std::move(options));
        EXPECT_TRUE(printer_->Start());
        MapPort(kPort, printer_->DevicePath());
        return *printer_;
    }
    vp::VirtualPrinter& StartPrinter(const char* model, bool framed) {
        vp::Options options;
        options.model = vp::ModelIndexByName(model);
        options.framed = framed;
        return StartPrinter(options);
    }
    // A raw line is read by the printer on its own time: a query whose
    // answer has come back proves that everything sent before it arrived.
    static void SyncWithPrinter() { ASSERT_NE(quil_GetPrinterSensors(), MORVANE_ERR_TIMEOUT); }

    // Printer-channel bytes the printer received: framed channel 1, or the
    // raw line without the protocol probe.
    Bytes PrinterBytes() const {
        if (printer_->GetOptions().framed) return printer_->Inspect(&vp::PrinterView::Received, 1);
        Bytes raw = printer_->Inspect(&vp::PrinterView::Received, 0);
        const Bytes probe{0, 0, 0, 0};
        if (raw.size() >= 4 && Bytes(raw.begin(), raw.begin() + 4) == probe) raw.erase(raw.begin(), raw.begin() + 4);
        return raw;
    }

    std::unique_ptr<vp::VirtualPrinter> printer_;
};

}  // namespace morvane::test
