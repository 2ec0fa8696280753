// The printer's character tables: which code page a table position of
// ESC t (one family's table) or ESC u (the other's) selects, and the
// character each byte of that code page stands for.
#pragma once

#include <array>
#include <optional>

namespace morvane::virtualprinter {

// Code page number (437, 1252, ...) at a table position; command is 't' or
// 'u' for the table, 0 when no code page command came (position 0 of both
// tables is 437). Empty positions give nothing.
std::optional<int> CodePageAt(char command, int position);

// Unicode character of every byte of a code page; nothing where the code
// page has no character. Built once per code page.
using CodePageTable = std::array<std::optional<char32_t>, 256>;
const CodePageTable& CodePageCharacters(int codePage);

}  // namespace morvane::virtualprinter
