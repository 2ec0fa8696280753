/*
 * Checks a countdown read against a fake clock. A positive span counts down to zero and stays
 * there. A span of zero has passed at once, and a negative span is unlimited, never passes and
 * reports -1 remaining.
 */
#include "transport/deadline.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/fake_clock.h"

namespace morvane::test {
namespace {

using transport::Deadline;

TEST(Deadline, CountsDownOnTheLibrarysClock) {
    FakeClock clock;
    const Deadline deadline(clock, 250);
    EXPECT_FALSE(deadline.Unlimited());
    EXPECT_FALSE(deadline.Passed());
    EXPECT_EQ(deadline.RemainingMs(), 250);
    // 249 ms leaves 1; the next millisecond reaches the limit exactly.
    clock.SleepMs(249);
    EXPECT_FALSE(deadline.Passed());
    EXPECT_EQ(deadline.RemainingMs(), 1);
    clock.SleepMs(1);
    EXPECT_TRUE(deadline.Passed());
    EXPECT_EQ(deadline.RemainingMs(), 0);
    clock.SleepMs(5000);
    EXPECT_EQ(deadline.RemainingMs(), 0);  // never negative once passed
}

TEST(Deadline, ZeroHasPassedAtOnce) {
    FakeClock clock;
    const Deadline deadline(clock, 0);
    EXPECT_TRUE(deadline.Passed());
    EXPECT_EQ(deadline.RemainingMs(), 0);
}

TEST(Deadline, NegativeSpanNeverPasses) {
    FakeClock clock;
    const Deadline deadline(clock, -1);
    EXPECT_TRUE(deadline.Unlimited());
    clock.SleepMs(std::numeric_limits<int>::max());
    EXPECT_FALSE(deadline.Passed());
    EXPECT_EQ(deadline.RemainingMs(), -1);
}

TEST(Deadline, LongSpanIsCutToAnInt) {
    FakeClock clock;
    // 2^40 ms exceeds INT_MAX, so RemainingMs is expected to be clamped to 2147483647.
    const Deadline deadline(clock, std::int64_t{1} << 40);
    EXPECT_EQ(deadline.RemainingMs(), std::numeric_limits<int>::max());
}

}  // namespace
}  // namespace morvane::test
