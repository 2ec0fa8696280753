#pragma once

// What the fuzz targets that play a printer share: a clock on which every
// wait passes at once, and a line whose every received byte comes from the
// fuzzer's input.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "transport/clock.h"
#include "transport/stream.h"

namespace morvane::fuzz {

class InstantClock final : public transport::Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(int ms) override { now_ += ms; }

private:
    std::int64_t now_ = 0;
};

class ReplayLine final : public transport::Stream {
public:
    ReplayLine(const std::uint8_t* data, std::size_t size) : input_(data, data + size) {}
    int Available() override { return static_cast<int>(input_.size()); }
    int Read(std::uint8_t* buffer, int n) override {
        int count = 0;
        while (count < n && !input_.empty()) {
            buffer[count++] = input_.front();
            input_.pop_front();
        }
        return count;
    }
    int Write(const std::uint8_t*, int n) override { return n; }
    int Flush() override { return 0; }
    // Keeps the input: it is the printer's answers, not stale bytes.
    int PurgeInput() override { return 0; }
    // Every wait on the line passes at once.
    transport::Clock& GetClock() override { return clock_; }

private:
    InstantClock clock_;
    std::deque<std::uint8_t> input_;
};

}  // namespace morvane::fuzz
