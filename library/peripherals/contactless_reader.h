#pragma once

#include <cstdint>

#include "peripherals/peripheral_link.h"

namespace morvane::peripherals {

inline constexpr int kIdentificationCapacity = 32;
inline constexpr int kBlockSize = 16;
inline constexpr int kKeySize = 6;
inline constexpr int kMaxEepromRead = 255;
inline constexpr int kMaxEepromWrite = 255;
inline constexpr int kLastBlock = 255;

inline constexpr std::uint8_t kKeyA = 0x60;
inline constexpr std::uint8_t kKeyB = 0x61;

// Value-block operations, as the card's command set numbers them.
inline constexpr std::uint8_t kDecrement = 0xC0;
inline constexpr std::uint8_t kIncrement = 0xC1;
inline constexpr std::uint8_t kRestore = 0xC2;

// Every routine below is one exchange with the reader and returns, in the
// newer form: 0 success; the reader's status s (non-zero, as a signed
// byte) as s - 10000; an exchange code; -1 when the reply is not the
// operation's length (outputs untouched); -9 for a block outside 0-255, an
// EEPROM address outside 0-65535 or more than 255 EEPROM bytes (nothing
// sent). Outputs are stored from a reply of the right length whatever the
// status.
int MfPower(PeripheralLink& link, bool on);  // 0 or an exchange code
int MfConfigure(PeripheralLink& link);
int MfRequest(PeripheralLink& link, bool anyCard, std::int32_t& answerToRequest);
int MfAntiCollision(PeripheralLink& link, std::uint32_t* serial);
int MfSelect(PeripheralLink& link, std::uint32_t serial, std::int32_t& acknowledge);
int MfAuthenticate(PeripheralLink& link, std::uint8_t keyType, int block, const std::uint8_t* key,
                   std::uint32_t serial);
int MfReadBlock(PeripheralLink& link, int block, std::uint8_t* data);
int MfWriteBlock(PeripheralLink& link, const std::uint8_t* data);
int MfValueOperation(PeripheralLink& link, std::uint8_t operation, int block, int transferBlock, std::int32_t value);
int MfHalt(PeripheralLink& link);
int MfGetSerial(PeripheralLink& link, std::uint32_t* serial);
int MfWriteEeprom(PeripheralLink& link, int address, const std::uint8_t* data, int length);
int MfWriteValue(PeripheralLink& link, int block, std::int32_t value);
int MfLoadKey(PeripheralLink& link, int keyNumber, const std::uint8_t* key);
int MfReadEeprom(PeripheralLink& link, int address, std::uint8_t* buffer, int length);
// The reader's identification text (command 0x01), not terminated. The
// count stored, or an exchange code.
int MfIdentify(PeripheralLink& link, std::uint8_t* buffer);

// Block numbers travel as one byte: 260 would reach the card as block 4.
constexpr bool IsBlockNumber(int block) { return block >= 0 && block <= kLastBlock; }

// Whether a request asks for all cards in the field: the newer exports
// look at the low byte of the mode, the older ones at the whole value.
constexpr bool RequestAllNewer(int mode) { return (mode & 0xFF) != 0; }
constexpr bool RequestAllOlder(int mode) { return mode != 0; }

// The older exports report a newer-form result offset by 10000: success
// 10000, status s as s, exchange code e as 10000 + e.
constexpr int OlderForm(int result) { return result + 10000; }

}  // namespace morvane::peripherals
