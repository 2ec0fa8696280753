#pragma once

#include <cstdint>

#include "transport/stream.h"

namespace morvane::transport {

// Reads exactly n bytes. The limit runs from the start of the call and is
// checked only while nothing is waiting, so a printer that keeps sending is
// read to the end. 0 when done, -6 when the limit passed, or a stream code.
int ReadFully(Stream& stream, std::uint8_t* buffer, int n, int limitMs);

// Writes all n bytes: 0 when done, -6 when a Write accepted nothing, or the
// stream's negative code.
int WriteFully(Stream& stream, const std::uint8_t* buffer, int n);

// Discards pending input (its result ignored), then writes all bytes: how
// a printer command normally starts.
int SendCommand(Stream& stream, const std::uint8_t* buffer, int n);

// Reads a NUL-terminated reply, at most max bytes with the NUL, 1000 ms per
// byte. The count read including the NUL; -9 for a null buffer; -8 when max
// bytes came without a NUL; a ReadFully code as it comes.
int ReadString(Stream& stream, char* buffer, int max);

}  // namespace morvane::transport
