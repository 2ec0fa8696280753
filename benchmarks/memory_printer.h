#pragma once

// A printer line in memory for measuring the library without the line: a
// serial back end that answers the protocol probe, the identity query and
// every data frame at once, and counts what the library sends.

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "transport/serial_backend.h"

namespace morvane::bench {

struct LineCounts {
    long long bytes = 0;       // every byte the library wrote, frame headers included
    long long writes = 0;      // write calls (system calls on a real port)
    long long purges = 0;      // input purges that reached the port
    long long dataFrames = 0;  // framed line: data frames
    long long frames = 0;      // framed line: every request frame
};

class MemoryPrinterBackend final : public transport::SerialBackend {
public:
    MemoryPrinterBackend(bool framed, std::vector<std::uint8_t> identity)
        : framed_(framed), identity_(std::move(identity)) {}

    LineCounts counts;

    bool Open(const char*) override { return open_ = true; }
    bool IsOpen() const override { return open_; }
    bool Close() override {
        open_ = false;
        return true;
    }
    bool GetLineState(transport::LineState&) override { return true; }
    bool SetLineState(const transport::LineState&) override { return true; }
    bool GetTimeLimits(transport::TimeLimits&) override { return true; }
    bool SetTimeLimits(const transport::TimeLimits&) override { return true; }
    bool Read(std::uint8_t* buffer, int n, int& got) override {
        got = 0;
        while (got < n && !toHost_.empty()) {
            buffer[got++] = toHost_.front();
            toHost_.pop_front();
        }
        return true;
    }
    bool Write(const std::uint8_t* buffer, int n, int& put) override {
        put = n;
        ++counts.writes;
        counts.bytes += n;
        if (framed_)
            TakeFramed(buffer, n);
        else if (IsIdentityQuery(buffer, n))
            toHost_.insert(toHost_.end(), identity_.begin(), identity_.end());
        return true;
    }
    bool Drain() override { return true; }
    bool PurgeInput() override {
        ++counts.purges;
        return true;
    }
    bool InputQueue(int& count) override {
        count = static_cast<int>(toHost_.size());
        return true;
    }
    bool WaitReadable(int) override { return !toHost_.empty(); }

private:
    static bool IsIdentityQuery(const std::uint8_t* bytes, int n) {
        return n == 2 && bytes[0] == 0x1B && bytes[1] == 0x5A;
    }

    // Frames arrive as a header write and payload writes; only their
    // lengths are followed, and a short payload is kept to spot ESC Z.
    void TakeFramed(const std::uint8_t* bytes, int n) {
        for (int i = 0; i < n;) {
            if (headerHave_ < 4) {
                header_[headerHave_++] = bytes[i++];
                if (headerHave_ == 4) StartFrame();
                continue;
            }
            const int part = std::min(n - i, payloadLeft_);
            if (payloadSize_ <= 8)
                std::memcpy(small_ + (payloadSize_ - payloadLeft_), bytes + i, static_cast<std::size_t>(part));
            payloadLeft_ -= part;
            i += part;
            if (payloadLeft_ == 0) EndFrame();
        }
    }
    void StartFrame() {
        ++counts.frames;
        payloadSize_ = header_[1] == 2 ? header_[2] << 8 | header_[3] : 0;
        payloadLeft_ = payloadSize_;
        if (payloadLeft_ == 0) EndFrame();
    }
    void EndFrame() {
        const std::uint8_t channel = header_[0];
        const std::uint8_t command = header_[1];
        headerHave_ = 0;
        if (command == 2) {
            ++counts.dataFrames;
            if (channel == 1 && payloadSize_ <= 8 && IsIdentityQuery(small_, payloadSize_))
                forHost_.insert(forHost_.end(), identity_.begin(), identity_.end());
        }
        std::uint8_t reply[4] = {static_cast<std::uint8_t>(channel | 0x80), 0, 0, 0};
        if (command == 3) {
            const auto length = static_cast<int>(forHost_.size());
            reply[2] = static_cast<std::uint8_t>(length >> 8);
            reply[3] = static_cast<std::uint8_t>(length & 0xFF);
            toHost_.insert(toHost_.end(), reply, reply + 4);
            toHost_.insert(toHost_.end(), forHost_.begin(), forHost_.end());
            forHost_.clear();
            return;
        }
        toHost_.insert(toHost_.end(), reply, reply + 4);
    }

    bool framed_;
    bool open_ = false;
    std::vector<std::uint8_t> identity_;
    std::deque<std::uint8_t> toHost_;
    std::vector<std::uint8_t> forHost_;
    std::uint8_t header_[4] = {};
    int headerHave_ = 0;
    int payloadSize_ = 0;
    int payloadLeft_ = 0;
    std::uint8_t small_[8] = {};
};

}  // namespace morvane::bench
