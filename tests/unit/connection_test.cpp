#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "core/connection.h"
#include "transport/result_codes.h"
#include "support/fake_clock.h"
#include "support/test_bytes.h"
#include "support/fake_serial_backend.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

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

// A printer that speaks the framed protocol on the fake device: it answers
// the probe, acknowledges data frames and hands out its identity on fetches.
// `fetchReply` decides how each fetch is answered (none: silence).
struct FramedPrinter {
    const char* name = "HX-41";
    Bytes pending;  // frame bytes not yet complete
    bool identityAsked = false;
    int fetches = 0;
    std::function<std::optional<Bytes>(int fetch, const Bytes& identity)> fetchReply = [](int, const Bytes& identity) {
        Bytes reply{0x81, 0x00, 0x00, static_cast<std::uint8_t>(identity.size())};
        reply.insert(reply.end(), identity.begin(), identity.end());
        return std::optional<Bytes>(reply);
    };

    Bytes Identity() const {
        Bytes reply(32, 0);
        std::memset(reply.data(), ' ', 22);
        std::memcpy(reply.data(), name, std::strlen(name));
        std::memcpy(reply.data() + 22, "100", 3);
        return reply;
    }

    void Attach(FakeSerialBackend& device) {
        device.respond = [this](FakeSerialBackend& d, const std::uint8_t* bytes, int n) {
            pending.insert(pending.end(), bytes, bytes + n);
            while (pending.size() >= 4) {
                const std::size_t length = static_cast<std::size_t>(pending[2] << 8 | pending[3]);
                if (pending.size() < 4 + length) return;
                const Bytes frame(pending.begin(), pending.begin() + static_cast<long>(4 + length));
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(4 + length));
                Answer(d, frame);
            }
        };
    }

    void Answer(FakeSerialBackend& d, const Bytes& frame) {
        Bytes reply;
        if (frame[0] == 0 && frame[1] == 0) {
            reply = {0x80, 0x00, 0x00, 0x00};
        } else if (frame[1] == 2) {
            identityAsked = identityAsked || (frame.size() == 6 && frame[4] == 0x1B && frame[5] == 0x5A);
            reply = {static_cast<std::uint8_t>(frame[0] | 0x80), 0x00, 0x00, 0x00};
        } else if (frame[1] == 3) {
            const bool answer = identityAsked;
            identityAsked = false;
            const auto scripted = fetchReply(fetches++, answer ? Identity() : Bytes{});
            if (!scripted) return;
            reply = *scripted;
        }
        d.input.insert(d.input.end(), reply.begin(), reply.end());
    }
};

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        auto owned = std::make_unique<FakeSerialBackend>();
        device = owned.get();
        connection = std::make_unique<Connection>(std::move(owned), clock);
    }
    FakeClock clock;
    FakeSerialBackend* device;
    std::unique_ptr<Connection> connection;
};

// The flag reaches the open port: RTS/CTS with it, no flow control at all
// without it (never XON/XOFF, which would swallow the printer's bytes).
TEST_F(ConnectionTest, FlowControlFlagSetsTheHandshakeOnTheOpenPort) {
    AnswerIdentity(*device, "HX-41");
    struct FlagCase {
        ExportFamily family;
        int flag;
        bool handshake;
    };
    const FlagCase cases[] = {{ExportFamily::kOld, 1, true},      {ExportFamily::kOld, 0, false},
                              {ExportFamily::kNew, 1, true},      {ExportFamily::kNew, 0, false},
                              {ExportFamily::kNew, 0x100, false},  // the newer exports look at the low byte
                              {ExportFamily::kOld, 0x100, true}};
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "family " << static_cast<int>(c.family) << ", flag " << c.flag);
        ASSERT_EQ(connection->Open(c.family, 3, 57600, c.flag), kOk);
        const transport::LineState line = device->line;
        connection->CloseAndRelease();
        EXPECT_EQ(line.outxCtsFlow, c.handshake);
        EXPECT_EQ(line.rtsControl, c.handshake ? 2 : 0);
        EXPECT_FALSE(line.outX);
        EXPECT_FALSE(line.inX);
        EXPECT_EQ(line.baudRate, 57600u);
        EXPECT_EQ(line.byteSize, 8);
        EXPECT_EQ(line.parity, 0);
        EXPECT_EQ(line.stopBits, 0);
    }
    EXPECT_EQ(device->openedName, "COM3");
    EXPECT_EQ(device->limits.readTotalConstant, 1000u);
    EXPECT_EQ(device->limits.writeTotalConstant, 1000u);
}

