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

// Constant-initialised and without members: nothing here changes after load.
constinit SteadyClock g_systemClock;

}  // namespace

Clock& SystemClock() { return g_systemClock; }

}  // namespace morvane::transport
