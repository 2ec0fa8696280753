/*
 * Simulates a contactless reader holding one card of 64 sixteen-byte blocks, and answers each
 * operation frame with a status byte followed by reply data. Operate dispatches on the frame's
 * first byte. The card must be powered, requested and selected, then authenticated for a sector,
 * before Access lets block reads, writes and value operations through. State carries across calls:
 * state_ holds the card's stage, openSector_ and withKeyB_ record the last successful
 * authentication, and currentBlock_ is where a block write lands. Forget clears the authentication
 * whenever the card's stage changes.
 */
#include "mifare_reader.h"

#include <algorithm>

#include "morvane/virtual_peripherals.h"

namespace morvane::virtualprinter {
namespace {

using namespace mifare_status;

constexpr uint8_t kKeyA = 0x60;
constexpr uint8_t kKeyB = 0x61;
constexpr uint8_t kDecrement = 0xC0;
constexpr uint8_t kIncrement = 0xC1;
constexpr uint8_t kRestore = 0xC2;
constexpr uint8_t kSelectAcknowledge = 0x08;  // a 1K card
constexpr uint8_t kAnswerToRequest[2] = {0x00, 0x04};

// Four blocks to a sector, so block 7 lies in sector 1.
constexpr int SectorOf(int block) { return block / 4; }
// The last block of each sector (3, 7, 11 up to 63) is its trailer, holding the keys and access
// bytes.
constexpr bool IsTrailer(int block) { return block % 4 == 3; }

// Reads four bytes most significant first: {0x01, 0x02, 0x03, 0x04} gives 0x01020304. Every caller
// first makes sure the span holds at least four bytes.
uint32_t BigEndian32(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The status byte comes first, then the data: Answer(kNoCard, {0, 0}) gives the three bytes 0x01
// 0x00 0x00.
std::vector<uint8_t> Answer(uint8_t status, std::initializer_list<uint8_t> data = {}) {
    std::vector<uint8_t> reply(1 + data.size());
    reply[0] = status;
    std::copy(data.begin(), data.end(), reply.begin() + 1);
    return reply;
}

// A value block: the value, its complement and the value again (little
// endian, as the card keeps it), then an address byte four times.
Block ValueBlock(int32_t value, uint8_t address) {
    // ValueBlock(100, 4) gives 0x64 00 00 00, then 0x9B FF FF FF, then 0x64 00 00 00, then 0x04
    // 0xFB 0x04 0xFB. A negative value goes through the uint32_t cast, so -1 is stored as FF FF FF
    // FF with a complement of zeros.
    Block block{};
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<uint8_t>(v >> (8 * i));
        block[static_cast<std::size_t>(i)] = byte;
        block[static_cast<std::size_t>(4 + i)] = static_cast<uint8_t>(~byte);
        block[static_cast<std::size_t>(8 + i)] = byte;
    }
    block[12] = address;
    block[13] = static_cast<uint8_t>(~address);
    block[14] = address;
    block[15] = static_cast<uint8_t>(~address);
    return block;
}

// A block passes only when each of the four value bytes equals its copy at offset 8 and the
// inverse of its byte at offset 4; the address bytes are not checked. On failure, value is left as
// it was.
bool ReadValue(const Block& block, int32_t& value) {
    for (int i = 0; i < 4; ++i) {
        const auto a = block[static_cast<std::size_t>(i)];
        if (a != block[static_cast<std::size_t>(8 + i)] ||
            static_cast<uint8_t>(~a) != block[static_cast<std::size_t>(4 + i)])
            return false;
    }
    // Bytes are reassembled little endian. The top byte is widened to unsigned before the shift by
    // 24, so a byte above 0x7F does not shift into int's sign bit.
    value = static_cast<int32_t>(block[0] | block[1] << 8 | block[2] << 16 | static_cast<uint32_t>(block[3]) << 24);
    return true;
}

}  // namespace

MifareReader::MifareReader(bool cardPresent, uint32_t serial) : cardPresent_(cardPresent), serial_(serial) {
    // Block 0: serial, its check byte and the maker's bytes.
    for (int i = 0; i < 4; ++i) blocks_[0][static_cast<std::size_t>(i)] = static_cast<uint8_t>(serial >> (24 - 8 * i));
    // The check byte is the XOR of the four serial bytes: serial 0x01020304 gives 0x01 ^ 0x02 ^
    // 0x03 ^ 0x04 = 0x04.
    blocks_[0][4] = blocks_[0][0] ^ blocks_[0][1] ^ blocks_[0][2] ^ blocks_[0][3];
    blocks_[0][5] = kSelectAcknowledge;
    // Authenticate compares six bytes at offset 0 for key A and at offset 10 for key B, and
    // ReadBlock masks those same ranges, so every trailer written here must keep that layout.
    for (int sector = 0; sector < kBlocks / 4; ++sector) {
        Block& trailer = blocks_[static_cast<std::size_t>(sector * 4 + 3)];
        std::copy(std::begin(kContactlessKeyA), std::end(kContactlessKeyA), trailer.begin());
        trailer[6] = 0x7F;  // access bits, shown as a real card's default
        trailer[7] = 0x07;
        trailer[8] = 0x88;
        trailer[9] = 0x69;
        std::copy(std::begin(kContactlessKeyB), std::end(kContactlessKeyB), trailer.begin() + 10);
    }
    // Sector 1 holds a value block of 100 to play with.
    blocks_[4] = ValueBlock(100, 4);
}

std::vector<uint8_t> MifareReader::Identification() {
    // sizeof text counts the terminating NUL, so subtracting one leaves only the visible
    // characters.
    const char text[] = "VIRTUAL CL READER 1.0";
    return std::vector<uint8_t>(text, text + sizeof text - 1);
}

// Changing the card resets it to idle with no sector open, so the host must request and select
// again, even when the same card goes back in.
void MifareReader::SetCardPresent(bool present) {
    cardPresent_ = present;
    Forget();
    state_ = CardState::kIdle;
}

void MifareReader::Forget() {
    openSector_ = -1;
    withKeyB_ = false;
}

// The checks run in a fixed order: a bad block number is reported before a missing card, and a
// missing card before a wrong stage or a closed sector. Writes pass needsKeyB true, so after a key
// A login they fail with kNotAuthorised.
uint8_t MifareReader::Access(int block, bool needsKeyB) const {
    if (block < 0 || block >= kBlocks) return kBadBlock;
    if (!Answering()) return kNoCard;
    if (state_ != CardState::kActive) return kWrongCard;
    if (openSector_ != SectorOf(block)) return kNotAuthorised;
    if (needsKeyB && !withKeyB_) return kNotAuthorised;
    return kOk;
}

std::vector<uint8_t> MifareReader::Operate(std::span<const uint8_t> frame) {
    if (frame.empty()) return Answer(kUnknownOperation);
    const uint8_t operation = frame[0];
    const auto args = frame.subspan(1);
    // Power is handled before the powered_ check so that it can switch the reader on. An empty
    // argument means off, and any power frame, on or off, drops the card to idle and closes the
    // sector.
    if (operation == 0) {  // power
        powered_ = !args.empty() && args[0] != 0;
        state_ = CardState::kIdle;
        Forget();
        return Answer(kOk);
    }
    // Until a power-on frame arrives, every other operation, including EEPROM access, fails with
    // kReaderOff.
    if (!powered_) return Answer(kReaderOff);
    switch (operation) {
        case 1:  // configure
            return Answer(kOk);
        case 2:
            return Request(args);
        case 3:  // anticollision
            // Anticollision and the serial query both return the serial most significant byte
            // first, the same order Select expects to be sent back.
            if (!Answering()) return Answer(kNoCard, {0, 0, 0, 0});
            return Answer(kOk, {static_cast<uint8_t>(serial_ >> 24), static_cast<uint8_t>(serial_ >> 16),
                                static_cast<uint8_t>(serial_ >> 8), static_cast<uint8_t>(serial_)});
        case 4:
            return Select(args);
        case 5:
            return Authenticate(args);
        case 6:
            return ReadBlock(args);
        case 7:
            return WriteBlock(args);
        case 8:
            return ValueOperation(args);
        case 9:  // halt
            if (!Answering()) return Answer(kNoCard);
            // Halting closes the sector. After this, only a Request with a nonzero argument brings
            // the card back.
            state_ = CardState::kHalted;
            Forget();
            return Answer(kOk);
        case 10:  // serial
            if (!Answering()) return Answer(kNoCard, {0, 0, 0, 0});
            return Answer(kOk, {static_cast<uint8_t>(serial_ >> 24), static_cast<uint8_t>(serial_ >> 16),
                                static_cast<uint8_t>(serial_ >> 8), static_cast<uint8_t>(serial_)});
        case 11:
            return WriteEeprom(args);
        case 12:
            return WriteValue(args);
        case 13:
            return LoadKey(args);
        case 15:
            return ReadEeprom(args);
        default:
            return Answer(kUnknownOperation);
    }
}

std::vector<uint8_t> MifareReader::Request(std::span<const uint8_t> args) {
    const bool all = !args.empty() && args[0] != 0;
    // An idle-only request passes over a halted card; a request for all wakes it.
    if (!cardPresent_ || (state_ == CardState::kHalted && !all)) return Answer(kNoCard, {0, 0});
    // A successful request moves even an active card back to ready and closes its sector, so
    // Select must follow before any authentication.
    state_ = CardState::kReady;
    Forget();
    return Answer(kOk, {kAnswerToRequest[0], kAnswerToRequest[1]});
}

std::vector<uint8_t> MifareReader::Select(std::span<const uint8_t> args) {
    // Fewer than four serial bytes is a format error, reported before any check for a card.
    if (args.size() < 4) return Answer(kBadBlock, {0, 0});
    if (!Answering()) return Answer(kNoCard, {0, 0});
    if (BigEndian32(args) != serial_) return Answer(kWrongCard, {0, 0});
    state_ = CardState::kActive;
    Forget();
    return Answer(kOk, {kSelectAcknowledge, 0});
}

// Frame: six key bytes, the key type (0x60 for A, 0x61 for B), the card serial most significant
// first, then a block number. Any block of a sector opens the whole sector.
std::vector<uint8_t> MifareReader::Authenticate(std::span<const uint8_t> args) {
    if (args.size() < 12) return Answer(kBadBlock);
    const auto key = args.subspan(0, 6);
    const uint8_t type = args[6];
    const uint32_t serial = BigEndian32(args.subspan(7, 4));
    const int block = args[11];
    if (block >= kBlocks || (type != kKeyA && type != kKeyB)) return Answer(kBadBlock);
    if (!Answering()) return Answer(kNoCard);
    if (state_ != CardState::kActive || serial != serial_) return Answer(kWrongCard);
    const Block& trailer = blocks_[static_cast<std::size_t>(SectorOf(block) * 4 + 3)];
    const auto stored = std::span<const uint8_t>(trailer).subspan(type == kKeyA ? 0 : 10, 6);
    // Forget runs before the key comparison, so a failed attempt also closes whatever sector was
    // open before it.
    Forget();
    if (!std::ranges::equal(key, stored)) return Answer(kAuthenticationFailed);
    openSector_ = SectorOf(block);
    withKeyB_ = type == kKeyB;
    // Recording the block here lets a following WriteBlock, which carries no block number, target
    // it.
    currentBlock_ = block;
    return Answer(kOk);
}

std::vector<uint8_t> MifareReader::ReadBlock(std::span<const uint8_t> args) {
    // A missing block number becomes -1, which Access rejects as kBadBlock. The reply is always 17
    // bytes, all zero after a failing status.
    const int block = args.empty() ? -1 : args[0];
    std::vector<uint8_t> reply(17, 0);
    reply[0] = Access(block, false);
    if (reply[0] != kOk) return reply;
    currentBlock_ = block;
    Block data = blocks_[static_cast<std::size_t>(block)];
    // Key A is always zeroed in the copy. Key B is zeroed unless the login used key B, while the
    // access bytes at 6 to 9 always read back.
    if (IsTrailer(block)) {
        std::fill(data.begin(), data.begin() + 6, 0);  // key A never reads back
        if (!withKeyB_) std::fill(data.begin() + 10, data.end(), 0);
    }
    std::copy(data.begin(), data.end(), reply.begin() + 1);
    return reply;
}

std::vector<uint8_t> MifareReader::WriteBlock(std::span<const uint8_t> args) {
    // Exactly 16 data bytes are required. The target is currentBlock_, last set by Authenticate,
    // ReadBlock, ValueOperation or WriteValue, and it starts at 0, which is refused below.
    if (args.size() != 16) return Answer(kBadBlock);
    const uint8_t status = Access(currentBlock_, true);
    if (status != kOk) return Answer(status);
    if (currentBlock_ == 0) return Answer(kBadBlock);  // the maker's block is read-only
    // A trailer can be written here, which replaces that sector's keys for later Authenticate
    // calls.
    std::copy(args.begin(), args.end(), blocks_[static_cast<std::size_t>(currentBlock_)].begin());
    return Answer(kOk);
}

std::vector<uint8_t> MifareReader::ValueOperation(std::span<const uint8_t> args) {
    // Frame: operation byte, source block, amount most significant first, then the transfer block.
    if (args.size() < 7) return Answer(kBadBlock);
    const uint8_t operation = args[0];
    const int block = args[1];
    const auto amount = static_cast<int32_t>(BigEndian32(args.subspan(2, 4)));
    const int transfer = args[6];
    if (operation != kIncrement && operation != kDecrement && operation != kRestore) return Answer(kUnknownOperation);
    // Increment needs key B on both blocks; decrement and restore need only the open sector.
    // Access compares each block with openSector_, so source and transfer must both lie in the
    // authenticated sector.
    uint8_t status = Access(block, operation == kIncrement);
    if (status == kOk) status = Access(transfer, operation == kIncrement);
    if (status != kOk) return Answer(status);
    // Trailers and block 0 are refused as source or target, even with the sector open.
    if (IsTrailer(block) || IsTrailer(transfer) || block == 0 || transfer == 0) return Answer(kBadBlock);
    int32_t value = 0;
    if (!ReadValue(blocks_[static_cast<std::size_t>(block)], value)) return Answer(kBadBlock);
    // The arithmetic runs on uint32_t, so it wraps instead of overflowing: 0x7FFFFFFF plus 1
    // becomes -2147483648. Decrementing 100 by 30 from block 4 into block 5 stores 70 in block 5
    // and leaves block 4 at 100. Restore copies the value unchanged.
    if (operation == kIncrement)
        value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(amount));
    if (operation == kDecrement)
        value = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(amount));
    // The transfer block keeps its own address byte, read from byte 12 before the block is
    // rebuilt.
    const uint8_t address = blocks_[static_cast<std::size_t>(transfer)][12];
    blocks_[static_cast<std::size_t>(transfer)] = ValueBlock(value, address);
    currentBlock_ = transfer;
    return Answer(kOk);
}

