#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "support/test_bytes.h"
#include "transport/clock.h"
#include "transport/stream.h"

namespace morvane::test {

// An in-memory printer line. It records every byte written and plays a
// script: each step waits for its expected bytes to be written, then makes
// its reply readable, optionally only from a later (fake) time on.
class ScriptedStream final : public transport::Stream {
public:
    // Replies fall due on this clock, which must outlive the stream.
    explicit ScriptedStream(transport::Clock& clock) : clock_(clock) {}
    transport::Clock& GetClock() override { return clock_; }

    struct Step {
        Bytes expect;
        Bytes reply;
        int delayMs = 0;
    };

    // Replies to the next write that completes `expect`.
    ScriptedStream& Expect(Bytes expect, Bytes reply = {}, int delayMs = 0) {
        script_.push_back({std::move(expect), std::move(reply), delayMs});
        return *this;
    }
    // Bytes readable from the start.
    void Feed(const Bytes& bytes) { Arrive(bytes, 0); }
    // Bytes that arrive delayMs after now.
    void FeedAfter(int delayMs, const Bytes& bytes) { Arrive(bytes, delayMs); }
    // A purge leaves what is readable: every byte fed is a printer's
    // answer to come, none is stale (a fuzzer's input fed whole).
    void set_keep_input_on_purge(bool keep) { keepInputOnPurge_ = keep; }

    int Available() override {
        if (availableResult_ < 0) return availableResult_;
        ReleaseDue();
        return static_cast<int>(input_.size());
    }
    int Read(std::uint8_t* buffer, int n) override {
        ReleaseDue();
        int count = 0;
        while (count < n && !input_.empty()) {
            buffer[count++] = input_.front();
            input_.pop_front();
        }
        return count;
    }
    int Write(const std::uint8_t* buffer, int n) override {
        ++writeCalls_;
        if (writeResult_ <= 0) return writeResult_;
        const int accepted = maxWrite_ > 0 && n > maxWrite_ ? maxWrite_ : n;
        written_.insert(written_.end(), buffer, buffer + accepted);
        MatchScript();
        return accepted;
    }
    int Flush() override {
        ++flushes_;
        return flushResult_;
    }
    int PurgeInput() override {
        ++purges_;
        ReleaseDue();
        if (!keepInputOnPurge_) input_.clear();
        return purgeResult_;
    }

    const Bytes& written() const { return written_; }
    void ClearWritten() {
        written_.clear();
        matchedUpTo_ = 0;
    }
    bool ScriptDone() const { return script_.empty(); }
    int purges() const { return purges_; }
    int flushes() const { return flushes_; }
    int writeCalls() const { return writeCalls_; }

    // Fault switches.
    void set_write_result(int result) { writeResult_ = result; }  // <= 0: every Write returns it
    void set_max_write(int n) { maxWrite_ = n; }                  // accept at most n bytes per Write
    void set_available_result(int result) { availableResult_ = result; }
    void set_purge_result(int result) { purgeResult_ = result; }

private:
    struct Timed {
        std::int64_t due;
        Bytes bytes;
    };

    void Arrive(const Bytes& bytes, int delayMs) {
        timed_.push_back({clock_.NowMs() + delayMs, bytes});
        ReleaseDue();
    }
    void ReleaseDue() {
        const std::int64_t now = clock_.NowMs();
        while (!timed_.empty() && timed_.front().due <= now) {
            input_.insert(input_.end(), timed_.front().bytes.begin(), timed_.front().bytes.end());
            timed_.pop_front();
        }
    }
    void MatchScript() {
        while (!script_.empty()) {
            const Bytes& expect = script_.front().expect;
            if (written_.size() - matchedUpTo_ < expect.size()) return;
            if (!std::equal(expect.begin(), expect.end(), written_.begin() + static_cast<long>(matchedUpTo_))) return;
            matchedUpTo_ += expect.size();
            Arrive(script_.front().reply, script_.front().delayMs);
            script_.pop_front();
        }
    }

    transport::Clock& clock_;
    std::deque<Step> script_;
    std::deque<Timed> timed_;
    std::deque<std::uint8_t> input_;
    Bytes written_;
    std::size_t matchedUpTo_ = 0;
    int writeResult_ = 1;
    int maxWrite_ = 0;
    int availableResult_ = 0;
    int purgeResult_ = 0;
    bool keepInputOnPurge_ = false;
    int flushResult_ = 0;
    int purges_ = 0;
    int flushes_ = 0;
    int writeCalls_ = 0;
};

}  // namespace morvane::test
