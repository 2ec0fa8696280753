#pragma once

// Small pure conversions shared by the settings readers and writers: the
// hexadecimal and dotted-address forms the printer uses in its interface
// settings, the numbers inside setting values, and the parameter commands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::settings {

using Bytes = std::vector<std::uint8_t>;

// Two upper-case hexadecimal digits per byte, with one space between bytes
// when spaced; writes the text and a terminator to out (3 x count bytes are
// enough) and returns the characters written. count <= 0 gives "" and 0.
int BytesToHex(const std::uint8_t* bytes, int count, char* out, bool spaced);
std::string BytesToHex(const Bytes& bytes, bool spaced = false);

// length characters of upper-case hexadecimal digits to length / 2 bytes.
// False, and nothing written, for a null pointer, a negative or odd length
// or any character that is not 0-9 or A-F.
bool HexToBytes(const char* text, int length, std::uint8_t* out);
std::optional<Bytes> HexToBytes(std::string_view text);

// The dotted address "a.b.c.d" (each part 0-255 in decimal) as eight
// hexadecimal digits; writes them and a terminator to out (9 bytes) and
// returns 8. -1, and nothing written, for a text longer than 19
// characters or one that is not four such parts.
int IpToHex(const char* text, char* out);
std::optional<std::string> IpToHex(std::string_view text);

// The number at the start of a value: leading spaces and a sign allowed,
// reading stops at the first other character, no digits gives 0.
int LeadingNumber(std::string_view text);

// True when the whole text is a decimal number of at most 9 digits.
bool IsDecimal(std::string_view text);

// GS ) n NUL: asks for parameter n.
Bytes ParameterQuery(int n);
// The value of a parameter reply "n value" for parameter n; nothing when
// the reply is shorter than one character or names another parameter.
std::optional<int> ParseParameterReply(std::string_view reply, int n);
// GS ) n SP v NUL; nothing when the command would exceed 12 bytes.
std::optional<Bytes> ParameterWrite(int n, int v);

}  // namespace morvane::settings
