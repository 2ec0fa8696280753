/*
 * Carries one channel of the framed protocol over an inner Stream. Writes split the data into
 * chunks of at most 2048 bytes, send each as a data frame and read its reply, resending a chunk
 * while the printer answers busy. Reads send a fetch frame, copy the reply payload into received_
 * and hand it out from there, with pending_ counting what is left. replyPayload_, replyLength_ and
 * lastFlags_ hold the latest reply for the peripheral channel code. DetectProtocol decides, from
 * an empty probe frame, whether this channel code applies at all.
 */
#include "transport/protocol_stream.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "transport/result_codes.h"
#include "transport/clock.h"
#include "transport/frame.h"
#include "transport/stream_helpers.h"

namespace morvane::transport {

// Buffers are allocated zeroed once per stream and reused by every frame.
ProtocolStream::ProtocolStream(transport::Stream* inner, int channel)
    : inner_(inner),
      channel_(channel),
      replyPayload_(new std::uint8_t[frame::kMaxPayload]()),
      received_(new std::uint8_t[frame::kMaxPayload]()),
      frameBytes_(new std::uint8_t[frame::kHeaderSize + frame::kMaxPayload]()) {}

int ProtocolStream::SendFrame(std::uint8_t command, const std::uint8_t* payload, int length) {
    if (length < 0) return kInvalidArgument;
    // A null payload sends a zero length whatever length says.
    const int carried = payload != nullptr ? length : 0;
    const auto header = frame::EncodeHeader(static_cast<std::uint8_t>(channel_), command, carried);
    int result = kOk;
    if (carried <= frame::kMaxPayload) {
        // Header and payload in one write: on a TCP stream without send
        // delay, a header written alone would travel in a packet of its own.
        std::copy(header.begin(), header.end(), frameBytes_.get());
        if (carried > 0) std::copy(payload, payload + carried, frameBytes_.get() + frame::kHeaderSize);
        result = transport::WriteFully(*inner_, frameBytes_.get(), frame::kHeaderSize + carried);
    } else {
        result = transport::WriteFully(*inner_, header.data(), frame::kHeaderSize);
        if (result == kOk) result = transport::WriteFully(*inner_, payload, carried);
    }
    if (result != kOk) return result;
    // Flushed so that the frame has left before the caller waits for its reply.
    return inner_->Flush();
}

int ProtocolStream::ReceiveReply() {
    // Zeroed up front so that a failed reply leaves no stale length behind ReplyPayload().
    replyLength_ = 0;
    std::uint8_t header[frame::kHeaderSize];
    int result = transport::ReadFully(*inner_, header, frame::kHeaderSize, replyLimitMs_);
    if (result != kOk) return result;
    const auto reply = frame::DecodeReplyHeader(header);
    // Checked before reading: a header can announce up to 65535 bytes, but replyPayload_ holds
    // 2048.
    if (reply.length > frame::kMaxPayload) return kSystemError;
    result = transport::ReadFully(*inner_, replyPayload_.get(), reply.length, frame::kReplyPayloadLimitMs);
    if (result != kOk) return result;
    replyLength_ = reply.length;
    // The payload is read before this check, so a reply on the wrong channel is still consumed
    // whole and the next header starts on a frame boundary. Channel 1 expects 0x81; lastFlags_
    // keeps its old value on a mismatch.
    if (reply.channel != (channel_ ^ frame::kReplyBit)) return kFrameError;
    lastFlags_ = reply.flags;
    return frame::FlagsResult(reply.flags);
}

int ProtocolStream::Fetch() {
    // Stale input is dropped so that the reply read next answers this fetch.
    int result = inner_->PurgeInput();
    if (result < 0) return result;
    result = SendFrame(frame::kCommandFetch, nullptr, 0);
    if (result != kOk) return result;
    result = ReceiveReply();
    if (result != kOk) return result;
    // Copied because the next ReceiveReply overwrites replyPayload_.
    std::memcpy(received_.get(), replyPayload_.get(), static_cast<size_t>(replyLength_));
    return replyLength_;
}

int ProtocolStream::Available() {
    // A negative fetch result is kept in pending_ and returned again by each later call until
    // ClearPending() or PurgeInput() resets it.
    if (pending_ == 0) pending_ = Fetch();
    return pending_;
}

int ProtocolStream::Read(std::uint8_t* buffer, int n) {
    int available = Available();
    // An empty fetch is repeated every 50 ms; this loop has no time limit of its own.
    while (available == 0) {
        Wait(frame::kEmptyFetchRetryMs);
        available = Available();
    }
    if (available < 0) return available;
    // With 100 pending and n = 30, 30 bytes go out, the other 70 move to the front, and pending_
    // becomes 70.
    const int count = std::min(std::max(n, 0), pending_);
    std::memcpy(buffer, received_.get(), static_cast<size_t>(count));
    std::memmove(received_.get(), received_.get() + count, static_cast<size_t>(pending_ - count));
    pending_ -= count;
    return count;
}

int ProtocolStream::Write(const std::uint8_t* buffer, int n) {
    const int purged = inner_->PurgeInput();
    if (purged < 0) return purged;
    if (buffer == nullptr || n <= 0) return 0;
    int sent = 0;
    std::optional<std::int64_t> busySince;  // when the printer first refused this chunk
    while (sent < n) {
        // For n = 5000 the chunks are 2048, 2048 and 904.
        const int chunk = std::min(n - sent, frame::kMaxPayload);
        int result = SendFrame(frame::kCommandData, buffer + sent, chunk);
        if (result == kOk) result = ReceiveReply();
        if (result != kOk) return result;
        // Busy is a flag on an otherwise good reply; the chunk is resent until it has been refused
        // for 30000 ms, and the call then returns -6 rather than a count.
        if ((lastFlags_ & frame::kFlagBusy) != 0) {
            const std::int64_t now = GetClock().NowMs();
            if (!busySince) busySince = now;
            if (now - *busySince >= frame::kBusyLimitMs) return kTimeout;
            Wait(frame::kBusyRetryMs);
            continue;  // the same chunk again
        }
        // Reset so that each chunk gets its own busy allowance.
        busySince.reset();
        sent += chunk;
    }
    return sent;
}

void ProtocolStream::ClearPending() {
    pending_ = 0;
    lastFlags_ = 0;
}

int ProtocolStream::Flush() { return inner_->Flush(); }

int ProtocolStream::PurgeInput() {
    // Fetched bytes go with the purge, because they belong to the exchange being discarded.
    pending_ = 0;
    return inner_->PurgeInput();
}

int DetectProtocol(transport::Stream& serial, bool& framed) {
    framed = false;
    // The purge result is ignored: the probe still runs on a line that cannot purge.
    serial.PurgeInput();
    static constexpr std::uint8_t kProbe[frame::kHeaderSize] = {0, 0, 0, 0};
    // A line that takes nothing has no printer on it that speaks frames.
    bool stalled = false;
    int result = transport::WriteFully(serial, kProbe, frame::kHeaderSize, &stalled);
    // Returns early with framed still false.
    if (stalled) return kOk;
    if (result != kOk) return result;
    result = serial.Flush();
    if (result != kOk) return result;
    std::uint8_t reply[frame::kHeaderSize] = {};
    result = transport::ReadFully(serial, reply, frame::kHeaderSize, frame::kProbeLimitMs);
    // No answer within 1000 ms means no framed printer, not a failure.
    if (result == kTimeout) return kOk;
    if (result != kOk) return result;
    // Only the first byte is checked: the probe channel's reply is 0x80.
    framed = reply[0] == (frame::kChannelProbe | frame::kReplyBit);
    return kOk;
}

}  // namespace morvane::transport
