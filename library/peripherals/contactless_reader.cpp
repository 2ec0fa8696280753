/*
 * Wraps each contactless-card operation as one peripheral exchange under command kContactless: a
 * frame of a sub-operation byte followed by big-endian fields, answered by a status byte and any
 * fixed-size data. Operate sends the frame and insists on the exact reply length. Simple serves
 * operations whose answer is the status alone, and StatusResult maps a non-zero status below zero
 * by kStatusOffset. Arguments are checked before anything is sent, and outputs are written only
 * from a reply of the right length. MfIdentify alone bypasses Operate and returns the raw reply
 * count.
 */
#include "peripherals/contactless_reader.h"

#include <cstring>
#include <new>
#include <vector>

#include "transport/result_codes.h"

namespace morvane::peripherals {
namespace {

namespace sub {
// Sub-operation numbers, sent as the first data byte of every kContactless frame.
constexpr std::uint8_t kPower = 0;
constexpr std::uint8_t kConfigure = 1;
constexpr std::uint8_t kRequest = 2;
constexpr std::uint8_t kAntiCollision = 3;
constexpr std::uint8_t kSelect = 4;
constexpr std::uint8_t kAuthenticate = 5;
constexpr std::uint8_t kReadBlock = 6;
constexpr std::uint8_t kWriteBlock = 7;
constexpr std::uint8_t kValue = 8;
constexpr std::uint8_t kHalt = 9;
constexpr std::uint8_t kGetSerial = 10;
constexpr std::uint8_t kWriteEeprom = 11;
constexpr std::uint8_t kWriteValue = 12;
constexpr std::uint8_t kLoadKey = 13;
constexpr std::uint8_t kReadEeprom = 15;
}  // namespace sub

constexpr int kStatusSize = 1;
// Keeps reader statuses apart from exchange codes, which are small negatives.
constexpr int kStatusOffset = 10000;

std::uint8_t Low(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// An address travels as two bytes.
bool IsEepromAddress(int address) { return address >= 0 && address <= 0xFFFF; }

// Appends the most significant byte first: 0x12345678 becomes 12 34 56 78.
void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Inverse of PutBigEndian32; reads four bytes, so the caller must have them.
std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// What the reply's length lets through.
enum class ReplyLength {
    kExact,        // exactly `expected` bytes, status included
    kExactOrNone,  // power: the reader may answer with nothing at all
};

// Runs one operation: the sub-operation byte and its data out, its reply
// into `reply`. A reply of any other length than the operation's is a
// failure (-1): its bytes are no block, serial or status the caller could
// use, and zeros in their place would read as success.
int Operate(PeripheralLink& link, std::uint8_t operation, const std::vector<std::uint8_t>& data, std::uint8_t* reply,
            int expected, ReplyLength accepted = ReplyLength::kExact) {
    // The exchange carries data.size() + 1 bytes: the sub-operation byte, then the operation's
    // fields.
    std::vector<std::uint8_t> frame;
    frame.reserve(data.size() + 1);
    frame.push_back(operation);
    frame.insert(frame.end(), data.begin(), data.end());
    const int result = ExchangePeripheral(kCardReplyLimitMs, reply, link, command::kContactless, frame.data(),
                                          static_cast<int>(frame.size()), expected);
    if (result < 0) return result;
    // Any other count is a failure. In the zero-byte case reply is left unwritten, so only a
    // caller that does not read it, as MfPower does, passes kExactOrNone.
    if (result == expected || (result == 0 && accepted == ReplyLength::kExactOrNone)) return kOk;
    return kFailed;
}

// The status is read as a signed byte before the offset: 0x01 gives -9999, 0x7F gives -9873, 0x80
// gives -10128 and 0xFF gives -10001, so no status collides with 0 or an exchange code.
int StatusResult(std::uint8_t status) { return status == 0 ? kOk : static_cast<std::int8_t>(status) - kStatusOffset; }

// An operation whose reply is the status byte alone.
int Simple(PeripheralLink& link, std::uint8_t operation, const std::vector<std::uint8_t>& data) {
    std::uint8_t reply[kStatusSize];
    const int result = Operate(link, operation, data, reply, kStatusSize);
    // Exchange failures win over the status, which is consulted only when exactly one byte came
    // back.
    return result != kOk ? result : StatusResult(reply[0]);
}

}  // namespace

int MfPower(PeripheralLink& link, bool on) {
    std::uint8_t reply[kStatusSize];
    const int result = Operate(link, sub::kPower, {static_cast<std::uint8_t>(on ? 1 : 0)}, reply, kStatusSize,
                               ReplyLength::kExactOrNone);
    // The status byte, when one came, is dropped: any complete exchange counts as success.
    return result < 0 ? result : kOk;
}

int MfConfigure(PeripheralLink& link) { return Simple(link, sub::kConfigure, {}); }

int MfRequest(PeripheralLink& link, bool anyCard, std::int32_t& answerToRequest) {
    std::uint8_t reply[kStatusSize + 2];
    // anyCard sends 1. The reply is the status and then the answer to request, high byte first.
    const int result = Operate(link, sub::kRequest, {static_cast<std::uint8_t>(anyCard ? 1 : 0)}, reply, sizeof reply);
    if (result != kOk) return result;
    // Bytes 01 44 after the status give 0x0144.
    answerToRequest = reply[1] << 8 | reply[2];
    return StatusResult(reply[0]);
}

int MfAntiCollision(PeripheralLink& link, std::uint32_t* serial) {
    if (serial == nullptr) return kInvalidArgument;
    std::uint8_t reply[kStatusSize + 4];
    // The reply is the status byte and the four-byte serial, big-endian.
    const int result = Operate(link, sub::kAntiCollision, {}, reply, sizeof reply);
    if (result != kOk) return result;
    *serial = BigEndian32(reply + 1);
    return StatusResult(reply[0]);
}

int MfSelect(PeripheralLink& link, std::uint32_t serial, std::int32_t& acknowledge) {
    std::vector<std::uint8_t> data;
    // The serial goes out in the same big-endian order that MfAntiCollision and MfGetSerial
    // decode, so a value they return can be passed straight back.
    PutBigEndian32(data, serial);
    std::uint8_t reply[kStatusSize + 2];
    const int result = Operate(link, sub::kSelect, data, reply, sizeof reply);
    if (result != kOk) return result;
    // Only the byte after the status becomes acknowledge.
    acknowledge = reply[1];
    return StatusResult(reply[0]);
}

int MfAuthenticate(PeripheralLink& link, std::uint8_t keyType, int block, const std::uint8_t* key,
                   std::uint32_t serial) {
    if (key == nullptr || !IsBlockNumber(block)) return kInvalidArgument;
    // The data is six key bytes, the key type (kKeyA or kKeyB), the serial big-endian and the
    // block number: 12 bytes.
    std::vector<std::uint8_t> data(key, key + kKeySize);
    data.push_back(keyType);
    PutBigEndian32(data, serial);
    data.push_back(Low(block));
    return Simple(link, sub::kAuthenticate, data);
}

int MfReadBlock(PeripheralLink& link, int block, std::uint8_t* data) {
    if (data == nullptr || !IsBlockNumber(block)) return kInvalidArgument;
    std::uint8_t reply[kStatusSize + kBlockSize];
    // The reply is the status and then the 16 block bytes; data is filled only when all 17
    // arrived.
    const int result = Operate(link, sub::kReadBlock, {Low(block)}, reply, sizeof reply);
    if (result != kOk) return result;
    std::memcpy(data, reply + 1, kBlockSize);
    return StatusResult(reply[0]);
}

int MfWriteBlock(PeripheralLink& link, const std::uint8_t* data) {
    if (data == nullptr) return kInvalidArgument;
    // The frame holds only the 16 bytes, with no block number.
    return Simple(link, sub::kWriteBlock, std::vector<std::uint8_t>(data, data + kBlockSize));
}

int MfValueOperation(PeripheralLink& link, std::uint8_t operation, int block, int transferBlock, std::int32_t value) {
    if (!IsBlockNumber(block) || !IsBlockNumber(transferBlock)) return kInvalidArgument;
    // The data is the operation (kDecrement, kIncrement or kRestore), the source block, the value
    // big-endian as its two's-complement bits (-1 goes as FF FF FF FF), then the transfer block.
    std::vector<std::uint8_t> data{operation, Low(block)};
    PutBigEndian32(data, static_cast<std::uint32_t>(value));
    data.push_back(Low(transferBlock));
    return Simple(link, sub::kValue, data);
}

int MfHalt(PeripheralLink& link) { return Simple(link, sub::kHalt, {}); }

int MfGetSerial(PeripheralLink& link, std::uint32_t* serial) {
    if (serial == nullptr) return kInvalidArgument;
    std::uint8_t reply[kStatusSize + 4];
    const int result = Operate(link, sub::kGetSerial, {}, reply, sizeof reply);
    if (result != kOk) return result;
    *serial = BigEndian32(reply + 1);
    return StatusResult(reply[0]);
}

int MfWriteEeprom(PeripheralLink& link, int address, const std::uint8_t* data, int length) {
    // Length 0 passes and sends just the address.
    if (data == nullptr || length < 0 || length > kMaxEepromWrite || !IsEepromAddress(address)) return kInvalidArgument;
    std::vector<std::uint8_t> frame;
    try {
        frame.reserve(static_cast<std::size_t>(length) + 2);
    } catch (const std::bad_alloc&) {
        return kOverflow;
    }
    // The address goes high byte first, and IsEepromAddress has ensured it fits in these two
    // bytes.
    frame.push_back(Low(address >> 8));
    frame.push_back(Low(address));
    frame.insert(frame.end(), data, data + length);
    return Simple(link, sub::kWriteEeprom, frame);
}

int MfWriteValue(PeripheralLink& link, int block, std::int32_t value) {
    if (!IsBlockNumber(block)) return kInvalidArgument;
    std::vector<std::uint8_t> data{Low(block)};
    PutBigEndian32(data, static_cast<std::uint32_t>(value));
    return Simple(link, sub::kWriteValue, data);
}

int MfLoadKey(PeripheralLink& link, int keyNumber, const std::uint8_t* key) {
    if (key == nullptr) return kInvalidArgument;
    // keyNumber travels as its low byte: 257 goes as 1.
    std::vector<std::uint8_t> data{Low(keyNumber)};
    data.insert(data.end(), key, key + kKeySize);
    return Simple(link, sub::kLoadKey, data);
}

int MfReadEeprom(PeripheralLink& link, int address, std::uint8_t* buffer, int length) {
    // The unsigned cast turns a negative length into a huge value, so one comparison rejects both
    // lengths below 0 and those above 255.
    if (buffer == nullptr || static_cast<unsigned>(length) > kMaxEepromRead || !IsEepromAddress(address))
        return kInvalidArgument;
    std::vector<std::uint8_t> reply;
    try {
        // Room for the status byte ahead of the data: length 16 asks for 17 bytes.
        reply.resize(static_cast<std::size_t>(length) + kStatusSize);
    } catch (const std::bad_alloc&) {
        return kOverflow;
    }
    // The length travels as one byte, which the 255 limit keeps exact; length 0 reads just the
    // status.
    const int result = Operate(link, sub::kReadEeprom, {Low(address >> 8), Low(address), Low(length)}, reply.data(),
                               static_cast<int>(reply.size()));
    if (result != kOk) return result;
    std::memcpy(buffer, reply.data() + 1, static_cast<std::size_t>(length));
    return StatusResult(reply[0]);
}

int MfIdentify(PeripheralLink& link, std::uint8_t* buffer) {
    if (buffer == nullptr) return kInvalidArgument;
    // Uses its own command with no data and no status byte. The result is the raw count, at most
    // kIdentificationCapacity, so buffer must hold that many bytes.
    return ExchangePeripheral(kCardReplyLimitMs, buffer, link, command::kContactlessIdentify, nullptr, 0,
                              kIdentificationCapacity);
}

}  // namespace morvane::peripherals
