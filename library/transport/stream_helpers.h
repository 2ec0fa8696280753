#pragma once

#include <cstdint>

#include "transport/stream.h"

namespace morvane::transport {

// How ReadFully waits while nothing is waiting.
enum class Polling {
    // Every 10 ms.
    kSteady,
    // From 10 ms, doubling up to 100 ms while nothing comes and back to
    // 10 ms once bytes do, never sleeping past the limit by more than 1 ms:
    // on the framed line every poll is a round trip to the printer, and a
    // card reader may keep the caller waiting for a card for many seconds.
    kPatient,
};

// Reads exactly n bytes. The limit runs from the start of the call and is
// checked only while nothing is waiting, so a printer that keeps sending is
// read to the end. 0 when done, -6 when the limit passed, or a stream code.
int ReadFully(Stream& stream, std::uint8_t* buffer, int n, int limitMs, Polling polling = Polling::kSteady);

// Writes all n bytes: 0 when done, -6 when a Write accepted nothing, or the
// stream's negative code as it comes. To some callers a line that takes
// nothing means something else than a failure (no printer that speaks
// frames, a query nobody will answer): stalled, when given, is set when
// that is how the write ended, which a stream's own -6 is not.
int WriteFully(Stream& stream, const std::uint8_t* buffer, int n, bool* stalled = nullptr);

// Discards pending input (its result ignored), then writes all bytes: how
// a printer command normally starts.
int SendCommand(Stream& stream, const std::uint8_t* buffer, int n);

// Reads a NUL-terminated reply, at most max bytes with the NUL, 1000 ms per
// byte. The count read including the NUL; -9 for a null buffer; -8 when max
// bytes came without a NUL; a ReadFully code as it comes.
int ReadString(Stream& stream, char* buffer, int max);

}  // namespace morvane::transport
