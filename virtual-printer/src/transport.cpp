#include "transport.h"

#include <algorithm>

namespace morvane::virtualprinter {

std::vector<Reply> FramedTransport::Consume(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<Reply> replies;
    std::size_t pos = 0;
    while (pending_.size() - pos >= kHeaderBytes) {
        const uint8_t* header = pending_.data() + pos;
        const uint8_t channel = header[0];
        const uint8_t command = header[1];
        // Only data frames carry a payload; the length of the others is ignored.
        const std::size_t payloadBytes = command == kData ? static_cast<std::size_t>(header[2]) << 8 | header[3] : 0;
        if (pending_.size() - pos < kHeaderBytes + payloadBytes) break;  // rest of the frame still on the way

        const std::span<const uint8_t> frame(header, kHeaderBytes + payloadBytes);
        device_.LogFrame(frame);
        if (!device_.CurrentFaults().silent) {
            replies.push_back(Answer(channel, command, frame.subspan(kHeaderBytes)));
        }
        pos += frame.size();
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
    return replies;
}

Reply FramedTransport::Answer(uint8_t channel, uint8_t command, std::span<const uint8_t> payload) {
    Faults& faults = device_.CurrentFaults();
    if (channel == 0) {
        // Channel 0 is only for the probe that tells framed printers from raw ones.
        return MakeReply(channel, command == kProbe ? 0 : kFlagFailed, {});
    }
    switch (command) {
        case kProbe:
            return MakeReply(channel, 0, {});
        case kData:
            if (payload.size() > kMaxPayload) return MakeReply(channel, kFlagFailed, {});
            if (faults.busyReplies > 0) {
                --faults.busyReplies;  // the host has to send this frame again
                return MakeReply(channel, kFlagBusy, {});
            }
            // Printing stopped and the buffer full: the host sends it again later.
            if (device_.Busy() && payload.size() > 0) return MakeReply(channel, kFlagBusy, {});
            device_.LogReceived(channel, payload);
            device_.Deliver(channel, payload);
            return MakeReply(channel, device_.TakeRequestFailed() ? kFlagFailed : 0, {});
        case kFetch:
            return MakeReply(channel, 0, device_.TakeForHost(channel, kMaxPayload));
        default:
            return MakeReply(channel, kFlagFailed, {});
    }
}

Reply FramedTransport::MakeReply(uint8_t channel, uint8_t flags, std::span<const uint8_t> payload) const {
    const Faults& faults = device_.CurrentFaults();
    if (faults.failFlag) flags |= kFlagFailed;
    if (faults.errorFlag) flags |= kFlagError;
    Reply reply(4 + payload.size());
    reply[0] = static_cast<uint8_t>(channel | 0x80);
    reply[1] = flags;
    reply[2] = static_cast<uint8_t>(payload.size() >> 8);
    reply[3] = static_cast<uint8_t>(payload.size() & 0xFF);
    std::copy(payload.begin(), payload.end(), reply.begin() + 4);
    return reply;
}

std::vector<Reply> RawTransport::Consume(std::span<const uint8_t> bytes) {
    device_.LogReceived(kChannel, bytes);
    if (device_.CurrentFaults().silent) return {};
    device_.Deliver(kChannel, bytes);
    // A raw line has no way to answer a failed store: the rejected-write
    // notes tell the person running the printer instead.
    device_.TakeRequestFailed();
    return Unprompted();
}

std::vector<Reply> RawTransport::Unprompted() {
    if (device_.CurrentFaults().silent || device_.QueuedForHost(kChannel) == 0) return {};
    return {device_.TakeForHost(kChannel, device_.QueuedForHost(kChannel))};
}

std::unique_ptr<Transport> MakeTransport(bool framed, PrinterDevice& device) {
    if (framed) return std::make_unique<FramedTransport>(device);
    return std::make_unique<RawTransport>(device);
}

}  // namespace morvane::virtualprinter
