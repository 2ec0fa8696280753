#pragma once

#include <array>
#include <cstdint>

namespace morvane::transport {

// Framed protocol: every request frame is a 4-byte header (channel,
// command, payload length high and low) and an optional payload; every
// reply has the same header with bit 7 of the channel set.
namespace frame {

inline constexpr int kHeaderSize = 4;
inline constexpr int kMaxPayload = 2048;

inline constexpr std::uint8_t kChannelProbe = 0;
inline constexpr std::uint8_t kChannelPrinter = 1;
inline constexpr std::uint8_t kChannelPeripherals = 16;

inline constexpr std::uint8_t kCommandProbe = 0;
inline constexpr std::uint8_t kCommandData = 2;
inline constexpr std::uint8_t kCommandFetch = 3;

inline constexpr std::uint8_t kReplyBit = 0x80;
inline constexpr std::uint8_t kFlagFailed = 0x01;
inline constexpr std::uint8_t kFlagBusy = 0x02;
inline constexpr std::uint8_t kFlagError = 0x04;

inline constexpr int kReplyHeaderLimitMs = 3000;
inline constexpr int kReplyPayloadLimitMs = 50;
inline constexpr int kBusyRetryMs = 50;
// A chunk the printer keeps refusing as busy is given up after this long
// (a printer stuck busy must not hold a call for ever).
inline constexpr int kBusyLimitMs = 30000;
inline constexpr int kEmptyFetchRetryMs = 50;
inline constexpr int kProbeLimitMs = 1000;

std::array<std::uint8_t, kHeaderSize> EncodeHeader(std::uint8_t channel, std::uint8_t command, int length);

struct ReplyHeader {
    std::uint8_t channel;
    std::uint8_t flags;
    int length;
};

ReplyHeader DecodeReplyHeader(const std::uint8_t* header);

// What a reply's flags report: 0, -20 (the failed flag) or -21 (the error
// flag). The busy flag is the sender's business.
int FlagsResult(std::uint8_t flags);

}  // namespace frame
}  // namespace morvane::transport
