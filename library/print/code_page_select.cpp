// Code pages and the euro sign: how each printer family selects a code
// page (its command and its own numbering, from the model table) and where
// the models that have one put the euro sign.

#include <cstdint>
#include <optional>
#include <span>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

std::optional<std::uint8_t> PositionOf(std::span<const int> table, int codepage) {
    if (codepage == 0) return std::nullopt;  // 0 marks the positions that hold none
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == codepage) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

}  // namespace

int BasePrinter::SetCodepage(int codepage) {
    const FamilyTraits& family = FamilyOf(Traits().family);
    const auto position = PositionOf(family.codepages, codepage);
    if (!position) return kNotSupported;
    const std::uint8_t select[] = {command::kEsc, family.codepageSelect, *position};
    if (Send(select) != kOk) return kTimeout;
    codepage_ = codepage;
    return kOk;
}

int BasePrinter::SetEuroCode(int code) {
    if (!Traits().euroCode) return kNotSupported;
    if (static_cast<unsigned>(code) > 255) return kInvalidArgument;
    const std::uint8_t command[] = {command::kEsc, command::kEuroCode, static_cast<std::uint8_t>(code)};
    return Send(command) == kOk ? kOk : kTimeout;
}

}  // namespace morvane::printer
