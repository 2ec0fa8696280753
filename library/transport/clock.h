#pragma once

#include <cstdint>

namespace morvane::transport {

// Every time limit and wait of the library goes through one clock, so that
// tests can replace it with a fake one and run time-limit cases instantly.
class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start.
    virtual std::int64_t NowMs() = 0;
    // Sleeps (never spins) for the given milliseconds.
    virtual void SleepMs(int ms) = 0;
};

// The clock in force: the system's monotonic clock unless a test set another.
Clock& CurrentClock();

// Replaces the clock; nullptr restores the system clock. Not thread-safe:
// set it before the code under test runs.
void SetClock(Clock* clock);

// Sleeps on the current clock.
void WaitMs(int ms);

// Runs before every WaitMs: a stream holding an operation's output for the
// printer registers here, so that the bytes are on the line before anything
// waits (the printer may be what is waited for). One hook at a time; set
// nullptr to remove it.
using BeforeWaitHook = void (*)(void* context);
void SetBeforeWait(BeforeWaitHook hook, void* context);
// Removes the hook only when it is still this context's.
void ClearBeforeWait(void* context);

}  // namespace morvane::transport
