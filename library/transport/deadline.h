#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "transport/clock.h"

namespace morvane::transport {

// A point in time on the clock seam, so that a fake clock moves every time
// limit of the library, the serial back end's included.
class Deadline {
public:
    // Passes ms milliseconds from now; a negative span never passes.
    Deadline(Clock& clock, std::int64_t ms) : clock_(clock), end_(ms < 0 ? kNever : clock.NowMs() + ms) {}

    bool Unlimited() const { return end_ == kNever; }
    bool Passed() const { return !Unlimited() && clock_.NowMs() >= end_; }
    // Milliseconds left (0 once passed, at most INT_MAX); -1 when unlimited,
    // which is also poll()'s "no limit".
    int RemainingMs() const {
        if (Unlimited()) return -1;
        const std::int64_t left = end_ - clock_.NowMs();
        return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
    }

private:
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    Clock& clock_;
    std::int64_t end_;
};

}  // namespace morvane::transport
