#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morvane::printer {

// The characters of a UTF-8 text; nothing when it is not well-formed UTF-8
// (stray continuation bytes, cut sequences, overlong forms, surrogates,
// values above U+10FFFF).
std::optional<std::u32string> DecodeUtf8(std::string_view text);

// The code page of a printer's table to print the characters in: the one
// in force (current, 0 when not known) when it holds them all, else the
// first of the table that holds the most of them. 0 when the text needs no
// code page (plain ASCII) or none holds any of its characters.
int ChooseCodepage(std::span<const int> table, int current, std::u32string_view characters);

// The characters as bytes of the code page; a character the page lacks
// becomes '?'.
std::string EncodeInCodepage(int codepage, std::u32string_view characters);

}  // namespace morvane::printer
