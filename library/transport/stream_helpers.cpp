/*
 * Builds whole-message reads and writes on top of a Stream's partial calls. ReadFully polls
 * Available and Read until n bytes arrive or the limit passes while nothing is waiting. WriteFully
 * loops Write until every byte is accepted. SendCommand clears stale input before it writes, and
 * ReadString reads one byte at a time through ReadFully until a NUL. Every wait goes through the
 * stream's own clock and WaitForInput, so a framed or test stream controls how time passes.
 */
#include "transport/stream_helpers.h"

#include <algorithm>

#include "transport/result_codes.h"
#include "transport/clock.h"

namespace morvane::transport {

namespace {
constexpr int kPollIntervalMs = 10;
constexpr int kLongestPatientPollMs = 100;
constexpr int kStringByteLimitMs = 1000;
}  // namespace

int ReadFully(Stream& stream, std::uint8_t* buffer, int n, int limitMs, Polling polling) {
    if (n <= 0) return kOk;
    Clock& clock = stream.GetClock();
    const std::int64_t start = clock.NowMs();
    int got = 0;
    int pauseMs = kPollIntervalMs;
    while (got < n) {
        const int available = stream.Available();
        if (available < 0) return available;
        if (available > 0) {
            // Ask for everything still missing, not only what is waiting.
            const int read = stream.Read(buffer + got, n - got);
            if (read < 0) return read;
            got += read;
            pauseMs = kPollIntervalMs;
            continue;
        }
        const std::int64_t waited = clock.NowMs() - start;
        // The test is strictly greater: with limitMs 0, an empty stream still gets one poll, and
        // only the check after it times out.
        if (waited > limitMs) return kTimeout;
        if (polling == Polling::kSteady) {
            stream.WaitForInput(kPollIntervalMs);
            continue;
        }
        // The patient sleep is capped at 1 ms past the remaining limit, so the next check sees
        // waited > limitMs. For example, limit 250, waited 200 and pauseMs 80 give a sleep of
        // min(80, 51) = 51 ms.
        stream.WaitForInput(static_cast<int>(std::min<std::int64_t>(pauseMs, limitMs - waited + 1)));
        // Successive idle pauses run 10, 20, 40, 80 and then stay at 100; a successful read above
        // resets the pause to 10.
        pauseMs = std::min(pauseMs * 2, kLongestPatientPollMs);
    }
    return kOk;
}

int WriteFully(Stream& stream, const std::uint8_t* buffer, int n, bool* stalled) {
    if (stalled != nullptr) *stalled = false;
    int written = 0;
    while (written < n) {
        const int result = stream.Write(buffer + written, n - written);
        if (result < 0) return result;
        // A Write that accepts nothing ends the loop at once rather than retrying, because nothing
        // here waits for the line to drain.
        if (result == 0) {
            if (stalled != nullptr) *stalled = true;
            return kTimeout;
        }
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
        // A max of 0 or less gives kOverflow before any byte is read.
        if (i >= max) return kOverflow;
        auto* byte = reinterpret_cast<std::uint8_t*>(buffer + i);
        const int result = ReadFully(stream, byte, 1, kStringByteLimitMs);
        if (result != kOk) return result;
        // The count includes the NUL: a reply of two characters plus its NUL returns 3.
        if (*byte == 0) return i + 1;
    }
}

}  // namespace morvane::transport
