#pragma once

#include <cstdint>
#include <memory>

#include "transport/frame.h"
#include "transport/stream.h"

namespace morvane::transport {

// One channel of the framed protocol as a Stream: writes go out as
// acknowledged data frames, reads are served from fetched replies.
class ProtocolStream : public transport::Stream {
public:
    ProtocolStream(transport::Stream* inner, int channel);

    int Available() override;
    int Read(std::uint8_t* buffer, int n) override;
    // Sends in acknowledged data frames, resending a chunk the printer
    // answers busy until it has refused it for frame::kBusyLimitMs (-6).
    int Write(const std::uint8_t* buffer, int n) override;
    int Flush() override;
    int PurgeInput() override;
    // The frames run on the line's clock.
    Clock& GetClock() override { return inner_->GetClock(); }

    // Forgets fetched bytes, a stored fetch failure and the last flags
    // without touching the line: a new connection must not inherit them.
    void ClearPending();

    // How long a request waits for its reply to begin (frame::kReplyHeaderLimitMs
    // unless set): a caller with a shorter limit of its own lowers it.
    void SetReplyLimitMs(int ms) { replyLimitMs_ = ms; }
    int ReplyLimitMs() const { return replyLimitMs_; }

    int Channel() const { return channel_; }
    int LastFlags() const { return lastFlags_; }
    int Pending() const { return pending_; }

    // Frame steps, shared with the peripheral channel code.
    int SendFrame(std::uint8_t command, const std::uint8_t* payload, int length);
    int ReceiveReply();
    int Fetch();
    const std::uint8_t* ReplyPayload() const { return replyPayload_.get(); }
    int ReplyLength() const { return replyLength_; }

private:
    transport::Stream* inner_;
    int channel_;
    std::unique_ptr<std::uint8_t[]> replyPayload_;
    int replyLength_ = 0;
    std::unique_ptr<std::uint8_t[]> received_;
    std::unique_ptr<std::uint8_t[]> frameBytes_;  // a request frame as it goes out
    int pending_ = 0;
    int lastFlags_ = 0;
    int replyLimitMs_ = frame::kReplyHeaderLimitMs;
};

// Probes the serial stream with an empty frame. framed = whether the
// printer answered the framed protocol. Returns 0, or the code of a failing
// step other than a time-out (framed is then false).
int DetectProtocol(transport::Stream& serial, bool& framed);

}  // namespace morvane::transport
