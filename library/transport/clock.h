#pragma once

#include <cstdint>

namespace morvane::transport {

// Every time limit and wait of the library goes through a clock that the
// owner of a connection hands down with its streams, so that tests can
// give a fake one and run time-limit cases instantly.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start.
    virtual std::int64_t NowMs() = 0;
    // Sleeps (never spins) for the given milliseconds.
    virtual void SleepMs(int ms) = 0;
};

// The system's monotonic clock. It keeps no state: every connection may
// share it.
Clock& SystemClock();

}  // namespace morvane::transport
