/*
 * Carries commands and replies over the peripheral channel in frames of a four-byte header and
 * data. ExchangePeripheral clears stale input and sends through SendPeripheralCommand. It then
 * calls ReadPeripheralReply until a header lacks the more-follows flag, packing the frames' data
 * back to back under one deadline. ReadPeripheralReply records each header's flags and status in
 * the link, so after an exchange the link holds those of the last frame read.
 */
#include "peripherals/peripheral_link.h"

#include <cstring>
#include <new>
#include <vector>

#include "transport/deadline.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"
#include "transport/trace.h"

namespace morvane::peripherals {
PeripheralReplyHeader DecodePeripheralReplyHeader(const std::uint8_t* header) {
    // The length is big-endian in bytes 2 and 3: 01 02 gives 258.
    return {header[0], header[1], header[2] << 8 | header[3]};
}

int SendPeripheralCommand(PeripheralLink& link, std::uint8_t code, const std::uint8_t* data, int length) {
    // The length field has 16 bits: a longer command would reach the
    // peripheral with a header that does not match its data.
    if (length > kMaxPeripheralData) return kInvalidArgument;
    // Null data or a non-positive length sends a header whose length field is zero.
    if (data != nullptr && length > 0) {
        std::vector<std::uint8_t> frame;
        try {
            frame.resize(static_cast<std::size_t>(length) + kPeripheralHeaderSize);
        } catch (const std::bad_alloc&) {
            return kOverflow;
        }
        frame[0] = code;
        frame[1] = 0;
        frame[2] = static_cast<std::uint8_t>(length >> 8);
        frame[3] = static_cast<std::uint8_t>(length & 0xFF);
        std::memcpy(frame.data() + kPeripheralHeaderSize, data, static_cast<std::size_t>(length));
        return transport::WriteFully(*link.stream, frame.data(), static_cast<int>(frame.size()));
    }
    const std::uint8_t header[kPeripheralHeaderSize] = {code, 0, 0, 0};
    return transport::WriteFully(*link.stream, header, kPeripheralHeaderSize);
}

int ReadPeripheralReply(PeripheralLink& link, std::uint8_t* destination, int capacity, int limitMs) {
    std::uint8_t header[kPeripheralHeaderSize];
    int result =
        transport::ReadFully(*link.stream, header, kPeripheralHeaderSize, limitMs, transport::Polling::kPatient);
    if (result != kOk) return result;
    const auto reply = DecodePeripheralReplyHeader(header);
    // Flags and status are stored before any check, so a failed or oversized reply still leaves
    // them in the link.
    link.replyFlags = reply.flags;
    link.replyStatus = reply.status;
    if ((reply.flags & kReplyFailed) != 0) return kFailed;
    // An empty frame succeeds without touching destination, which may then be null.
    if (reply.length == 0) return 0;
    if (destination == nullptr) return kInvalidArgument;
    // The data stays in the stream until the next ExchangePeripheral purges it.
    if (reply.length > capacity) return kOverflow;
    result = transport::ReadFully(*link.stream, destination, reply.length, limitMs, transport::Polling::kPatient);
    if (result != kOk) return result;
    return reply.length;
}

int ExchangePeripheral(int limitMs, std::uint8_t* destination, PeripheralLink& link, std::uint8_t code,
                       const std::uint8_t* data, int length, int capacity) {
    // Whatever an earlier exchange left unread (a reply too long for its
    // buffer, a late answer) must not be taken for this command's reply.
    int result = link.stream->PurgeInput();
    if (result != kOk) return result;
    result = SendPeripheralCommand(link, code, data, length);
    if (result != kOk) {
        Trace("peripheral command 0x%02X (%d data bytes) not sent: %d\n", code, length, result);
        return result;
    }
    // One limit for the whole answer: a peripheral that keeps sending empty
    // "more follows" frames must not hold the caller past it.
    const transport::Deadline deadline(link.stream->GetClock(), limitMs);
    // Destination and capacity advance per frame. With capacity 261, frames of 200 and 61 bytes
    // leave 61 for the second read, and the exchange returns 261.
    int total = 0;
    for (;;) {
        // The deadline is checked before every frame, so a run of frames that each arrive in time
        // still cannot stretch the exchange past limitMs.
        if (deadline.Passed()) {
            Trace("peripheral command 0x%02X: no complete reply within %d ms\n", code, limitMs);
            return kTimeout;
        }
        result = ReadPeripheralReply(link, destination, capacity, deadline.RemainingMs());
        if (result < 0) {
            Trace("peripheral command 0x%02X: reply failed with %d\n", code, result);
            return result;
        }
        total += result;
        if ((link.replyFlags & kReplyMoreFollows) == 0) break;
        // A null destination stays null, so a later frame carrying data fails in
        // ReadPeripheralReply.
        if (destination != nullptr) destination += result;
        capacity -= result;
    }
    Trace("peripheral command 0x%02X: %d reply bytes, status 0x%02X\n", code, total, link.replyStatus);
    return total;
}

}  // namespace morvane::peripherals
