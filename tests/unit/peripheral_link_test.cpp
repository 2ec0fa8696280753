/*
 * Tests ExchangePeripheral, which sends one command as a data frame on the link, then fetches the
 * peripheral's reply into a caller buffer within a time limit. Each test scripts the line through
 * the PeripheralLineTest fixture: a written frame is paired with the answer the line gives back.
 * The test then checks the return code, the bytes written, the bytes stored, link.replyStatus and
 * the fake clock. A reply can arrive split over several fetched frames, and the cases cover empty
 * data, overflow, the failed flag, an unread leftover reply, time-outs, oversized frames and line
 * codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/peripheral_line.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

using peripherals::ExchangePeripheral;

// Time limit in milliseconds for most calls; the time-out test expects the fake clock to have
// slept at least this long.
constexpr int kLimit = 3000;

// A null data pointer with a nonzero length, just like a zero length, sends no data bytes: each
// command goes out as the four-byte header alone.
TEST_F(PeripheralLineTest, CommandWithEmptyDataIsTheHeaderAlone) {
    const std::uint8_t data[] = {0x55};
    Exchange(PeripheralCommand(0x03), {PeripheralReply({})});
    Exchange(PeripheralCommand(0x03), {PeripheralReply({})});
    std::uint8_t out[4];
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x03, data, 0, sizeof out), 0);
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x03, nullptr, 5, sizeof out), 0);
    EXPECT_EQ(SentCommands(), (std::vector<Bytes>{{0x03, 0, 0, 0}, {0x03, 0, 0, 0}}));
    EXPECT_TRUE(line.ScriptDone());
}

// One scripted reply: each entry of parts answers one fetch, in order, after the data frame has
// been acknowledged.
struct ReplyCase {
    const char* name;
    std::vector<Bytes> parts;  // one fetch each
    int capacity;
    int result;
    Bytes stored;         // the front of the destination afterwards
    std::uint8_t status;  // replyStatus afterwards
};

class ExchangeReplies : public PeripheralLineTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ExchangeReplies, StoreWhatTheRepliesCarry) {
    const auto& c = GetParam();
    // One fetch is scripted per part, so the call fails the script if it fetches more or fewer
    // frames than the case lists.
    line.Expect(DataFrame(PeripheralCommand(0x12, {1, 2})), {0x90, 0, 0, 0});
    for (const Bytes& part : c.parts) line.Expect(kFetch, FetchReply(part));
    // The destination is prefilled with 0xEE, so any byte the call does not write still reads
    // 0xEE.
    Bytes out(8, 0xEE);
    const Bytes data{1, 2};
    EXPECT_EQ(ExchangePeripheral(kLimit, out.data(), link, 0x12, data.data(), 2, c.capacity), c.result);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(c.stored.size())), c.stored);
    EXPECT_EQ(link.replyStatus, c.status);
}

// ThreeFramesBackToBack stores 2+1+2 = 5 bytes back to back and takes replyStatus 0x90 from the
// last frame. In SplitReplyBeyondCapacity the first part's 3 bytes fit in a capacity of 5, but the
// second part's 3 would make 6, so the call returns kOverflow and the first three bytes stay
// stored.
INSTANTIATE_TEST_SUITE_P(
    Peripheral, ExchangeReplies,
    ::testing::Values(
        ReplyCase{"OneFrame", {PeripheralReply({7, 8, 9}, 0, 0x42)}, 8, 3, {7, 8, 9, 0xEE}, 0x42},
        ReplyCase{"EmptyReplyLeavesDestinationAlone", {PeripheralReply({})}, 8, 0, {0xEE, 0xEE}, 0},
        ReplyCase{"FailedFlagWinsOverData", {PeripheralReply({1, 2, 3}, 0x01, 0x17)}, 8, kFailed, {0xEE}, 0x17},
        ReplyCase{"LongerThanCapacity", {PeripheralReply({1, 2, 3})}, 2, kOverflow, {0xEE}, 0},
        ReplyCase{"ThreeFramesBackToBack",
                  {PeripheralReply({1, 2}, 0x08), PeripheralReply({3}, 0x08), PeripheralReply({4, 5}, 0, 0x90)},
                  8,
                  5,
                  {1, 2, 3, 4, 5, 0xEE},
                  0x90},
        ReplyCase{"SplitReplyBeyondCapacity",
                  {PeripheralReply({1, 2, 3}, 0x08), PeripheralReply({4, 5, 6})},
                  5,
                  kOverflow,
                  {1, 2, 3},
                  0}),
    [](const auto& param) { return std::string(param.param.name); });

// The reply carries a byte, but there is no destination and the capacity is 0, so the call refuses
// with kInvalidArgument.
TEST_F(PeripheralLineTest, ReplyDataWithoutDestinationIsRefused) {
    Exchange(PeripheralCommand(0x06, {1}), {PeripheralReply({9})});
    const std::uint8_t slot = 1;
    EXPECT_EQ(ExchangePeripheral(kLimit, nullptr, link, 0x06, &slot, 1, 0), kInvalidArgument);
}

TEST_F(PeripheralLineTest, TheNextExchangeDiscardsAReplyLeftUnread) {
    // A reply too long for its buffer stays on the line ...
    line.Expect(DataFrame(PeripheralCommand(0x12)), {0x90, 0, 0, 0})
        .Expect(kFetch, FetchReply(PeripheralReply({1, 2, 3, 4})));
    std::uint8_t out[4] = {};
    // A 4-byte reply with a capacity of 2 overflows and leaves unread bytes pending on the
    // channel.
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x12, nullptr, 0, 2), kOverflow);
    EXPECT_GT(channel.Pending(), 0);
    // ... and is not taken for the next command's answer.
    Exchange(PeripheralCommand(0x03), {PeripheralReply({1})});
    // The next call must drop those pending bytes and return only its own one-byte answer.
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x03, nullptr, 0, 1), 1);
    EXPECT_EQ(out[0], 1);
}

TEST_F(PeripheralLineTest, NoReplyWithinTheLimitIsATimeOut) {
    // The printer acknowledges, then has nothing for the host.
    line.Expect(DataFrame(PeripheralCommand(0x21)), {0x90, 0, 0, 0});
    // 200 empty fetch replies are enough for the polling to run until the fake clock's sleeps
    // reach kLimit.
    for (int i = 0; i < 200; ++i) line.Expect(kFetch, FetchReply({}));
    std::uint8_t out[4];
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x21, nullptr, 0, 4), kTimeout);
    EXPECT_GE(clock.slept(), kLimit);
}

TEST_F(PeripheralLineTest, APeripheralThatKeepsSayingMoreFollowsIsCutOffAtTheLimit) {
    // Empty "more follows" frames, each at once: without one limit for the
    // whole answer the call would last as long as the peripheral babbles.
    line.Expect(DataFrame(PeripheralCommand(0x21)), {0x90, 0, 0, 0});
    // The line advances the clock by 5 ms on each reading, so the limit for the whole answer ends
    // the call while scripted frames still remain.
    for (int i = 0; i < 5000; ++i) line.Expect(kFetch, FetchReply(PeripheralReply({}, peripherals::kReplyMoreFollows)));
    clock.AdvanceOnEachReading(5);
    std::uint8_t out[4];
    EXPECT_EQ(ExchangePeripheral(peripherals::kScannerReplyLimitMs, out, link, 0x21, nullptr, 0, 4), kTimeout);
    EXPECT_FALSE(line.ScriptDone());
}

TEST_F(PeripheralLineTest, WaitingPollsLessOftenTheLongerNothingComes) {
    line.Expect(DataFrame(PeripheralCommand(0x21)), {0x90, 0, 0, 0});
    for (int i = 0; i < 1000; ++i) line.Expect(kFetch, FetchReply({}));
    std::uint8_t out[4];
    EXPECT_EQ(ExchangePeripheral(20000, out, link, 0x21, nullptr, 0, 4), kTimeout);
    // Each poll is one fetch round trip; a fixed 10 ms poll would make
    // 2000 of them in 20 s, the growing pause about 200.
    ASSERT_EQ(SentCommands().size(), 1u);
    // Everything written after the data frame is counted as fetch frames of four bytes each.
    const std::size_t fetchFrames = (line.written().size() - DataFrame(PeripheralCommand(0x21)).size()) / 4;
    EXPECT_LE(fetchFrames, 210u);
    EXPECT_GE(fetchFrames, 190u);
    // The pauses may overshoot the 20000 ms limit by at most 100 ms.
    EXPECT_LE(clock.slept(), 20000 + 100);
}

TEST_F(PeripheralLineTest, FramesLongerThanTheLengthFieldAreRefused) {
    // 0x10000 bytes is one more than 0xFFFF, so the call refuses the frame before writing
    // anything.
    Bytes data(0x10000, 0);
    std::uint8_t out[4];
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x39, data.data(), static_cast<int>(data.size()), 4),
              kInvalidArgument);
    EXPECT_TRUE(SentCommands().empty());
}

// A failed flag in the acknowledgement becomes kFrameFailed, and an answer from another channel
// becomes kFrameError.
TEST_F(PeripheralLineTest, LineCodesPassThrough) {
    line.Expect(DataFrame(PeripheralCommand(0x03)), {0x90, 0x01, 0, 0});  // the printer failed the frame
    std::uint8_t out[1];
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x03, nullptr, 0, 1), kFrameFailed);
    line.Expect(DataFrame(PeripheralCommand(0x03)), {0x81, 0, 0, 0});  // another channel's reply
    EXPECT_EQ(ExchangePeripheral(kLimit, out, link, 0x03, nullptr, 0, 1), kFrameError);
}

}  // namespace
}  // namespace morvane::test
