// A paced printer: it takes the host's bytes no faster than the line speed
// allows and answers each request only after the latency has passed. Both
// are lower bounds, so a slow machine cannot make these tests fail.
#include <gtest/gtest.h>

#include <chrono>

#include "host_line.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Frame;
using testing::HostLine;
using SteadyClock = std::chrono::steady_clock;

TEST(PacedPrinterTest, TakesBytesNoFasterThanTheLineCarriesThem) {
    Options options;
    options.framed = false;
    options.baud = 19200;  // 1920 bytes a second
    VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start());
    HostLine host(printer.DevicePath());
    ASSERT_TRUE(host.IsOpen());

    const Bytes text(960, 'x');  // half a second of line time
    const auto start = SteadyClock::now();
    ASSERT_TRUE(host.Write(text));
    ASSERT_TRUE(printer.WaitForReceived(0, text.size(), std::chrono::seconds(10)));
    EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(480));
    EXPECT_EQ(printer.Inspect(&PrinterView::Received, 0), text);
}

TEST(PacedPrinterTest, RepliesLeaveTheLatencyAfterTheirRequest) {
    Options options;
    options.latencyMs = 120;
    VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start());
    HostLine host(printer.DevicePath());
    ASSERT_TRUE(host.IsOpen());

    for (int round = 0; round < 2; ++round) {
        const auto start = SteadyClock::now();
        ASSERT_TRUE(host.Write(Frame(1, 2, {0x0A})));
        EXPECT_EQ(host.Read(4), (Bytes{0x81, 0x00, 0x00, 0x00}));
        EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(120));
    }
}

}  // namespace
}  // namespace morvane::virtualprinter
