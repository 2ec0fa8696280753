// The contactless reader of the virtual printer with a MIFARE Classic 1K
// card: 64 blocks of 16 bytes in 16 sectors, keys A and B per sector in
// each sector's last block, value blocks, halt and the card's serial.
//
// Access, simplified from the card's access bits: key A reads and
// decrements (restore and transfer too), key B may do everything. A sector
// trailer reads back with key A hidden as zeros. A block write has no
// block number: it goes to the block last read or authenticated.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace morvane::virtualprinter {

// Reader status bytes.
namespace mifare_status {
inline constexpr uint8_t kOk = 0x00;
inline constexpr uint8_t kNoCard = 0x01;         // no card answers (none in the field, or halted)
inline constexpr uint8_t kWrongCard = 0x02;      // not selected, or another card's serial
inline constexpr uint8_t kNotAuthorised = 0x03;  // the block's sector is not open for this
inline constexpr uint8_t kAuthenticationFailed = 0x04;
inline constexpr uint8_t kBadBlock = 0x05;  // block number, value format or address out of range
inline constexpr uint8_t kReaderOff = 0x06;
inline constexpr uint8_t kUnknownOperation = 0x07;
}  // namespace mifare_status

using Block = std::array<uint8_t, 16>;

class MifareReader {
public:
    static constexpr int kBlocks = 64;

    MifareReader(bool cardPresent, uint32_t serial);

    // Answers one contactless operation (the 0x39 frame's data): the reply
    // data, status byte first.
    std::vector<uint8_t> Operate(std::span<const uint8_t> frame);
    // The reader's identification text.
    static std::vector<uint8_t> Identification();

    void SetCardPresent(bool present);
    uint32_t Serial() const { return serial_; }
    const Block& CardBlock(int block) const { return blocks_[static_cast<std::size_t>(block)]; }

private:
    enum class CardState { kIdle, kReady, kActive, kHalted };

    std::vector<uint8_t> Request(std::span<const uint8_t> args);
    std::vector<uint8_t> Select(std::span<const uint8_t> args);
    std::vector<uint8_t> Authenticate(std::span<const uint8_t> args);
    std::vector<uint8_t> ReadBlock(std::span<const uint8_t> args);
    std::vector<uint8_t> WriteBlock(std::span<const uint8_t> args);
    std::vector<uint8_t> ValueOperation(std::span<const uint8_t> args);
    std::vector<uint8_t> WriteValue(std::span<const uint8_t> args);
    std::vector<uint8_t> ReadEeprom(std::span<const uint8_t> args);
    std::vector<uint8_t> WriteEeprom(std::span<const uint8_t> args);
    std::vector<uint8_t> LoadKey(std::span<const uint8_t> args);

    // Status for an operation on the block, needing key B when writing.
    uint8_t Access(int block, bool needsKeyB) const;
    bool Answering() const { return cardPresent_ && state_ != CardState::kIdle && state_ != CardState::kHalted; }
    void Forget();

    bool powered_ = false;
    bool cardPresent_;
    uint32_t serial_;
    CardState state_ = CardState::kIdle;
    int openSector_ = -1;  // the sector authenticated, -1 none
    bool withKeyB_ = false;
    int currentBlock_ = 0;
    std::array<Block, kBlocks> blocks_{};
    std::vector<uint8_t> eeprom_ = std::vector<uint8_t>(512, 0);
    std::array<std::array<uint8_t, 6>, 32> keys_{};
};

}  // namespace morvane::virtualprinter
