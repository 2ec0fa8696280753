#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <utility>
#include <vector>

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

// A line in front of a scripted one: each Write takes what the next
// scripted result says (a count, 0, or a code), and every wait for input
// is noted.
class ObservedLine final : public transport::Stream {
public:
    explicit ObservedLine(ScriptedStream& line, std::vector<int> takes = {})
        : line_(line), takes_(takes.begin(), takes.end()) {}
    int Available() override { return line_.Available(); }
    int Read(std::uint8_t* buffer, int n) override { return line_.Read(buffer, n); }
    int Write(const std::uint8_t* buffer, int n) override {
        ++writeCalls_;
        if (takes_.empty()) return line_.Write(buffer, n);
        const int take = takes_.front();
        takes_.pop_front();
        return take <= 0 ? take : line_.Write(buffer, std::min(take, n));
    }
    int Flush() override { return line_.Flush(); }
    int PurgeInput() override { return line_.PurgeInput(); }
    transport::Clock& GetClock() override { return line_.GetClock(); }
    void WaitForInput(int ms) override {
        waits_.push_back(ms);
        Wait(ms);
    }

    int writeCalls() const { return writeCalls_; }
    const std::vector<int>& waits() const { return waits_; }

private:
    ScriptedStream& line_;
    std::deque<int> takes_;
    int writeCalls_ = 0;
    std::vector<int> waits_;
};

struct WriteCase {
    const char* name;
    std::vector<int> takes;  // results of the Writes in turn; then each takes all
    int n;
    int expected;
    bool stalled;
    Bytes written;
    int writeCalls;
};

class WriteFullyCases : public StreamHelpers, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteFullyCases, FollowsShortWritesAndTellsAStallFromAFailure) {
    const auto& c = GetParam();
    const Bytes data{1, 2, 3, 4, 5};
    ObservedLine line(stream, c.takes);
    bool stalled = !c.stalled;
    EXPECT_EQ(transport::WriteFully(line, data.data(), c.n, &stalled), c.expected);
    EXPECT_EQ(stalled, c.stalled);
    EXPECT_EQ(stream.written(), c.written);
    EXPECT_EQ(line.writeCalls(), c.writeCalls);

    // Without the flag the result is the same.
    ScriptedStream again{clock};
    ObservedLine same(again, c.takes);
    EXPECT_EQ(transport::WriteFully(same, data.data(), c.n), c.expected);
    EXPECT_EQ(again.written(), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WriteFullyCases,
    ::testing::Values(WriteCase{"AllAtOnce", {}, 5, kOk, false, {1, 2, 3, 4, 5}, 1},
                      WriteCase{"ShortWrites", {2, 2, 2}, 5, kOk, false, {1, 2, 3, 4, 5}, 3},
                      WriteCase{"StallAfterSome", {2, 0}, 5, kTimeout, true, {1, 2}, 2},
                      WriteCase{"StallAtOnce", {0}, 5, kTimeout, true, {}, 1},
                      WriteCase{"FailureAfterSome", {3, kSystemError}, 5, kSystemError, false, {1, 2, 3}, 2},
                      // A stream's own -6 is a failure of the stream, not a stall.
                      WriteCase{"StreamsOwnTimeout", {kTimeout}, 5, kTimeout, false, {}, 1},
                      WriteCase{"NothingToWrite", {kSystemError}, 0, kOk, false, {}, 0}),
    CaseName());

// Waits of 10 ms, count times.
std::vector<int> Steady(int count) { return std::vector<int>(static_cast<std::size_t>(count), 10); }

// The patient pauses from the start of a read that finds nothing until
// the 1000 ms limit: doubling up to 100 ms, the last one cut to end 1 ms
// past the limit.
const std::vector<int> kPatientUntilLimit{10, 20, 40, 80, 100, 100, 100, 100, 100, 100, 100, 100, 51};

struct ReadCase {
    const char* name;
    transport::Polling polling;
    std::vector<std::pair<int, Bytes>> arrivals;  // after ms, these bytes
    int n;
    int expected;
    std::vector<int> waits;
};

class ReadFullyCases : public StreamHelpers, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFullyCases, WaitsByItsPollingUntilTheBytesOrTheLimit) {
    const auto& c = GetParam();
    Bytes expected;
    for (const auto& [afterMs, bytes] : c.arrivals) {
        stream.FeedAfter(afterMs, bytes);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    ObservedLine line(stream);
    EXPECT_EQ(transport::ReadFully(line, buffer, c.n, 1000, c.polling), c.expected);
    EXPECT_EQ(line.waits(), c.waits);
    EXPECT_EQ(clock.slept(), std::accumulate(c.waits.begin(), c.waits.end(), 0));
    if (c.expected == kOk) {
        EXPECT_EQ(Bytes(buffer, buffer + c.n), expected);
    }
}

using transport::Polling;
INSTANTIATE_TEST_SUITE_P(
    Arrivals, ReadFullyCases,
    ::testing::Values(
        ReadCase{"SteadyAtOnce", Polling::kSteady, {{0, {1, 2}}}, 2, kOk, {}},
        ReadCase{"PatientAtOnce", Polling::kPatient, {{0, {1, 2}}}, 2, kOk, {}},
        ReadCase{"SteadyNever", Polling::kSteady, {}, 2, kTimeout, Steady(101)},
        ReadCase{"PatientNever", Polling::kPatient, {}, 2, kTimeout, kPatientUntilLimit},
        ReadCase{"SteadyLate", Polling::kSteady, {{600, {7}}}, 1, kOk, Steady(60)},
        // Found by the first poll after it came: at 650 ms.
        ReadCase{"PatientLate", Polling::kPatient, {{600, {7}}}, 1, kOk, {10, 20, 40, 80, 100, 100, 100, 100, 100}},
        // Past the limit, before the steady poll that would find nothing.
        ReadCase{"SteadyJustPastTheLimit", Polling::kSteady, {{1005, {7}}}, 1, kOk, Steady(101)},
        // The patient read's last poll is at 1001 ms.
        ReadCase{"PatientAtItsLastPoll", Polling::kPatient, {{1001, {7}}}, 1, kOk, kPatientUntilLimit},
        ReadCase{"PatientJustPastTheLimit", Polling::kPatient, {{1005, {7}}}, 1, kTimeout, kPatientUntilLimit},
        // Bytes put the pauses back to 10 ms.
        ReadCase{"PatientAgainQuickAfterBytes",
                 Polling::kPatient,
                 {{150, {1}}, {165, {2}}},
                 2,
                 kOk,
                 {10, 20, 40, 80, 10, 20}}),
    CaseName());

TEST_F(StreamHelpers, ReadFullyReturnsStreamErrorsWhateverItsPolling) {
    stream.set_available_result(kFrameFailed);
    for (const auto polling : {transport::Polling::kSteady, transport::Polling::kPatient}) {
        ObservedLine line(stream);
        EXPECT_EQ(transport::ReadFully(line, buffer, 4, 1000, polling), kFrameFailed);
        EXPECT_TRUE(line.waits().empty());
    }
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
