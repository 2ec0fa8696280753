/*
 * Pure helpers that turn bytes into upper-case hexadecimal text and back, turn a dotted address
 * into eight hexadecimal digits, read numbers out of setting values, and build and parse the
 * parameter commands. Each pointer-based function has a std::string or std::string_view overload,
 * and one overload of each pair forwards to the other. AddressPart builds on IsDecimal and
 * LeadingNumber, and ParseParameterReply uses the same two for its checks and values.
 */
#include "settings/settings_codec.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "settings/setting_command_bytes.h"

namespace morvane::settings {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// The longest whole command ParameterWrite accepts. The three extra bytes are the two command
// bytes and the NUL, so the "n v" text may have at most 9 characters.
constexpr std::size_t kMaxParameterWrite = 12;
// A longer text is refused before it is split into parts.
constexpr std::size_t kMaxAddressText = 19;

// Only upper-case letters count, so "a5" fails HexToBytes.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One part of a dotted address, read as numbers in values are (leading
// spaces and a plus sign allowed). Anything that would make the printer take
// an address nobody typed is refused: no digits, a minus sign, a value above
// 255, or other characters after the digits.
std::optional<std::uint8_t> AddressPart(std::string_view part) {
    // Only spaces are skipped here, and trailing spaces are not, so "12 " fails IsDecimal. " +12"
    // gives 12, "256" is refused, and "1a" is refused.
    std::size_t at = 0;
    while (at < part.size() && part[at] == ' ') ++at;
    if (at < part.size() && part[at] == '+') ++at;
    const std::string_view digits = part.substr(at);
    if (!IsDecimal(digits)) return std::nullopt;
    // IsDecimal has already limited the text to 9 digits, so LeadingNumber cannot saturate here.
    const int value = LeadingNumber(digits);
    if (value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

int BytesToHex(const std::uint8_t* bytes, int count, char* out, bool spaced) {
    int at = 0;
    for (int i = 0; i < count; ++i) {
        // High nibble first, so the spaced bytes {0xAB, 0x01} give "AB 01" and a return of 5.
        out[at++] = kHexDigits[bytes[i] >> 4];
        out[at++] = kHexDigits[bytes[i] & 0x0F];
        if (spaced && i + 1 < count) out[at++] = ' ';
    }
    out[at] = '\0';
    return at;
}

std::string BytesToHex(const Bytes& bytes, bool spaced) {
    // Three characters per byte plus one leave room for the terminator. The resize then drops the
    // terminator and any unused space.
    std::string text(bytes.size() * 3 + 1, '\0');
    text.resize(
        static_cast<std::size_t>(BytesToHex(bytes.data(), static_cast<int>(bytes.size()), text.data(), spaced)));
    return text;
}

bool HexToBytes(const char* text, int length, std::uint8_t* out) {
    if (text == nullptr || out == nullptr || length < 0 || length % 2 != 0) return false;
    // Every character is checked before any byte is written, so a failure leaves out untouched. A
    // length of 0 succeeds and writes nothing.
    for (int i = 0; i < length; ++i)
        if (HexDigit(text[i]) < 0) return false;
    for (int i = 0; i < length; i += 2)
        out[i / 2] = static_cast<std::uint8_t>(HexDigit(text[i]) << 4 | HexDigit(text[i + 1]));
    return true;
}

std::optional<Bytes> HexToBytes(std::string_view text) {
    // For an odd length the size rounds down, but the inner call refuses odd lengths anyway.
    Bytes bytes(text.size() / 2);
    if (!HexToBytes(text.data(), static_cast<int>(text.size()), bytes.data())) return std::nullopt;
    return bytes;
}

std::optional<std::string> IpToHex(std::string_view text) {
    if (text.size() > kMaxAddressText) return std::nullopt;
    Bytes address;
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t end = part < 3 ? text.find('.', at) : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const auto value = AddressPart(text.substr(at, end - at));
        if (!value) return std::nullopt;
        address.push_back(*value);
        at = end + 1;
    }
    return BytesToHex(address);
}

int IpToHex(const char* text, char* out) {
    if (text == nullptr || out == nullptr) return -1;
    // strnlen reads at most 20 characters, so a text over 19 characters is seen as too long
    // without being scanned to its end.
    const auto hex = IpToHex(std::string_view(text, strnlen(text, kMaxAddressText + 1)));
    if (!hex) return -1;
    // The copy includes the terminator, so out needs 9 bytes.
    std::memcpy(out, hex->c_str(), hex->size() + 1);
    return static_cast<int>(hex->size());
}

int LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    long long value = 0;
    // "  -42x" gives -42, and "" or "x" give 0. The saturated value makes a very long negative
    // number -INT_MAX.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT_MAX) value = INT_MAX;  // saturate instead of overflowing
    }
    return static_cast<int>(negative ? -value : value);
}

bool IsDecimal(std::string_view text) {
    // Nine digits stay below INT_MAX (999999999), so a number that passes this check converts
    // without saturation.
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

Bytes ParameterQuery(int n) {
    Bytes bytes{command::kGs, command::kParameter};
    // The parameter number goes out as ASCII digits; for example, 5 gives GS, the parameter byte,
    // '5', NUL.
    for (const char c : std::to_string(n)) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
    return bytes;
}

std::optional<int> ParseParameterReply(std::string_view reply, int n) {
    // The number ends at the first space among positions 1 to 3.
    for (std::size_t space = 1; space <= 3 && space < reply.size(); ++space) {
        if (reply[space] != ' ') continue;
        const std::string_view number = reply.substr(0, space);
        if (!IsDecimal(number) || LeadingNumber(number) != n) return std::nullopt;
        return LeadingNumber(reply.substr(space + 1));
    }
    return std::nullopt;
}

std::optional<Bytes> ParameterWrite(int n, int v) {
    // For n = 12 and v = 1 the text is "12 1", and the command is 7 bytes.
    const std::string text = std::to_string(n) + ' ' + std::to_string(v);
    if (text.size() + 3 > kMaxParameterWrite) return std::nullopt;
    Bytes bytes{command::kGs, command::kParameter};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

}  // namespace morvane::settings
