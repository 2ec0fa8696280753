// The contact smart card of the virtual printer: a card with one
// application that answers SELECT by name, READ RECORD and UPDATE RECORD
// with the usual status words.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace morvane::virtualprinter {

class SmartCard {
public:
    // The application's name, as SELECT takes it.
    static const std::vector<uint8_t>& ApplicationName();
    // The answer to reset after the reader's leading byte.
    static const std::vector<uint8_t>& AnswerToReset();

    SmartCard();
    // A fresh reset: nothing selected.
    void Reset() { selected_ = false; }
    // Answers one command APDU (CLA INS P1 P2, then Lc and data or Le):
    // response data followed by SW1 SW2.
    std::vector<uint8_t> Answer(std::span<const uint8_t> apdu, bool withData, bool expectsData);
    const std::vector<uint8_t>& Record(int number) const { return records_.at(number); }

private:
    bool selected_ = false;
    std::map<int, std::vector<uint8_t>> records_;
};

}  // namespace morvane::virtualprinter
