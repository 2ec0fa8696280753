#pragma once

#include <array>
#include <cstdint>

#include "transport/frame.h"
#include "transport/stream.h"

namespace morvane::transport {

// Sits between the printer object and the line (the serial port or the
// framed printer channel). While an operation holds the output, its many
// small writes collect here and go out in pieces of up to one data frame
// (2048 bytes): a 2000-line receipt becomes some 70 frames instead of one
// frame, and one acknowledgement, per line piece. The bytes and their order
// do not change.
//
// Collected bytes go out before anything is read or waited for (a Wait on
// this stream while holding, too), when the buffer is full and when the
// hold ends, so a reply is always the answer to everything sent before
// it. Input purges asked for while holding are done once, just before the
// collected bytes go out: with nothing read in between, one purge discards
// what several would. Outside a hold every call passes straight through.
class CoalescingStream final : public Stream {
public:
    static constexpr int kCapacity = frame::kMaxPayload;

    explicit CoalescingStream(Stream* inner = nullptr) : inner_(inner) {}

    // Puts the stream in front of another line; anything collected for the
    // old one is dropped.
    void Attach(Stream* inner);
    Stream* Inner() const { return inner_; }
    // Bytes collected and not yet sent.
    int Collected() const { return size_; }
    // The code of the first send that failed since the last call, 0 when
    // none did. A hold that spans many operations (a print job) reports
    // with it a failure that one of them was told and the job's owner was
    // not.
    int TakeFirstFailure();

    int Available() override;
    int Read(std::uint8_t* buffer, int n) override;
    int Write(const std::uint8_t* buffer, int n) override;
    // Sends what was collected, then flushes the line.
    int Flush() override;
    int PurgeInput() override;
    void WaitForInput(int ms) override;
    Clock& GetClock() override { return inner_ != nullptr ? inner_->GetClock() : SystemClock(); }
    // Sends what was collected, then waits on the line.
    void Wait(int ms) override;
    void HoldOutput() override;
    int ReleaseOutput() override;
    CoalescingStream(const CoalescingStream&) = delete;
    CoalescingStream& operator=(const CoalescingStream&) = delete;

private:
    // Sends the collected bytes (after a pending purge): 0 or the failing
    // write's code; the bytes are dropped either way.
    int SendCollected();
    int PurgeNow();
    // Sends the collected bytes before a wait; a failure is kept for the
    // operation's next write or its release.
    void SendBeforeWait();

    Stream* inner_;
    std::array<std::uint8_t, kCapacity> buffer_{};
    int size_ = 0;
    bool purgePending_ = false;
    int holds_ = 0;
    int deferredFailure_ = 0;  // a send before a wait failed: told to the next caller
    int firstFailure_ = 0;
};

}  // namespace morvane::transport
