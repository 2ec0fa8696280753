/*
 * Tests RS232Stream over a FakeSerialBackend that records the line state and time limits it is
 * given and can be told to fail. The fixture moves the backend into the stream but keeps a raw
 * pointer, so a test sets values through the stream and then reads or steers the backend. Settings
 * made while the port is closed are stored and applied by Open; on an open port they reach the
 * backend at once. Reading, writing, flushing, purging and setting flow control return
 * kSystemError on a closed port.
 */
#include <gtest/gtest.h>

#include "transport/result_codes.h"
#include "transport/rs232_stream.h"
#include "support/fake_serial_backend.h"

namespace morvane::test {
namespace {

using transport::LineState;
using transport::RS232Stream;
using transport::TimeLimits;

using FakeBackend = FakeSerialBackend;

class SerialPort : public ::testing::Test {
protected:
    // The raw pointer is only valid while port owns the backend, which lasts as long as the
    // fixture.
    SerialPort() {
        auto owned = std::make_unique<FakeBackend>();
        backend = owned.get();
        port = std::make_unique<RS232Stream>(std::move(owned));
    }
    FakeBackend* backend;
    std::unique_ptr<RS232Stream> port;
};

TEST_F(SerialPort, PortNumbersFormatAsDeviceNames) {
    const std::pair<int, const char*> cases[] = {
        {0, "COM0"}, {1, "COM1"}, {9, "COM9"}, {10, "\\\\.\\COM10"}, {255, "\\\\.\\COM255"}};
    for (const auto& [number, name] : cases) {
        EXPECT_EQ(port->SetPortNumber(number), kOk);
        EXPECT_STREQ(port->DeviceName(), name);
    }
}

// Once the port is open, renaming and reopening both return kPortAlreadyOpen, and the name stays
// COM3.
TEST_F(SerialPort, AnOpenPortKeepsItsName) {
    port->SetPortNumber(3);
    ASSERT_EQ(port->Open(), kOk);
    EXPECT_EQ(port->SetPortNumber(4), kPortAlreadyOpen);
    EXPECT_STREQ(port->DeviceName(), "COM3");
    EXPECT_EQ(port->Open(), kPortAlreadyOpen);
}

TEST_F(SerialPort, OpenConfiguresRawLineWithoutFlowControlAndTheRecordedSettings) {
    port->SetBaudRate(57600);
    port->SetReadTimeout(1000);
    port->SetWriteTimeout(700);
    EXPECT_EQ(port->SetFlowControl(1), kSystemError);  // closed: nothing recorded
    ASSERT_EQ(port->Open(), kOk);

    // After Open the backend holds the stored speed and time limits, 8 data bits, parity and stop
    // bits of 0, and every flow-control flag off.
    const LineState& s = backend->line;
    EXPECT_EQ(s.baudRate, 57600u);
    EXPECT_EQ(s.byteSize, 8);
    EXPECT_EQ(s.parity, 0);
    EXPECT_EQ(s.stopBits, 0);
    EXPECT_FALSE(s.outxCtsFlow);
    EXPECT_FALSE(s.outX);
    EXPECT_FALSE(s.inX);
    EXPECT_EQ(s.rtsControl, 0);
    EXPECT_EQ(s.dtrControl, 0);
    EXPECT_EQ(s.xonChar, 0x11);
    EXPECT_EQ(s.xoffChar, 0x13);
    EXPECT_EQ(backend->limits.readTotalConstant, 1000u);
    EXPECT_EQ(backend->limits.writeTotalConstant, 700u);
    EXPECT_EQ(backend->limits.readInterval, 0u);
}

// A line-state failure after the device opened must leave the port closed. The flag is cleared
// before the second case so that this failure comes from opening itself.
TEST_F(SerialPort, ConfigurationFailureClosesTheDevice) {
    backend->failSetLineState = true;
    EXPECT_EQ(port->Open(), kPortFailed);
    EXPECT_FALSE(port->IsOpen());
    backend->failSetLineState = false;
    backend->failOpen = true;
    EXPECT_EQ(port->Open(), kPortFailed);
}

// On an open port a new speed goes straight to the backend. When the backend refuses 12345, both
// the stored speed and the line keep 38400.
TEST_F(SerialPort, ASpeedTheDriverRejectsLeavesTheStoredSpeed) {
    ASSERT_EQ(port->Open(), kOk);
    port->SetBaudRate(38400);
    EXPECT_EQ(port->BaudRate(), 38400);
    EXPECT_EQ(backend->line.baudRate, 38400u);
    backend->rejectedRate = 12345;
    port->SetBaudRate(12345);
    EXPECT_EQ(port->BaudRate(), 38400);
    EXPECT_EQ(backend->line.baudRate, 38400u);
}

TEST_F(SerialPort, TimeLimitsApplyAtOnceOnAnOpenPort) {
    ASSERT_EQ(port->Open(), kOk);
    port->SetReadTimeout(250);
    EXPECT_EQ(backend->limits.readTotalConstant, 250u);
    EXPECT_EQ(port->ReadTimeout(), 250);
}

struct FlowCase {
    int mode;
    bool cts;
    bool xonOut;
    bool xonIn;
    std::uint8_t rts;
};

// The modes run in order on one open port, so each case also shows that the previous mode's bits
// are cleared; for example, mode 2 drops the CTS flag and RTS value that mode 1 set.
TEST_F(SerialPort, FlowControlModesSetTheirLineBits) {
    const FlowCase cases[] = {
        {0, false, false, false, 0},
        {1, true, false, false, 2},
        {2, false, true, true, 0},
    };
    ASSERT_EQ(port->Open(), kOk);
    for (const auto& c : cases) {
        EXPECT_EQ(port->SetFlowControl(c.mode), kOk) << c.mode;
        EXPECT_EQ(backend->line.outxCtsFlow, c.cts) << c.mode;
        EXPECT_EQ(backend->line.outX, c.xonOut) << c.mode;
        EXPECT_EQ(backend->line.inX, c.xonIn) << c.mode;
        EXPECT_EQ(backend->line.rtsControl, c.rts) << c.mode;
    }
    const LineState before = backend->line;
    EXPECT_EQ(port->SetFlowControl(7), kOk);  // unknown mode: written back unchanged
    EXPECT_EQ(backend->line.outX, before.outX);
    EXPECT_EQ(backend->line.rtsControl, before.rtsControl);
}

TEST_F(SerialPort, PlatformFailuresAreSystemErrors) {
    std::uint8_t byte = 0;
    EXPECT_EQ(port->Available(), kSystemError);  // closed port
    EXPECT_EQ(port->Read(&byte, 1), kSystemError);
    EXPECT_EQ(port->Write(&byte, 1), kSystemError);
    EXPECT_EQ(port->Flush(), kSystemError);
    EXPECT_EQ(port->PurgeInput(), kSystemError);
}

}  // namespace
}  // namespace morvane::test
