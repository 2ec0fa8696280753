// The card readers and the barcode scanner of the virtual printer: what
// they hold when the printer starts, and the forms in which people and
// tests hand them cards and barcodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::virtualprinter {

// One swipe of a magnetic stripe card: up to three tracks as text, with
// their sentinels ("%B...?" on track 1, ";...?" on tracks 2 and 3).
struct Swipe {
    std::string tracks[3];
};

// Splits a swipe written as the tracks one after the other, each ending
// with "?": a part beginning with "%" is track 1, the first part beginning
// with ";" track 2, the next one track 3. Nothing when the text has no
// track or a part of another form.
std::optional<Swipe> ParseSwipe(std::string_view text);

// One barcode for the scanner: its symbology number and its data.
struct Scan {
    int symbology = 0;
    std::string data;
};

// A scan written as "<symbology> <data>" (the data may hold spaces).
std::optional<Scan> ParseScan(std::string_view text);

struct PeripheralOptions {
    std::vector<Swipe> swipes;       // queued at start, read in order
    std::vector<Scan> scans;         // queued at start, scanned in order
    bool smartCardInserted = false;  // a card in the contact slot
    bool contactlessCard = true;     // a MIFARE Classic 1K card in the field
    std::uint32_t contactlessSerial = 0x4D525631;
    int stripeWaitMs = 10000;  // how long the stripe reader holds a read open before "no card"
    int scanWaitMs = 5000;     // how long the scanner waits for a barcode before an empty answer
};

// The virtual MIFARE card's keys: the same in every sector.
inline constexpr std::uint8_t kContactlessKeyA[6] = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
inline constexpr std::uint8_t kContactlessKeyB[6] = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

}  // namespace morvane::virtualprinter
