#include "peripherals/peripheral_link.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "transport/clock.h"
#include "transport/deadline.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"
#include "transport/trace.h"

namespace morvane::peripherals {
namespace {

constexpr int kFirstPollMs = 10;
constexpr int kLongestPollMs = 100;

}  // namespace

PeripheralReplyHeader DecodePeripheralReplyHeader(const std::uint8_t* header) {
    return {header[0], header[1], header[2] << 8 | header[3]};
}

int SendPeripheralCommand(PeripheralLink& link, std::uint8_t code, const std::uint8_t* data, int length) {
    // The length field has 16 bits: a longer command would reach the
    // peripheral with a header that does not match its data.
    if (length > kMaxPeripheralData) return kInvalidArgument;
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
    int written = 0;
    while (written < kPeripheralHeaderSize) {
        const int result = link.stream->Write(header + written, kPeripheralHeaderSize - written);
        if (result < 0) return result;
        if (result == 0) return kTimeout;
        written += result;
    }
    return kOk;
}

int ReadPeripheralReply(PeripheralLink& link, std::uint8_t* destination, int capacity, int limitMs) {
    std::uint8_t header[kPeripheralHeaderSize];
    int result = ReadPatiently(*link.stream, header, kPeripheralHeaderSize, limitMs);
    if (result != kOk) return result;
    const auto reply = DecodePeripheralReplyHeader(header);
    link.replyFlags = reply.flags;
    link.replyStatus = reply.status;
    if ((reply.flags & kReplyFailed) != 0) return kFailed;
    if (reply.length == 0) return 0;
    if (destination == nullptr) return kInvalidArgument;
    if (reply.length > capacity) return kOverflow;
    result = ReadPatiently(*link.stream, destination, reply.length, limitMs);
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
    int total = 0;
    for (;;) {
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
        if (destination != nullptr) destination += result;
        capacity -= result;
    }
    Trace("peripheral command 0x%02X: %d reply bytes, status 0x%02X\n", code, total, link.replyStatus);
    return total;
}

int ReadPatiently(transport::Stream& stream, std::uint8_t* buffer, int n, int limitMs) {
    if (n <= 0) return kOk;
    transport::Clock& clock = stream.GetClock();
    const std::int64_t start = clock.NowMs();
    int got = 0;
    int pauseMs = kFirstPollMs;
    while (got < n) {
        const int available = stream.Available();
        if (available < 0) return available;
        if (available > 0) {
            const int read = stream.Read(buffer + got, n - got);
            if (read < 0) return read;
            got += read;
            pauseMs = kFirstPollMs;
            continue;
        }
        const std::int64_t waited = clock.NowMs() - start;
        if (waited > limitMs) return kTimeout;
        // Never sleep past the limit by more than one poll.
        stream.WaitForInput(static_cast<int>(std::min<std::int64_t>(pauseMs, limitMs - waited + 1)));
        pauseMs = std::min(pauseMs * 2, kLongestPollMs);
    }
    return kOk;
}

}  // namespace morvane::peripherals
