#pragma once

#include <cstdint>

#include "transport/clock.h"

namespace morvane::test {

// A clock that only moves when the code under test sleeps, so time-limit
// cases run instantly and deterministically. Hand it to the streams (and
// through them the connection) under test.
class FakeClock final : public transport::Clock {
public:
    FakeClock() = default;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t NowMs() override {
        const std::int64_t now = now_;
        now_ += readingStep_;
        return now;
    }
    void SleepMs(int ms) override {
        now_ += ms;
        slept_ += ms;
    }
    std::int64_t slept() const { return slept_; }
    // Moves the clock on by ms after every reading: time passes while code
    // waits on something other than the clock (poll, a device).
    void AdvanceOnEachReading(std::int64_t ms) { readingStep_ = ms; }

private:
    std::int64_t now_ = 1'000'000;
    std::int64_t slept_ = 0;
    std::int64_t readingStep_ = 0;
};

}  // namespace morvane::test
