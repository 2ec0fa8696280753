#include "transport/coalescing_stream.h"

#include <algorithm>
#include <cstring>

#include "transport/result_codes.h"
#include "transport/stream_helpers.h"

namespace morvane::transport {

void CoalescingStream::Attach(Stream* inner) {
    inner_ = inner;
    size_ = 0;
    deferredFailure_ = kOk;
    firstFailure_ = kOk;
    purgePending_ = false;
    holds_ = 0;
}

void CoalescingStream::HoldOutput() { ++holds_; }

void CoalescingStream::SendBeforeWait() {
    // Only the collected bytes: a flush of the line would wait itself.
    if (const int sent = SendCollected(); sent != kOk) deferredFailure_ = sent;
}

int CoalescingStream::PurgeNow() {
    purgePending_ = false;
    return inner_->PurgeInput();
}

int CoalescingStream::SendCollected() {
    if (deferredFailure_ != kOk) {
        const int failure = deferredFailure_;
        deferredFailure_ = kOk;
        return failure;
    }
    // A purge asked for before these bytes still comes before them; its
    // result is of no interest to whoever wrote them.
    if (purgePending_) PurgeNow();
    if (size_ == 0) return kOk;
    const int n = size_;
    size_ = 0;
    const int sent = WriteFully(*inner_, buffer_.data(), n);
    if (sent != kOk && firstFailure_ == kOk) firstFailure_ = sent;
    return sent;
}

int CoalescingStream::TakeFirstFailure() {
    const int failure = firstFailure_;
    firstFailure_ = kOk;
    return failure;
}

int CoalescingStream::Available() {
    if (const int sent = SendCollected(); sent != kOk) return sent;
    return inner_->Available();
}

int CoalescingStream::Read(std::uint8_t* buffer, int n) {
    if (const int sent = SendCollected(); sent != kOk) return sent;
    return inner_->Read(buffer, n);
}

int CoalescingStream::Write(const std::uint8_t* buffer, int n) {
    if (holds_ == 0) {
        if (const int sent = SendCollected(); sent != kOk) return sent;
        return inner_->Write(buffer, n);
    }
    if (deferredFailure_ != kOk) return SendCollected();
    if (buffer == nullptr || n <= 0) return 0;
    int taken = 0;
    while (taken < n) {
        if (size_ == kCapacity) {
            if (const int sent = SendCollected(); sent != kOk) return sent;
        }
        const int part = std::min(n - taken, kCapacity - size_);
        std::memcpy(buffer_.data() + size_, buffer + taken, static_cast<std::size_t>(part));
        size_ += part;
        taken += part;
    }
    return n;
}

int CoalescingStream::Flush() {
    if (const int sent = SendCollected(); sent != kOk) return sent;
    return inner_->Flush();
}

int CoalescingStream::PurgeInput() {
    if (holds_ > 0) {
        // Collected bytes are not on the line yet, so nothing can have
        // answered them: the purge can wait until just before they go.
        purgePending_ = true;
        return kOk;
    }
    if (const int sent = SendCollected(); sent != kOk) return sent;
    return inner_->PurgeInput();
}

void CoalescingStream::WaitForInput(int ms) {
    // Waiting for an answer to bytes still collected here would wait for ever.
    SendBeforeWait();
    inner_->WaitForInput(ms);
}

void CoalescingStream::Wait(int ms) {
    // The printer may be what is waited for: it needs the bytes first.
    SendBeforeWait();
    inner_->Wait(ms);
}

int CoalescingStream::ReleaseOutput() {
    if (holds_ > 0) --holds_;
    if (holds_ > 0) return kOk;
    return SendCollected();
}

}  // namespace morvane::transport
