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
BeforeWaitHook g_beforeWait = nullptr;
void* g_beforeWaitContext = nullptr;

}  // namespace

Clock& CurrentClock() { return g_clock != nullptr ? *g_clock : SystemClock(); }

void SetClock(Clock* clock) { g_clock = clock; }

void WaitMs(int ms) {
    if (g_beforeWait != nullptr) g_beforeWait(g_beforeWaitContext);
    CurrentClock().SleepMs(ms);
}

void SetBeforeWait(BeforeWaitHook hook, void* context) {
    g_beforeWait = hook;
    g_beforeWaitContext = hook != nullptr ? context : nullptr;
}

void ClearBeforeWait(void* context) {
    if (g_beforeWaitContext == context) SetBeforeWait(nullptr, nullptr);
}

}  // namespace morvane::transport
