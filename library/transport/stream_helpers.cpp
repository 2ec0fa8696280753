#include "transport/stream_helpers.h"

#include "transport/result_codes.h"
#include "transport/clock.h"

namespace morvane::transport {

namespace {
constexpr int kPollIntervalMs = 10;
constexpr int kStringByteLimitMs = 1000;
}  // namespace

int ReadFully(Stream& stream, std::uint8_t* buffer, int n, int limitMs) {
    if (n <= 0) return kOk;
    Clock& clock = stream.GetClock();
    const std::int64_t start = clock.NowMs();
    int got = 0;
    while (got < n) {
        const int available = stream.Available();
        if (available < 0) return available;
        if (available > 0) {
            // Ask for everything still missing, not only what is waiting.
            const int read = stream.Read(buffer + got, n - got);
            if (read < 0) return read;
            got += read;
            continue;
        }
        if (clock.NowMs() - start > limitMs) return kTimeout;
        stream.WaitForInput(kPollIntervalMs);
    }
    return kOk;
}

int WriteFully(Stream& stream, const std::uint8_t* buffer, int n) {
    int written = 0;
    while (written < n) {
        const int result = stream.Write(buffer + written, n - written);
        if (result < 0) return result;
        if (result == 0) return kTimeout;
        written += result;
    }
    return kOk;
}

int SendCommand(Stream& stream, const std::uint8_t* buffer, int n) {
    stream.PurgeInput();
    return WriteFully(stream, buffer, n);
}

int ReadString(Stream& stream, char* buffer, int max) {
    if (buffer == nullptr) return kInvalidArgument;
    for (int i = 0;; ++i) {
        if (i >= max) return kOverflow;
        auto* byte = reinterpret_cast<std::uint8_t*>(buffer + i);
        const int result = ReadFully(stream, byte, 1, kStringByteLimitMs);
        if (result != kOk) return result;
        if (*byte == 0) return i + 1;
    }
}

}  // namespace morvane::transport
