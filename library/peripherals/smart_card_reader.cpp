/*
 * Drives a contact smart card through the peripheral channel: power, presence, slot choice, reset
 * and APDUs. Each is one ExchangePeripheral call under the card reply limit. Command APDUs are
 * built here as CLA INS P1 P2 followed by either Lc and data or Le. Answers that carry status
 * words store SW1 and SW2 in the reader, which keeps them until the next such answer.
 */
#include "peripherals/smart_card_reader.h"

#include <cstring>
#include <vector>

#include "transport/result_codes.h"

namespace morvane::peripherals {
namespace {

constexpr int kStatusWords = 2;

std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// CLA INS P1 P2 Lc and the Lc data bytes (Lc 256 travels as 0).
std::vector<std::uint8_t> CommandWithData(int cla, int ins, int p1, int p2, const std::uint8_t* data, int lc) {
    // Without data, Lc drops to 0 whatever the caller passed, which is why LcInvalid checks Lc
    // only when data is given.
    if (data == nullptr) lc = 0;
    constexpr std::size_t kHead = 5;
    // Lc 256 gives a 261-byte APDU whose Lc byte reads 0.
    std::vector<std::uint8_t> apdu(kHead + static_cast<std::size_t>(lc > 0 ? lc : 0));
    apdu[0] = Low(cla);
    apdu[1] = Low(ins);
    apdu[2] = Low(p1);
    apdu[3] = Low(p2);
    apdu[4] = Low(lc);
    if (lc > 0) std::memcpy(apdu.data() + kHead, data, static_cast<std::size_t>(lc));
    return apdu;
}

// Only an Lc that comes with data is checked, against the range 0-256.
bool LcInvalid(const std::uint8_t* data, int lc) { return data != nullptr && (lc < 0 || lc > kMaxApduData); }

// Response data followed by SW1 SW2, as ApduRead and ApduExchange take it.
int TakeResponse(SmartCardReader& reader, int received, const std::uint8_t* reply, std::uint8_t* buffer, int capacity) {
    if (received < 0) return received;
    // Fewer than two bytes cannot hold SW1 SW2.
    if (received < kStatusWords) return kFailed;
    // The status words trail the data: 10 bytes received gives 8 data bytes, with SW1 at reply[8]
    // and SW2 at reply[9].
    const int data = received - kStatusWords;
    // On overflow neither buffer nor the status words are touched.
    if (data > capacity) return kOverflow;
    std::memcpy(buffer, reply, static_cast<std::size_t>(data));
    reader.sw1 = reply[data];
    reader.sw2 = reply[data + 1];
    return data;
}

}  // namespace

int SetCardPower(SmartCardReader& reader, bool on) {
    const std::uint8_t state = on ? 1 : 0;
    std::uint8_t reply = 0;
    // With reply room of one byte, a longer answer fails the exchange with kOverflow.
    const int result = ExchangePeripheral(kCardReplyLimitMs, &reply, reader.link, command::kCardPower, &state, 1, 1);
    return result < 0 ? result : kOk;
}

int QueryCardPresent(SmartCardReader& reader, std::uint8_t& present) {
    std::uint8_t reply = 0;
    const int result = ExchangePeripheral(kCardReplyLimitMs, &reply, reader.link, command::kCardPresent, nullptr, 0, 1);
    if (result < 0) return result;
    // Anything but exactly one non-zero byte reads as no card, an empty reply included.
    present = result == 1 && reply != 0 ? 1 : 0;
    return kOk;
}

int SelectCardSlot(SmartCardReader& reader, int slot) {
    const std::uint8_t number = Low(slot);
    // There is no destination, so a reply carrying data makes ReadPeripheralReply fail with
    // kInvalidArgument; only an empty answer succeeds.
    const int result = ExchangePeripheral(kCardReplyLimitMs, nullptr, reader.link, command::kCardSlot, &number, 1, 0);
    return result < 0 ? result : kOk;
}

int ResetCard(SmartCardReader& reader, std::int32_t& first, std::uint8_t* buffer, int capacity) {
    if (buffer == nullptr || capacity < 0) return kInvalidArgument;
    // The answer is read whole into a local buffer first. Capacity is then compared with its
    // length less the first byte: a 5-byte answer needs capacity 4.
    std::uint8_t reply[kResetReplyCapacity];
    const int result =
        ExchangePeripheral(kCardReplyLimitMs, reply, reader.link, command::kCardReset, nullptr, 0, kResetReplyCapacity);
    if (result < 0) return result;
    if (result == 0) return kFailed;
    if (result - 1 > capacity) return kOverflow;
    first = reply[0];
    std::memcpy(buffer, reply + 1, static_cast<std::size_t>(result - 1));
    return result - 1;
}

int ApduWrite(SmartCardReader& reader, int cla, int ins, int p1, int p2, const std::uint8_t* data, int lc) {
    if (LcInvalid(data, lc)) return kInvalidArgument;
    const auto apdu = CommandWithData(cla, ins, p1, p2, data, lc);
    std::uint8_t reply[kStatusWords];
    const int result = ExchangePeripheral(kCardReplyLimitMs, reply, reader.link, command::kApduWrite, apdu.data(),
                                          static_cast<int>(apdu.size()), kStatusWords);
    if (result < 0) return result;
    if (result != kStatusWords) return kFailed;
    reader.sw1 = reply[0];
    reader.sw2 = reply[1];
    return kOk;
}

int ApduRead(SmartCardReader& reader, int cla, int ins, int p1, int p2, int le, std::uint8_t* buffer, int capacity) {
    if (buffer == nullptr || capacity < 0) return kInvalidArgument;
    // Le travels as its low byte, so 256 goes as 0. The reply room is 256 data bytes plus SW1 SW2.
    const std::uint8_t apdu[] = {Low(cla), Low(ins), Low(p1), Low(p2), Low(le)};
    std::uint8_t reply[kApduReadReplyCapacity];
    const int result = ExchangePeripheral(kCardReplyLimitMs, reply, reader.link, command::kApduRead, apdu, sizeof apdu,
                                          kApduReadReplyCapacity);
    return TakeResponse(reader, result, reply, buffer, capacity);
}

int ApduExchange(SmartCardReader& reader, int cla, int ins, int p1, int p2, const std::uint8_t* data, int lc,
                 std::uint8_t* buffer, int capacity) {
    if (LcInvalid(data, lc) || buffer == nullptr || capacity < 0) return kInvalidArgument;
    const auto apdu = CommandWithData(cla, ins, p1, p2, data, lc);
    std::uint8_t reply[kApduExchangeReplyCapacity];
    const int result = ExchangePeripheral(kCardReplyLimitMs, reply, reader.link, command::kApduExchange, apdu.data(),
                                          static_cast<int>(apdu.size()), kApduExchangeReplyCapacity);
    return TakeResponse(reader, result, reply, buffer, capacity);
}

}  // namespace morvane::peripherals
