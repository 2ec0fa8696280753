#include <gtest/gtest.h>

#include <cstring>

#include "core/connection.h"
#include "transport/result_codes.h"
#include "support/fake_clock.h"
#include "support/test_bytes.h"
#include "support/fake_serial_backend.h"

namespace morvane::test {
namespace {

// A raw printer that answers ESC Z with the identity of `name`.
void AnswerIdentity(FakeSerialBackend& device, const char* name) {
    device.respond = [name](FakeSerialBackend& d, const std::uint8_t* bytes, int n) {
        if (n == 2 && bytes[0] == 0x1B && bytes[1] == 0x5A) {
            std::uint8_t reply[32];
            std::memset(reply, ' ', 22);
            std::memcpy(reply, name, std::strlen(name));
            std::memcpy(reply + 22, "100\0\0\0\0\0\0\0", 10);
            d.input.insert(d.input.end(), reply, reply + 32);
        }
    };
}

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        auto owned = std::make_unique<FakeSerialBackend>();
        device = owned.get();
        connection = std::make_unique<Connection>(std::move(owned));
    }
    FakeClock clock;
    FakeSerialBackend* device;
    std::unique_ptr<Connection> connection;
};

TEST_F(ConnectionTest, FlowControlFlagDoesNotChangeThePortConfiguration) {
    AnswerIdentity(*device, "HX-41");
    transport::LineState withFlag;
    transport::LineState withoutFlag;
    for (const auto family : {ExportFamily::kOld, ExportFamily::kNew}) {
        ASSERT_EQ(connection->Open(family, 3, 57600, 1), kOk);
        withFlag = device->line;
        connection->CloseAndRelease();
        ASSERT_EQ(connection->Open(family, 3, 57600, 0), kOk);
        withoutFlag = device->line;
        connection->CloseAndRelease();
        for (const auto& line : {withFlag, withoutFlag}) {
            EXPECT_EQ(line.baudRate, 57600u);
            EXPECT_FALSE(line.outxCtsFlow);
            EXPECT_FALSE(line.outX);
            EXPECT_FALSE(line.inX);
            EXPECT_EQ(line.rtsControl, 0);
            EXPECT_EQ(line.byteSize, 8);
            EXPECT_EQ(line.parity, 0);
            EXPECT_EQ(line.stopBits, 0);
        }
    }
    EXPECT_EQ(device->openedName, "COM3");
    EXPECT_EQ(device->limits.readTotalConstant, 1000u);
    EXPECT_EQ(device->limits.writeTotalConstant, 1000u);
}

TEST_F(ConnectionTest, ASecondOpenOnAConnectedPortAppliesTheLineSettingsAndKeepsTheConnection) {
    AnswerIdentity(*device, "ZL31");
    ASSERT_EQ(connection->Open(ExportFamily::kOld, 12, 115200, 0), kOk);
    printer::BasePrinter* printer = connection->Printer();
    device->limits.readTotalConstant = 5;
    device->limits.writeTotalConstant = 5;

    EXPECT_EQ(connection->Open(ExportFamily::kOld, 12, 19200, 1), kPortAlreadyOpen);
    EXPECT_EQ(connection->Printer(), printer);
    EXPECT_TRUE(device->open);
    EXPECT_EQ(device->opens, 1);
    EXPECT_EQ(device->line.baudRate, 19200u);
    EXPECT_TRUE(device->line.outxCtsFlow);  // the flag does act on an open port
    EXPECT_EQ(device->limits.readTotalConstant, 1000u);
    EXPECT_EQ(device->limits.writeTotalConstant, 1000u);
    EXPECT_EQ(device->openedName, "\\\\.\\COM12");

    // The newer family loses the printer object even though it then fails.
    EXPECT_EQ(connection->Open(ExportFamily::kNew, 12, 19200, 0), kPortAlreadyOpen);
    EXPECT_EQ(connection->Printer(), nullptr);
    EXPECT_TRUE(device->open);
}

TEST_F(ConnectionTest, ASilentPrinterIsAskedTwiceThenThePortIsClosed) {
    for (const auto family : {ExportFamily::kOld, ExportFamily::kNew}) {
        device->written.clear();
        const auto start = clock.NowMs();
        EXPECT_EQ(connection->Open(family, 1, 9600, 0), kTimeout);
        EXPECT_FALSE(device->open);
        // Probe, then ESC Z twice.
        EXPECT_EQ(device->written, (Bytes{0, 0, 0, 0, 0x1B, 0x5A, 0x1B, 0x5A}));
        // The probe and two identity attempts, 1000 ms each.
        EXPECT_GE(clock.NowMs() - start, 3000);
        EXPECT_LT(clock.NowMs() - start, 3100);
    }
}

TEST_F(ConnectionTest, AnUnrecognisedPrinterLeavesThePortOpenAndTheOldObjectInPlace) {
    AnswerIdentity(*device, "HX-41");
    ASSERT_EQ(connection->Open(ExportFamily::kOld, 2, 9600, 0), kOk);
    printer::BasePrinter* printer = connection->Printer();
    connection->ClosePort();
    AnswerIdentity(*device, "ACME 9000");
    EXPECT_EQ(connection->Open(ExportFamily::kOld, 2, 9600, 0), kNotSupported);
    EXPECT_TRUE(device->open);
    EXPECT_EQ(connection->Printer(), printer);
}

}  // namespace
}  // namespace morvane::test
