#pragma once

// File name conversions between the library's UTF-16 names, 8-bit names in
// the locale's multibyte encoding, and the file system's encoding.

#include <cstddef>
#include <optional>
#include <string>

namespace morvane::picture {

// The widened name and its terminating null must fit in this many UTF-16
// units, so a name has at most 259 of them.
inline constexpr std::size_t kWideFileNameBufferUnits = 260;

// Converts an 8-bit name from the current C locale's multibyte encoding (on
// Windows: the system's ANSI code page) to UTF-16 (code points above U+FFFF become surrogate pairs). Fails on a null
// name, an invalid sequence, or a name that does not fit the buffer.
std::optional<std::u16string> WidenFileName(const char* name);

// Converts a null-terminated UTF-16 name to the current locale's multibyte
// encoding (on Windows: the ANSI code page), for opening the file. Fails on a null name, an unpaired
// surrogate, or a character the locale cannot represent.
std::optional<std::string> NarrowFileName(const char16_t* name);

}  // namespace morvane::picture
