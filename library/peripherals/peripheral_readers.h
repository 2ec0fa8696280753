#pragma once

#include <cstdint>
#include <memory>

#include "peripherals/peripheral_link.h"
#include "peripherals/smart_card_reader.h"

namespace morvane::peripherals {

// The reader objects of one connection, one per reader and export family:
// each family's power-on creates its own and its power-off releases it.
struct PeripheralReaders {
    std::unique_ptr<SmartCardReader> olderCard;
    std::unique_ptr<SmartCardReader> newerCard;
    std::unique_ptr<PeripheralLink> olderContactless;
    std::unique_ptr<PeripheralLink> newerContactless;
    // Serial of the card that anticollision, select or get-serial last
    // reported; what the older family authenticates against.
    std::uint32_t lastSerial = 0;
};

}  // namespace morvane::peripherals
