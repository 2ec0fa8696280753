#pragma once

#include <cstdint>

#include "peripherals/peripheral_link.h"

namespace morvane::peripherals {

// Room for up to three characters of symbology number and separator in the
// scan reply beyond the data the caller can take.
inline constexpr int kScanPrefixRoom = 3;

// Triggers one scan: the symbology number into symbology, the data (not
// terminated) into buffer. The data length; 0 for an empty reply
// (symbology untouched); -9 null buffer or symbology, negative capacity;
// -8 data longer than capacity; exchange codes.
int ScanBarcodeText(PeripheralLink& link, std::int32_t* symbology, std::uint8_t* buffer, int capacity);

// The scan reply split: "<number> <data>", or data alone with symbology 0.
struct ScanReply {
    std::int32_t symbology;
    int dataOffset;
};
ScanReply SplitScanReply(const std::uint8_t* reply, int length);

// The symbology's name, or "" for a number without one.
const char* BarcodeTypeName(int symbology);

}  // namespace morvane::peripherals
