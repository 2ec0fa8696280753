#pragma once

#include <cstdint>
#include <string_view>

#include "tarvPPMorvane.h"

namespace morvane::printer {

inline constexpr int kIdentityReplySize = 32;

// Turns the 32-byte identity reply into a PrinterInfo. Returns false, and
// leaves info untouched, when the name matches no model.
bool ParsePrinterInfo(const std::uint8_t* reply, PrinterInfo& info);

// The model index the name rules choose for a trimmed name; -1 for none.
int ModelIndexForName(std::string_view name);

}  // namespace morvane::printer
