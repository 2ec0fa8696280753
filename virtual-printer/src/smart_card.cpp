/*
 * Simulates a card that answers command APDUs with a single selectable application and a small set
 * of numbered records. Answer checks the header and data length, then handles select, read record
 * and update record, returning any reply data followed by two status bytes. A successful select
 * sets selected_, which both record commands need; a failed select clears it. Records keep their
 * contents across calls.
 */
#include "smart_card.h"

#include <algorithm>
#include <string>

namespace morvane::virtualprinter {
namespace {

constexpr uint8_t kInsSelect = 0xA4;
constexpr uint8_t kInsReadRecord = 0xB2;
constexpr uint8_t kInsUpdateRecord = 0xDC;

std::vector<uint8_t> Status(uint8_t sw1, uint8_t sw2) { return {sw1, sw2}; }

// The terminating zero byte is not copied.
std::vector<uint8_t> Text(const char* text) {
    return std::vector<uint8_t>(text, text + std::char_traits<char>::length(text));
}

}  // namespace

const std::vector<uint8_t>& SmartCard::ApplicationName() {
    static const std::vector<uint8_t> name{0xF0, 0x4D, 0x4F, 0x52, 0x56, 0x01};
    return name;
}

const std::vector<uint8_t>& SmartCard::AnswerToReset() {
    static const std::vector<uint8_t> atr{0x3B, 0x02, 0x14, 0x50};
    return atr;
}

// Only records 1 and 2 exist; update can replace them but never add more.
SmartCard::SmartCard() {
    records_[1] = Text("VIRTUAL CARD 0001");
    records_[2] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
}

std::vector<uint8_t> SmartCard::Answer(std::span<const uint8_t> apdu, bool withData, bool expectsData) {
    // Five bytes is the header: class, instruction, P1, P2 and one length byte.
    if (apdu.size() < 5) return Status(0x67, 0x00);  // wrong length
    const uint8_t cla = apdu[0];
    const uint8_t ins = apdu[1];
    const uint8_t p1 = apdu[2];
    const uint8_t p2 = apdu[3];
    const std::span<const uint8_t> data = withData ? apdu.subspan(5) : std::span<const uint8_t>{};
    // The data must be exactly as long as the length byte says, except that a zero byte with 256
    // bytes of data stands for 256.
    if (withData && data.size() != (apdu[4] == 0 && data.size() == 256 ? 256u : apdu[4])) return Status(0x67, 0x00);
    if (cla != 0x00) return Status(0x6E, 0x00);

    switch (ins) {
        case kInsSelect: {
            // Only selection by name, P1 4, is taken, and the name must match exactly.
            if (p1 != 0x04) return Status(0x6A, 0x86);
            if (!std::ranges::equal(data, ApplicationName())) {
                selected_ = false;
                return Status(0x6A, 0x82);  // file not found
            }
            selected_ = true;
            std::vector<uint8_t> answer;
            // With the 6-byte name the reply is 6F 08 84 06, the name, then 90 00.
            if (expectsData) {
                // A short description of the application (tag, length, name).
                answer = {0x6F, static_cast<uint8_t>(ApplicationName().size() + 2), 0x84,
                          static_cast<uint8_t>(ApplicationName().size())};
                answer.insert(answer.end(), ApplicationName().begin(), ApplicationName().end());
            }
            answer.push_back(0x90);
            answer.push_back(0x00);
            return answer;
        }
        case kInsReadRecord: {
            if (!selected_) return Status(0x69, 0x85);  // conditions not satisfied
            // The low three bits of P2 must be 4; P1 then names the record.
            if ((p2 & 0x07) != 0x04) return Status(0x6A, 0x86);
            const auto record = records_.find(p1);
            if (record == records_.end()) return Status(0x6A, 0x83);  // record not found
            // The length byte is the expected reply length only when no data was sent; 0 means the
            // whole record.
            const std::size_t le = withData ? 0 : apdu[4];
            std::vector<uint8_t> answer = record->second;
            if (le != 0 && le < answer.size()) answer.resize(le);
            answer.push_back(0x90);
            answer.push_back(0x00);
            return answer;
        }
        case kInsUpdateRecord: {
            if (!selected_) return Status(0x69, 0x85);
            if ((p2 & 0x07) != 0x04) return Status(0x6A, 0x86);
            if (!records_.contains(p1)) return Status(0x6A, 0x83);
            // The record is replaced whole, so its length can change.
            records_[p1].assign(data.begin(), data.end());
            return Status(0x90, 0x00);
        }
        default:
            return Status(0x6D, 0x00);  // instruction not supported
    }
}

}  // namespace morvane::virtualprinter
