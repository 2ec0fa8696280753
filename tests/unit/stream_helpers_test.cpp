#include <gtest/gtest.h>

#include "transport/result_codes.h"
#include "support/fake_clock.h"
#include "support/scripted_stream.h"
#include "transport/stream_helpers.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

class StreamHelpers : public ::testing::Test {
protected:
    FakeClock clock;
    ScriptedStream stream{clock};
    std::uint8_t buffer[64] = {};
};

TEST_F(StreamHelpers, ReadFullyOfNothingDoesNotTouchTheStream) {
    stream.set_available_result(kSystemError);
    EXPECT_EQ(transport::ReadFully(stream, buffer, 0, 1000), kOk);
    EXPECT_EQ(transport::ReadFully(stream, buffer, -3, 1000), kOk);
}

TEST_F(StreamHelpers, ReadFullyGivesUpOnlyAfterTheLimitWithNothingWaiting) {
    stream.Feed(Bytes(10, 0x41));
    EXPECT_EQ(transport::ReadFully(stream, buffer, 32, 1000), kTimeout);
    // Polled in 10 ms steps until just past the limit.
    EXPECT_GT(clock.slept(), 1000);
    EXPECT_LE(clock.slept(), 1010);
    EXPECT_EQ(buffer[9], 0x41);
}

TEST_F(StreamHelpers, ReadFullyChecksTheLimitOnlyWhileNothingIsWaiting) {
    // The last piece lands after the 1000 ms limit but before the poll that
    // would have found nothing waiting: the read completes.
    stream.FeedAfter(0, {1});
    stream.FeedAfter(600, {2});
    stream.FeedAfter(1005, {3});
    EXPECT_EQ(transport::ReadFully(stream, buffer, 3, 1000), kOk);
    EXPECT_EQ(buffer[2], 3);

    // One that lands after that poll is lost to the limit.
    ScriptedStream late{clock};
    late.FeedAfter(1015, {9});
    EXPECT_EQ(transport::ReadFully(late, buffer, 1, 1000), kTimeout);
}

TEST_F(StreamHelpers, ReadFullyReturnsStreamErrorsAsTheyCome) {
    stream.set_available_result(kFrameFailed);
    EXPECT_EQ(transport::ReadFully(stream, buffer, 4, 1000), kFrameFailed);
}

TEST_F(StreamHelpers, WriteFullyFollowsPartialWritesAndReportsStalls) {
    const Bytes data{1, 2, 3, 4, 5};
    stream.set_max_write(2);
    EXPECT_EQ(transport::WriteFully(stream, data.data(), 5), kOk);
    EXPECT_EQ(stream.written(), data);
    EXPECT_EQ(stream.writeCalls(), 3);

    stream.set_write_result(0);
    EXPECT_EQ(transport::WriteFully(stream, data.data(), 5), kTimeout);
    stream.set_write_result(kSystemError);
    EXPECT_EQ(transport::WriteFully(stream, data.data(), 5), kSystemError);
}

TEST_F(StreamHelpers, SendCommandDiscardsPendingInputFirst) {
    stream.Feed({0xEE});
    const std::uint8_t command[] = {0x1B, 0x40};
    stream.set_purge_result(kSystemError);  // ignored
    EXPECT_EQ(transport::SendCommand(stream, command, 2), kOk);
    EXPECT_EQ(stream.purges(), 1);
    EXPECT_EQ(stream.Available(), 0);
    EXPECT_EQ(stream.written(), (Bytes{0x1B, 0x40}));
}

struct ReadStringCase {
    const char* name;
    Bytes input;
    int max;
    int expected;
};

class ReadStringCases : public StreamHelpers, public ::testing::WithParamInterface<ReadStringCase> {};

TEST_P(ReadStringCases, CountsTheTerminatorAndStopsAtTheMaximum) {
    const auto& c = GetParam();
    stream.Feed(c.input);
    char text[32] = {};
    EXPECT_EQ(transport::ReadString(stream, text, c.max), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReadStringCases,
    ::testing::Values(ReadStringCase{"NineCharactersAndNul", {'1', '2', ' ', '3', '4', '5', '6', '7', '8', 0}, 10, 10},
                      ReadStringCase{"ElevenWithoutNul", Bytes(11, 'x'), 10, kOverflow},
                      ReadStringCase{"EmptyString", {0}, 10, 1}, ReadStringCase{"SilentPrinter", {}, 10, kTimeout},
                      ReadStringCase{"ShortWithoutNul", {'a', 'b'}, 10, kTimeout}),
    CaseName());

TEST_F(StreamHelpers, ReadStringKeepsWhatItReadWhenTheMaximumIsReached) {
    stream.Feed(Bytes(11, 'x'));
    char text[16] = {};
    EXPECT_EQ(transport::ReadString(stream, text, 10), kOverflow);
    EXPECT_EQ(std::string(text, 10), std::string(10, 'x'));
    EXPECT_EQ(stream.Available(), 1);  // the eleventh byte was never read
    EXPECT_EQ(transport::ReadString(stream, nullptr, 10), kInvalidArgument);
}

}  // namespace
}  // namespace morvane::test
