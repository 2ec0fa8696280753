/*
 * Checks ProtocolStream, which frames writes for one channel over a plain stream and serves reads
 * through fetch requests, against a scripted line and a fake clock. A write is cut into chunks of
 * at most 2048 bytes, each sent as a frame and answered by a four-byte reply; a busy reply makes
 * it wait 50 ms and resend the same frame, for up to 30 s per chunk. A read sends one fetch and
 * keeps the reply's payload for later reads, and a failed fetch stays pending until input is
 * purged. DetectProtocol sends a four-byte zero probe and decides from the answer whether the line
 * is framed.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "transport/result_codes.h"
#include "support/fake_clock.h"
#include "support/scripted_stream.h"
#include "transport/protocol_stream.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using transport::ProtocolStream;

// Reply first bytes are 0x80 plus the channel, 0x81 for channel 1 and 0x90 for channel 16 in the
// cases below; the second byte holds the flags, and bytes 2 and 3 give the payload length.
const Bytes kAck{0x81, 0x00, 0x00, 0x00};
const Bytes kBusy{0x81, 0x02, 0x00, 0x00};
const Bytes kFetch{0x01, 0x03, 0x00, 0x00};

class ProtocolStreamTest : public ::testing::Test {
protected:
    FakeClock clock;
    ScriptedStream line{clock};
    // Every test here talks on channel 1 unless it builds its own stream.
    ProtocolStream channel{&line, 1};
};

// 5000 bytes split as 2048, 2048 and 904; the one busy reply to the second chunk causes a 50 ms
// wait and the same frame again, and Write still reports all 5000 bytes.
TEST_F(ProtocolStreamTest, WritesInAcknowledgedFramesAndResendsWhatThePrinterWasBusyFor) {
    Bytes data(5000);
    std::iota(data.begin(), data.end(), 0);
    const Bytes first(data.begin(), data.begin() + 2048);
    const Bytes second(data.begin() + 2048, data.begin() + 4096);
    const Bytes third(data.begin() + 4096, data.end());
    line.Expect(Frame(1, 2, first), kAck)
        .Expect(Frame(1, 2, second), kBusy)
        .Expect(Frame(1, 2, second), kAck)
        .Expect(Frame(1, 2, third), kAck);

    EXPECT_EQ(channel.Write(data.data(), 5000), 5000);
    EXPECT_TRUE(line.ScriptDone());
    const Bytes expected = Concat({Frame(1, 2, first), Frame(1, 2, second), Frame(1, 2, second), Frame(1, 2, third)});
    EXPECT_EQ(line.written(), expected);
    EXPECT_EQ(third.size(), 904u);
    EXPECT_EQ(clock.slept(), 50);  // the one busy wait
}

// The limit is documented with the exports: 30 s of busy replies to one chunk.
constexpr std::int64_t kBusyLimitMs = 30000;

TEST_F(ProtocolStreamTest, AChunkThePrinterKeepsRefusingAsBusyIsGivenUp) {
    const std::uint8_t data = 0x55;
    // Far more busy replies than the limit allows.
    for (int i = 0; i < 2000; ++i) line.Expect(Frame(1, 2, {data}), kBusy);
    const auto start = clock.NowMs();
    EXPECT_EQ(channel.Write(&data, 1), kTimeout);
    EXPECT_FALSE(line.ScriptDone());
    // The write gives up once the busy time reaches the limit, at most one second later.
    EXPECT_GE(clock.NowMs() - start, kBusyLimitMs);
    EXPECT_LT(clock.NowMs() - start, kBusyLimitMs + 1000);
}

TEST_F(ProtocolStreamTest, TheBusyLimitCountsForEachChunkOnItsOwn) {
    // Two chunks, each refused for 20 s: 40 s in all, and still delivered.
    Bytes data(2049, 0x11);
    const Bytes first(data.begin(), data.begin() + 2048);
    const Bytes second(data.begin() + 2048, data.end());
    for (const Bytes* chunk : {&first, &second}) {
        for (int i = 0; i < 400; ++i) line.Expect(Frame(1, 2, *chunk), kBusy);
        line.Expect(Frame(1, 2, *chunk), kAck);
    }
    EXPECT_EQ(channel.Write(data.data(), 2049), 2049);
    EXPECT_TRUE(line.ScriptDone());
    EXPECT_EQ(clock.slept(), 800 * 50);
}

TEST_F(ProtocolStreamTest, WriteOfNothingSendsNoFrame) {
    // Null data or zero length returns 0 without a frame, but each call still purges input once,
    // giving two purges.
    EXPECT_EQ(channel.Write(nullptr, 10), 0);
    const std::uint8_t byte = 1;
    EXPECT_EQ(channel.Write(&byte, 0), 0);
    EXPECT_TRUE(line.written().empty());
    EXPECT_EQ(line.purges(), 2);
}

TEST_F(ProtocolStreamTest, ReadServesFetchedBytesWithoutAnotherRoundTrip) {
    Bytes identity(32, 'A');
    // Header length 0x0020 announces 32 payload bytes, which follow in the same reply.
    line.Expect(kFetch, Concat({{0x81, 0x00, 0x00, 0x20}, identity}));
    std::uint8_t buffer[32];
    // Reading 10 of the 32 leaves 22 pending, and both Pending and Available report them without
    // another fetch.
    EXPECT_EQ(channel.Read(buffer, 10), 10);
    EXPECT_EQ(channel.Pending(), 22);
    EXPECT_EQ(channel.Available(), 22);
    EXPECT_EQ(line.written(), kFetch);  // a single fetch
    EXPECT_EQ(channel.Read(buffer, 32), 22);
}

TEST_F(ProtocolStreamTest, AFailedFetchStaysPendingUntilInputIsPurged) {
    // No reply header ever comes: the fetch times out after 3000 ms.
    EXPECT_EQ(channel.Available(), kTimeout);
    EXPECT_EQ(channel.Available(), kTimeout);
    EXPECT_EQ(line.written(), kFetch);  // no second round trip
    line.Expect(kFetch, {0x81, 0x00, 0x00, 0x01, 0x42});
    // Purging clears the failed state, so the next Available sends a new fetch and sees its one
    // byte.
    channel.PurgeInput();
    EXPECT_EQ(channel.Available(), 1);
}

struct ReplyCase {
    const char* name;
    int channel;
    Bytes reply;
    int expected;
};

class ReplyCases : public ProtocolStreamTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyCases, BadRepliesGiveTheirCodes) {
    const auto& c = GetParam();
    ProtocolStream stream(&line, c.channel);
    const std::uint8_t data = 0x55;
    line.Expect(Frame(static_cast<std::uint8_t>(c.channel), 2, {data}), c.reply);
    EXPECT_EQ(stream.Write(&data, 1), c.expected);
}

// Channel 16 rejects a reply meant for channel 1; flag 0x01 and 0x04 map to their own codes;
// length 0x0801 is 2049, over the 2048 limit; a missing or short payload times out.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyCases,
                         ::testing::Values(ReplyCase{"Acknowledged", 1, kAck, 1},
                                           ReplyCase{"PeripheralChannelGetsPrinterReply", 16, kAck, kFrameError},
                                           ReplyCase{"PeripheralAcknowledged", 16, {0x90, 0x00, 0x00, 0x00}, 1},
                                           ReplyCase{"FailedFlag", 1, {0x81, 0x01, 0x00, 0x00}, kFrameFailed},
                                           ReplyCase{"ErrorFlag", 1, {0x81, 0x04, 0x00, 0x00}, kFrameError},
                                           ReplyCase{"OversizedPayload", 1, {0x81, 0x00, 0x08, 0x01}, kSystemError},
                                           ReplyCase{"NoReply", 1, {}, kTimeout},
                                           ReplyCase{"TruncatedPayload", 1, {0x81, 0x00, 0x00, 0x05, 1, 2}, kTimeout}),
                         CaseName());

// A header write that takes no bytes is a timeout, while a negative result from the line is passed
// through as it is.
TEST_F(ProtocolStreamTest, HeaderWriteThatAcceptsNothingIsATimeout) {
    line.set_write_result(0);
    const std::uint8_t data = 1;
    EXPECT_EQ(channel.Write(&data, 1), kTimeout);
    line.set_write_result(kSystemError);
    EXPECT_EQ(channel.Write(&data, 1), kSystemError);
}

struct ProbeCase {
    const char* name;
    Bytes reply;
    bool framed;
};

class ProbeCases : public ::testing::TestWithParam<ProbeCase> {};

// The flag starts opposite to the expected answer, proving the call assigns it, and the probe is
// flushed exactly once.
TEST_P(ProbeCases, OnlyAnAnswerStartingWith0x80MeansFramed) {
    FakeClock clock;
    ScriptedStream line{clock};
    line.Expect({0, 0, 0, 0}, GetParam().reply);
    bool framed = !GetParam().framed;
    EXPECT_EQ(transport::DetectProtocol(line, framed), kOk);
    EXPECT_EQ(framed, GetParam().framed);
    EXPECT_EQ(line.flushes(), 1);
}

// Only a full four-byte answer whose first byte is 0x80 counts as framed; silence, another first
// byte or two bytes leave the line raw with kOk.
INSTANTIATE_TEST_SUITE_P(Answers, ProbeCases,
                         ::testing::Values(ProbeCase{"Framed", {0x80, 0, 0, 0}, true},
                                           ProbeCase{"FramedWithPayloadAnnounced", {0x80, 0, 0, 9}, true},
                                           ProbeCase{"Silent", {}, false},
                                           ProbeCase{"OtherFirstByte", {0x81, 0, 0, 0}, false},
                                           ProbeCase{"ShortAnswer", {0x80, 0}, false}),
                         CaseName());

// A probe the line takes nothing of still succeeds as raw, while a write error is returned and
// also leaves the flag false.
TEST(DetectProtocol, AWriteThatAcceptsNothingMeansRaw) {
    FakeClock clock;
    ScriptedStream line{clock};
    line.set_write_result(0);
    bool framed = true;
    EXPECT_EQ(transport::DetectProtocol(line, framed), kOk);
    EXPECT_FALSE(framed);
    line.set_write_result(kSystemError);
    EXPECT_EQ(transport::DetectProtocol(line, framed), kSystemError);
    EXPECT_FALSE(framed);
}

}  // namespace
}  // namespace morvane::test
