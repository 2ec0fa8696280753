#pragma once

#include <cstdint>
#include <optional>

namespace morvane::printer {

// Which character each byte of a printer code page stands for. The lower
// half (0x00-0x7F) is ASCII in every code page the printers carry; the
// tables hold the upper half.

// The byte that stands for a character in a code page; nothing when the
// code page has no such character or is not known here.
std::optional<std::uint8_t> ByteInCodepage(int codepage, char32_t character);

// True when the code page is known here.
bool KnownCodepage(int codepage);

}  // namespace morvane::printer