std::vector<uint8_t> MifareReader::WriteValue(std::span<const uint8_t> args) {
    // Frame: the block number, then the value most significant first. Key B is required, the
    // address byte is set to the block number, and whatever the block held before, valid value or
    // not, is replaced.
    if (args.size() < 5) return Answer(kBadBlock);
    const int block = args[0];
    const uint8_t status = Access(block, true);
    if (status != kOk) return Answer(status);
    if (IsTrailer(block) || block == 0) return Answer(kBadBlock);
    blocks_[static_cast<std::size_t>(block)] =
        ValueBlock(static_cast<int32_t>(BigEndian32(args.subspan(1, 4))), static_cast<uint8_t>(block));
    currentBlock_ = block;
    return Answer(kOk);
}

// The address is two bytes, high first, and the length is one byte, so at most 255 bytes can be
// read. Address 0x01F0 (496) with length 16 ends exactly at 512 and succeeds; with length 17 it
// fails. No card or authentication is needed.
std::vector<uint8_t> MifareReader::ReadEeprom(std::span<const uint8_t> args) {
    if (args.size() < 3) return Answer(kBadBlock);
    const std::size_t address = static_cast<std::size_t>(args[0]) << 8 | args[1];
    const std::size_t length = args[2];
    std::vector<uint8_t> reply(length + 1, 0);
    // Even a failure reply has length + 1 bytes, all zero after the status.
    if (address + length > eeprom_.size()) {
        reply[0] = kBadBlock;
        return reply;
    }
    std::copy_n(eeprom_.begin() + static_cast<std::ptrdiff_t>(address), length, reply.begin() + 1);
    return reply;
}

std::vector<uint8_t> MifareReader::WriteEeprom(std::span<const uint8_t> args) {
    if (args.size() < 2) return Answer(kBadBlock);
    const std::size_t address = static_cast<std::size_t>(args[0]) << 8 | args[1];
    // Everything after the two address bytes is written. An empty payload succeeds and changes
    // nothing.
    const auto data = args.subspan(2);
    if (address + data.size() > eeprom_.size()) return Answer(kBadBlock);
    std::ranges::copy(data, eeprom_.begin() + static_cast<std::ptrdiff_t>(address));
    return Answer(kOk);
}

std::vector<uint8_t> MifareReader::LoadKey(std::span<const uint8_t> args) {
    // The frame is a slot index followed by six key bytes. Slots run from 0 to 31, and any higher
    // index gives kBadBlock.
    if (args.size() < 7 || args[0] >= keys_.size()) return Answer(kBadBlock);
    std::copy_n(args.begin() + 1, 6, keys_[args[0]].begin());
    return Answer(kOk);
}

}  // namespace morvane::virtualprinter
