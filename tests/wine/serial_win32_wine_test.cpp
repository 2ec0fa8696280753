// The Win32 serial back end on a COM port of the Wine prefix that leads to
// the virtual printer's pseudo-terminal: what Wine's serial driver shows of
// line settings, time limits, queues and transfers.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "morvane/virtual_printer.h"
#include "port_map.h"
#include "transport/serial_win32.h"

namespace morvane::test {
namespace {

namespace vp = morvane::virtualprinter;
using transport::LineState;
using transport::TimeLimits;
using transport::Win32SerialBackend;

// Each test starts its own unframed virtual printer, links COM12 to its pseudo-terminal and opens
// the port; TearDown closes the port and unlinks it so the next test links afresh.
class Win32SerialOnWine : public ::testing::Test {
protected:
    // Must match the number in the name opened in SetUp.
    static constexpr int kPort = 12;  // the "\\.\COM12" form of the name

    void SetUp() override {
        vp::Options options;
        options.framed = false;
        printer_ = std::make_unique<vp::VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start());
        // The COM port must lead to the printer's device before Open, or the open has nothing to
        // reach.
        MapPort(kPort, printer_->DevicePath());
        ASSERT_TRUE(port_.Open("\\\\.\\COM12")) << "error " << port_.LastError();
    }
    void TearDown() override {
        // The port is closed before its link is removed.
        port_.Close();
        MapPort(kPort, "");
    }

    std::unique_ptr<vp::VirtualPrinter> printer_;
    Win32SerialBackend port_;
};

TEST_F(Win32SerialOnWine, LineSettingsAreWrittenAndReadBack) {
    LineState state;
    ASSERT_TRUE(port_.GetLineState(state));
    // Each field set here is read back below unchanged.
    state.baudRate = 9600;
    state.byteSize = 8;
    state.parity = 0;
    state.stopBits = 0;
    state.outX = state.inX = false;
    state.outxCtsFlow = false;
    ASSERT_TRUE(port_.SetLineState(state)) << "error " << port_.LastError();
    LineState back;
    ASSERT_TRUE(port_.GetLineState(back));
    EXPECT_EQ(back.baudRate, 9600u);
    EXPECT_EQ(back.byteSize, 8);
    EXPECT_EQ(back.parity, 0);
    EXPECT_EQ(back.stopBits, 0);
    EXPECT_FALSE(back.outX);
    EXPECT_FALSE(back.outxCtsFlow);
}

TEST_F(Win32SerialOnWine, BytesGoBothWaysAndTheInputQueueCountsThem) {
    TimeLimits limits;
    // One-second total limits keep a stalled read or write from hanging the test.
    limits.readTotalConstant = 1000;
    limits.writeTotalConstant = 1000;
    ASSERT_TRUE(port_.SetTimeLimits(limits));
    TimeLimits back;
    ASSERT_TRUE(port_.GetTimeLimits(back));
    EXPECT_EQ(back.readTotalConstant, 1000u);
    EXPECT_EQ(back.writeTotalConstant, 1000u);

    const std::uint8_t text[] = {'W', 'i', 'n', 'e', '\n'};
    int put = 0;
    ASSERT_TRUE(port_.Write(text, 5, put));
    EXPECT_EQ(put, 5);
    // Drain waits until the written bytes have left the port before the printer is asked for them.
    ASSERT_TRUE(port_.Drain());
    ASSERT_TRUE(printer_->WaitForReceived(0, 5, std::chrono::seconds(2)));
    EXPECT_EQ(printer_->Inspect(&vp::PrinterView::Received, 0), std::vector<std::uint8_t>(text, text + 5));

    // The reply includes the XOFF (0x13) and XON (0x11) control bytes, which the read must return
    // as ordinary data.
    const std::uint8_t reply[] = {1, 2, 3, 0x13, 0x11};
    printer_->QueueForHost(0, reply);
    int count = 0;
    // Polls up to 100 times with 10 ms sleeps, about a second, for the server's bytes to reach the
    // input queue.
    for (int tries = 0; tries < 100 && count < 5; ++tries) {
        ASSERT_TRUE(port_.InputQueue(count));
        if (count < 5) Sleep(10);
    }
    EXPECT_EQ(count, 5);
    std::uint8_t got[8] = {};
    int read = 0;
    ASSERT_TRUE(port_.Read(got, 5, read));
    EXPECT_EQ(read, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 5), std::vector<std::uint8_t>(reply, reply + 5));
}

TEST_F(Win32SerialOnWine, AReadEndsAtItsTimeLimitAndPurgedInputIsGone) {
    TimeLimits limits;
    // A 300 ms total limit with no bytes coming makes the read return after that time.
    limits.readTotalConstant = 300;
    ASSERT_TRUE(port_.SetTimeLimits(limits));
    std::uint8_t got[4] = {};
    int read = -1;
    ASSERT_TRUE(port_.Read(got, 4, read));  // nothing comes: the limit ends it
    EXPECT_EQ(read, 0);

    const std::uint8_t reply[] = {7, 7, 7};
    printer_->QueueForHost(0, reply);
    int count = 0;
    for (int tries = 0; tries < 100 && count < 3; ++tries) {
        ASSERT_TRUE(port_.InputQueue(count));
        if (count < 3) Sleep(10);
    }
    ASSERT_EQ(count, 3);
    // Purging drops the three queued bytes, so the queue count must fall to zero.
    ASSERT_TRUE(port_.PurgeInput());
    ASSERT_TRUE(port_.InputQueue(count));
    EXPECT_EQ(count, 0);
}

// With no read limit a read hands over what is there and returns, instead
// of waiting for every byte asked for (the driver's meaning of all zeros).
TEST_F(Win32SerialOnWine, AReadWithoutALimitReturnsWhatIsThere) {
    // A default TimeLimits is checked to read back as zero for both read fields.
    ASSERT_TRUE(port_.SetTimeLimits(TimeLimits{}));
    TimeLimits back;
    ASSERT_TRUE(port_.GetTimeLimits(back));
    EXPECT_EQ(back.readInterval, 0u);
    EXPECT_EQ(back.readTotalConstant, 0u);
    std::uint8_t got[4] = {};
    int read = -1;
    ASSERT_TRUE(port_.Read(got, 4, read));
    EXPECT_EQ(read, 0);
}

}  // namespace
}  // namespace morvane::test
