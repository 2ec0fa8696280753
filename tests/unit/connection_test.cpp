#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "core/connection.h"
#include "session/session.h"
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

// A link found gone and opened again: the same model comes back as a new
// printer object on the same port, speed and flow control; another model
// or silence leaves the port closed, the old object in place and the link
// lost.
struct ReopenCase {
    const char* name;
    const char* answer;  // identity of the printer found at the address; null: none answers
    int result;
    LinkState state;
    bool newObject;
};

class LinkReopen : public ConnectionTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(LinkReopen, OnlyTheSameModelReconnects) {
    const ReopenCase& c = GetParam();
    AnswerIdentity(*device, "HX-41");
    ASSERT_EQ(connection->Open(ExportFamily::kNew, 3, 19200, 1), kOk);
    const auto generation = connection->PrinterGeneration();
    EXPECT_FALSE(connection->FindLinkLoss()) << "nothing is lost on a healthy line";
    device->lost = true;
    EXPECT_TRUE(connection->FindLinkLoss());
    EXPECT_FALSE(connection->FindLinkLoss()) << "a loss is found once";
    EXPECT_EQ(connection->GetLinkState(), LinkState::kLost);

    if (c.answer != nullptr)
        AnswerIdentity(*device, c.answer);
    else
        device->respond = nullptr;
    device->written.clear();
    const int opens = device->opens;
    EXPECT_EQ(connection->Reopen(), c.result);
    EXPECT_EQ(device->opens, opens + 1);
    EXPECT_EQ(device->openedName, "COM3");
    EXPECT_EQ(device->open, c.newObject);
    EXPECT_EQ(connection->GetLinkState(), c.state);
    EXPECT_EQ(connection->PrinterGeneration(), generation + (c.newObject ? 1 : 0));
    ASSERT_NE(connection->Printer(), nullptr) << "the old object stays when no new one came";
    EXPECT_EQ(connection->Info().model, MORVANE_MODEL_HX41);
    if (c.newObject) {
        EXPECT_EQ(device->line.baudRate, 19200u);
        EXPECT_EQ(device->line.rtsControl, 2) << "RTS/CTS again, as the open asked";
        // Identified anew, then reset as after an open.
        const Bytes reset{0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00};
        ASSERT_GE(device->written.size(), reset.size());
        EXPECT_EQ(Bytes(device->written.end() - static_cast<long>(reset.size()), device->written.end()), reset);
        EXPECT_FALSE(connection->FindLinkLoss()) << "the new open cleared the old line's loss";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LinkReopen,
                         ::testing::Values(ReopenCase{"SameModel", "HX-41", kOk, LinkState::kReconnected, true},
                                           ReopenCase{"OtherModel", "ZL-11", kNotSupported, LinkState::kLost, false},
                                           ReopenCase{"Silent", nullptr, kTimeout, LinkState::kLost, false}),
                         CaseName());

TEST_F(ConnectionTest, ANewOpenStartsAConnectedLinkAndThereIsNothingToReopenWithoutAPrinter) {
    EXPECT_EQ(connection->Reopen(), kTimeout);
    EXPECT_EQ(device->opens, 0);
    AnswerIdentity(*device, "HX-41");
    ASSERT_EQ(connection->Open(ExportFamily::kNew, 1, 9600, 0), kOk);
    device->lost = true;
    ASSERT_TRUE(connection->FindLinkLoss());
    connection->CloseAndRelease();
    ASSERT_EQ(connection->Open(ExportFamily::kNew, 1, 9600, 0), kOk);
    EXPECT_EQ(connection->GetLinkState(), LinkState::kConnected);
}

// After a printer call, as the exports ask: a lost link is noted, and
// reopened for the call to run again only when the session reconnects by
// itself and the call failed or lost its bytes on the way.
struct RecoverCase {
    const char* name;
    bool reconnect;
    bool lostBefore;  // found before the call (by a query)
    bool lost;        // the line reports its other end gone
    int result;       // of the call
    bool runAgain;
    LinkState state;
};

class LinkRecovery : public ::testing::TestWithParam<RecoverCase> {};

TEST_P(LinkRecovery, RunsAgainOnlyOnAReopenedLink) {
    const RecoverCase& c = GetParam();
    FakeClock clock;
    auto owned = std::make_unique<FakeSerialBackend>();
    FakeSerialBackend& device = *owned;
    Session session(std::move(owned), clock);
    AnswerIdentity(device, "HX-41");
    ASSERT_EQ(session.Connection().Open(ExportFamily::kNew, 1, 9600, 0), kOk);
    session.SetReconnect(c.reconnect);
    if (c.lostBefore) {
        device.lost = true;
        ASSERT_EQ(session.TakeLinkState(), LinkState::kLost);
    }
    device.lost = c.lost;
    const int opens = device.opens;

    EXPECT_EQ(session.RecoverLink(c.result), c.runAgain);
    EXPECT_EQ(device.opens, opens + (c.runAgain ? 1 : 0));
    EXPECT_EQ(session.Connection().GetLinkState(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, LinkRecovery,
    ::testing::Values(
        // A printer that only does not answer has not gone.
        RecoverCase{"TimeOutOnAHealthyLine", true, false, false, kTimeout, false, LinkState::kConnected},
        RecoverCase{"FailedWithoutReconnect", false, false, true, kSystemError, false, LinkState::kLost},
        RecoverCase{"FailedWithReconnect", true, false, true, kSystemError, true, LinkState::kReconnected},
        // The loss came to light during a call that wrote into the void.
        RecoverCase{"LossFoundDuringASucceededCall", true, false, true, kOk, true, LinkState::kReconnected},
        // A call that needs no line on a link lost before.
        RecoverCase{"SucceededOnALinkLostBefore", true, true, true, kOk, false, LinkState::kLost},
        RecoverCase{"FailedOnALinkLostBefore", true, true, true, kSystemError, true, LinkState::kReconnected}),
    CaseName());

TEST(LinkState, ReconnectedIsToldOnceAndNothingIsToldWithoutAnOpenLink) {
    FakeClock clock;
    auto owned = std::make_unique<FakeSerialBackend>();
    FakeSerialBackend& device = *owned;
    Session session(std::move(owned), clock);
    EXPECT_EQ(session.TakeLinkState(), std::nullopt) << "no printer";
    AnswerIdentity(device, "HX-41");
    ASSERT_EQ(session.Connection().Open(ExportFamily::kNew, 1, 9600, 0), kOk);
    session.SetReconnect(true);
    EXPECT_EQ(session.TakeLinkState(), LinkState::kConnected);

    // The query itself finds a loss the line reports.
    device.lost = true;
    EXPECT_EQ(session.TakeLinkState(), LinkState::kLost);
    ASSERT_TRUE(session.RecoverLink(kSystemError));
    EXPECT_EQ(session.TakeLinkState(), LinkState::kReconnected);
    EXPECT_EQ(session.TakeLinkState(), LinkState::kConnected);

    // A port closed on purpose is no link.
    session.Connection().ClosePort();
    EXPECT_EQ(session.TakeLinkState(), std::nullopt);
}

}  // namespace
}  // namespace morvane::test
