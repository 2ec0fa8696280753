#pragma once

#include <cstdint>

#include "transport/stream.h"

namespace morvane::peripherals {

// Command codes of the card readers and the scanner on the peripheral
// channel.
namespace command {
inline constexpr std::uint8_t kContactlessIdentify = 0x01;
inline constexpr std::uint8_t kCardPower = 0x02;
inline constexpr std::uint8_t kCardPresent = 0x03;
inline constexpr std::uint8_t kCardSlot = 0x06;
inline constexpr std::uint8_t kCardReset = 0x10;
inline constexpr std::uint8_t kApduWrite = 0x11;
inline constexpr std::uint8_t kApduRead = 0x12;
inline constexpr std::uint8_t kApduExchange = 0x13;
inline constexpr std::uint8_t kBarcodeScan = 0x21;
inline constexpr std::uint8_t kContactless = 0x39;
inline constexpr std::uint8_t kStripeRead = 0x48;
}  // namespace command

// Time limits per reply: a person swipes a card or aims the scanner while
// the reader holds its answer.
inline constexpr int kCardReplyLimitMs = 3000;
inline constexpr int kScannerReplyLimitMs = 6000;
inline constexpr int kStripeAttemptLimitMs = 20000;

// Peripheral frames: a 4-byte header (command or flags, status, data
// length high and low) and the data.
inline constexpr int kPeripheralHeaderSize = 4;
inline constexpr int kMaxPeripheralData = 0xFFFF;
inline constexpr std::uint8_t kReplyFailed = 0x01;
inline constexpr std::uint8_t kReplyMoreFollows = 0x08;

// How one reader or scanner call reaches its device, and what the last
// reply header said.
struct PeripheralLink {
    transport::Stream* stream = nullptr;
    std::uint8_t replyFlags = 0;
    std::uint8_t replyStatus = 0;
};

struct PeripheralReplyHeader {
    std::uint8_t flags;
    std::uint8_t status;
    int length;
};
PeripheralReplyHeader DecodePeripheralReplyHeader(const std::uint8_t* header);

// Writes one command frame. 0; -9 for data longer than a frame carries;
// -8 no memory; -6 nothing accepted; a stream code.
int SendPeripheralCommand(PeripheralLink& link, std::uint8_t code, const std::uint8_t* data, int length);

// Reads one reply frame into destination. The count stored; -1 the
// peripheral failed the command; -9 data but no destination; -8 data
// longer than capacity (left unread); -6 nothing within the limit.
int ReadPeripheralReply(PeripheralLink& link, std::uint8_t* destination, int capacity, int limitMs);

// One command and all the reply frames that carry its answer, stored back
// to back. The count stored, or a negative code.
int ExchangePeripheral(int limitMs, std::uint8_t* destination, PeripheralLink& link, std::uint8_t code,
                       const std::uint8_t* data, int length, int capacity);

}  // namespace morvane::peripherals
