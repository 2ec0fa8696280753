/*
 * Builds and reads the four-byte frame headers and turns a reply's flag byte into a result code.
 */
#include "transport/frame.h"

#include "transport/result_codes.h"

namespace morvane::transport::frame {

std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint8_t channel, std::uint8_t command, int length) {
    // Length goes high byte first: 300 gives 0x01, 0x2C; anything above 65535 loses its upper
    // bits.
    return {channel, command, static_cast<std::uint8_t>((length >> 8) & 0xFF),
            static_cast<std::uint8_t>(length & 0xFF)};
}

ReplyHeader DecodeReplyHeader(const std::uint8_t* header) {
    // Yields 0 to 65535; range checks are left to the caller.
    return {header[0], header[1], header[2] * 256 + header[3]};
}

int FlagsResult(std::uint8_t flags) {
    // Failed is tested before error, so flags 0x05 give -20; busy alone (0x02) gives 0.
    if ((flags & kFlagFailed) != 0) return kFrameFailed;
    if ((flags & kFlagError) != 0) return kFrameError;
    return kOk;
}

}  // namespace morvane::transport::frame
