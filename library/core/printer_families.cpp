// What the two printer families do differently: the code page tables.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/printer_hx.h"
#include "core/printer_zl.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

// A position of the printer's table that holds no code page.
constexpr int kEmpty = 0;

// The printers select a code page by its position in their own table; the
// two families number their tables differently.
constexpr std::array<int, 21> kHxCodepages{437, 850, 860,  kEmpty, 852,  kEmpty, 857,  775,  856,  866,   kEmpty,
                                           737, 862, 1252, 1250,   1254, 1257,   1251, 1253, 1255, kEmpty};
constexpr std::array<int, 20> kZlCodepages{437, kEmpty, 850, 860, kEmpty, 856,  852,  866,  857,  1252,
                                           775, kEmpty, 737, 862, 1250,   1251, 1253, 1254, 1255, 1257};

std::optional<std::uint8_t> PositionOf(std::span<const int> table, int codepage) {
    if (codepage == kEmpty) return std::nullopt;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == codepage) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace

int BasePrinterHX::SetCodepage(int codepage) {
    const auto position = PositionOf(kHxCodepages, codepage);
    if (!position) return kNotSupported;
    const std::uint8_t command[] = {0x1B, 0x75, *position};  // ESC u n
    return Send(command) == kOk ? kOk : kTimeout;
}

int BasePrinterZL::SetCodepage(int codepage) {
    const auto position = PositionOf(kZlCodepages, codepage);
    if (!position) return kNotSupported;
    const std::uint8_t command[] = {0x1B, 0x74, *position};  // ESC t n
    return Send(command) == kOk ? kOk : kTimeout;
}

}  // namespace morvane::printer
