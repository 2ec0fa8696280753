#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "transport/serial_backend.h"

namespace morvane::test {

// A serial device in memory: records what the serial logic asks of the
// platform and what it writes; `respond` may queue the device's answer to
// each write.
struct FakeSerialBackend final : transport::SerialBackend {
    bool open = false;
    bool failOpen = false;
    bool failSetLineState = false;
    bool lost = false;               // the device reports its other end gone (until the next open)
    std::uint32_t rejectedRate = 0;  // the driver refuses this speed
    std::string openedName;
    int opens = 0;
    int purges = 0;             // purges that reached the driver
    transport::LineState line;  // as the driver holds it
    transport::TimeLimits limits;
    std::vector<std::uint8_t> written;
    std::deque<std::uint8_t> input;
    std::function<void(FakeSerialBackend&, const std::uint8_t*, int)> respond;

    bool Open(const char* name) override {
        if (failOpen || open) return false;
        openedName = name;
        open = true;
        lost = false;
        ++opens;
        line = transport::LineState{};
        line.outxCtsFlow = true;  // whatever the driver had before
        line.outX = true;
        return true;
    }
    bool IsOpen() const override { return open; }
    bool Close() override {
        open = false;
        return true;
    }
    bool GetLineState(transport::LineState& s) override {
        if (!open) return false;
        s = line;
        return true;
    }
    bool SetLineState(const transport::LineState& s) override {
        if (!open || failSetLineState || s.baudRate == rejectedRate) return false;
        line = s;
        return true;
    }
    bool GetTimeLimits(transport::TimeLimits& t) override {
        t = limits;
        return open;
    }
    bool SetTimeLimits(const transport::TimeLimits& t) override {
        if (!open) return false;
        limits = t;
        return true;
    }
    bool Read(std::uint8_t* buffer, int n, int& got) override {
        got = 0;
        while (got < n && !input.empty()) {
            buffer[got++] = input.front();
            input.pop_front();
        }
        return open;
    }
    bool Write(const std::uint8_t* buffer, int n, int& put) override {
        put = n;
        if (!open) return false;
        written.insert(written.end(), buffer, buffer + n);
        if (respond) respond(*this, buffer, n);
        return true;
    }
    bool Drain() override { return open; }
    bool PurgeInput() override {
        ++purges;
        input.clear();
        return open;
    }
    bool InputQueue(int& count) override {
        count = static_cast<int>(input.size());
        return open;
    }
    bool LinkLost() const override { return lost; }
};

}  // namespace morvane::test
