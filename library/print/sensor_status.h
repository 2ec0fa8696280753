#pragma once

#include <cstdint>

namespace morvane::printer {

// The sensor byte (the answer to ESC v) by the common ESC/POS convention:
// bits 0-1 paper near end, bits 2-3 paper out; these printers add bit 5,
// cover open.
struct SensorStatus {
    static constexpr std::uint8_t kNearEndBits = 0x03;
    static constexpr std::uint8_t kOutBits = 0x0C;
    static constexpr std::uint8_t kCoverOpenBit = 0x20;

    bool nearEnd = false;
    bool out = false;
    bool coverOpen = false;

    static constexpr SensorStatus Decode(std::uint8_t sensor) {
        return {(sensor & kNearEndBits) != 0, (sensor & kOutBits) != 0, (sensor & kCoverOpenBit) != 0};
    }
};

}  // namespace morvane::printer
