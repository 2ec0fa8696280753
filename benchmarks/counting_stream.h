#pragma once

#include "transport/stream.h"

namespace morvane::bench {

// A printer line that takes every byte at once and only counts them, so a
// benchmark measures the library and not the line.
class CountingStream final : public transport::Stream {
public:
    int Available() override { return 0; }
    int Read(std::uint8_t*, int) override { return 0; }
    int Write(const std::uint8_t*, int n) override {
        written_ += n;
        return n;
    }
    int Flush() override { return 0; }
    int PurgeInput() override { return 0; }

    long long written() const { return written_; }
    void Reset() { written_ = 0; }

private:
    long long written_ = 0;
};

}  // namespace morvane::bench
