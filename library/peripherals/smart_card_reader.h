#pragma once

#include <cstdint>

#include "peripherals/peripheral_link.h"

namespace morvane::peripherals {

inline constexpr int kResetReplyCapacity = 256;
inline constexpr int kApduReadReplyCapacity = 258;
inline constexpr int kApduExchangeReplyCapacity = 261;
inline constexpr int kMaxApduData = 256;

// The contact smart-card reader as one export family powered it: its link
// and the status words of the card's last answer that carried them.
struct SmartCardReader {
    explicit SmartCardReader(transport::Stream* stream) : link{stream}, channel(stream) {}
    PeripheralLink link;
    transport::Stream* channel;  // the same channel; kept beside the link
    std::uint8_t sw1 = 0;
    std::uint8_t sw2 = 0;
};

// Powers the reader on or off; the status byte of the answer is not used.
// 0 or an exchange code.
int SetCardPower(SmartCardReader& reader, bool on);
// present = 1 when a card is in the slot. 0 or an exchange code (present
// untouched then).
int QueryCardPresent(SmartCardReader& reader, std::uint8_t& present);
int SelectCardSlot(SmartCardReader& reader, int slot);
// The answer to reset: its first byte into first, the rest into buffer.
// The count stored; -9; -1 empty answer; -8 longer than capacity.
int ResetCard(SmartCardReader& reader, std::int32_t& first, std::uint8_t* buffer, int capacity);
// A command APDU without response data. 0 with SW1 SW2 stored; -9 Lc
// outside 0-256 with data; -1 an answer that is not two status bytes.
int ApduWrite(SmartCardReader& reader, int cla, int ins, int p1, int p2, const std::uint8_t* data, int lc);
// A command APDU expecting Le bytes. The response length; -9; -1 shorter
// than the status words; -8 longer than capacity (status words lost).
int ApduRead(SmartCardReader& reader, int cla, int ins, int p1, int p2, int le, std::uint8_t* buffer, int capacity);
// A command APDU with data and a response.
int ApduExchange(SmartCardReader& reader, int cla, int ins, int p1, int p2, const std::uint8_t* data, int lc,
                 std::uint8_t* buffer, int capacity);

}  // namespace morvane::peripherals
