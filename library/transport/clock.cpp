#include "transport/clock.h"

#include <chrono>
#include <thread>

namespace morvane::transport {
namespace {

class SteadyClock final : public Clock {
public:
    std::int64_t NowMs() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void SleepMs(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

SteadyClock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

Clock* g_clock = nullptr;

}  // namespace

Clock& CurrentClock() { return g_clock != nullptr ? *g_clock : SystemClock(); }

void SetClock(Clock* clock) { g_clock = clock; }

void WaitMs(int ms) { CurrentClock().SleepMs(ms); }

}  // namespace morvane::transport