// A refused open must not touch the working connection: a software flow
// flag applied to the open port would swallow XOFF bytes of the printer.
TEST_F(ConnectionTest, AnOpenRefusedBecauseThePortIsOpenChangesNothing) {
    AnswerIdentity(*device, "ZL31");
    ASSERT_EQ(connection->Open(ExportFamily::kOld, 12, 115200, 0), kOk);
    printer::BasePrinter* printer = connection->Printer();
    ASSERT_NE(printer, nullptr);
    device->limits.readTotalConstant = 5;
    device->limits.writeTotalConstant = 5;
    const transport::LineState before = device->line;

    for (const auto family : {ExportFamily::kOld, ExportFamily::kNew}) {
        for (const int flag : {0, 1}) {
            EXPECT_EQ(connection->Open(family, 3, 9600, flag), kPortAlreadyOpen);
            EXPECT_EQ(connection->Printer(), printer);
            EXPECT_TRUE(device->open);
            EXPECT_EQ(device->opens, 1);
            EXPECT_EQ(device->line.baudRate, before.baudRate);
            EXPECT_EQ(device->line.outxCtsFlow, before.outxCtsFlow);
            EXPECT_EQ(device->line.outX, before.outX);
            EXPECT_EQ(device->line.inX, before.inX);
            EXPECT_EQ(device->line.rtsControl, before.rtsControl);
            EXPECT_EQ(device->limits.readTotalConstant, 5u);
            EXPECT_EQ(device->limits.writeTotalConstant, 5u);
            EXPECT_STREQ(connection->SerialPort().DeviceName(), "\\\\.\\COM12");
            EXPECT_EQ(connection->SerialPort().BaudRate(), 115200);
        }
    }
}

struct FailedReadCase {
    const char* name;
    std::optional<Bytes> fetchReply;  // none: the printer stays silent
};

class FailedIdentityRead : public ConnectionTest, public ::testing::WithParamInterface<FailedReadCase> {};

// A framed printer that does not answer one identity read makes that open
// fail; the failure must not stay behind for the opens that follow.
TEST_P(FailedIdentityRead, LeavesTheNextOpenClean) {
    FramedPrinter printer;
    printer.Attach(*device);
    const auto healthy = printer.fetchReply;
    const auto failure = GetParam().fetchReply;
    printer.fetchReply = [failure](int, const Bytes&) { return failure; };
    EXPECT_EQ(connection->Open(ExportFamily::kNew, 1, 115200, 0), kTimeout);
    EXPECT_FALSE(device->open);

    printer.fetchReply = healthy;
    for (const auto family : {ExportFamily::kOld, ExportFamily::kNew}) {
        const int fetches = printer.fetches;
        EXPECT_EQ(connection->Open(family, 1, 115200, 0), kOk);
        EXPECT_GT(printer.fetches, fetches);  // it did ask the printer
        EXPECT_NE(connection->Printer(), nullptr);
        connection->CloseAndRelease();
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, FailedIdentityRead,
                         ::testing::Values(FailedReadCase{"Silent", std::nullopt},
                                           FailedReadCase{"WrongChannel", Bytes{0x90, 0x00, 0x00, 0x00}},
                                           FailedReadCase{"FailedFlag", Bytes{0x81, 0x01, 0x00, 0x00}}),
                         CaseName());

TEST_F(ConnectionTest, AFramedPrinterThatMissesTheFirstIdentityQueryIsIdentifiedByTheSecond) {
    FramedPrinter printer;
    printer.Attach(*device);
    const auto healthy = printer.fetchReply;
    printer.fetchReply = [healthy](int fetch, const Bytes& identity) {
        return fetch == 0 ? std::nullopt : healthy(fetch, identity);
    };
    EXPECT_EQ(connection->Open(ExportFamily::kNew, 1, 115200, 0), kOk);
    EXPECT_NE(connection->Printer(), nullptr);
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
