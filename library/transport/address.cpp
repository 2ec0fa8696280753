/*
 * Turns an application's printer address text into a LineAddress, or nothing when the text fits no
 * accepted form. ParseLineAddress picks the form by its leading characters and hands the rest to
 * ParseTcp, ParseDevice or ParsePort. Those use the character and number checks above them, and
 * nothing is resolved or opened here.
 */
#include "transport/address.h"

#include <cstddef>

namespace morvane::transport {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

// A decimal number from 1 to highest, without sign, blanks or leading zeros.
std::optional<int> Number(std::string_view digits, int highest) {
    // Five digits at most keep the value at or below 99999, so the sum cannot overflow an int. A
    // leading '0' refuses both "0" and padded forms such as "007".
    if (digits.empty() || digits.size() > 5 || digits[0] == '0') return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > highest) return std::nullopt;
    return value;
}

// Labels of letters, digits, '-' and '_' joined by single dots; an IPv4
// literal is such a name too.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t labelStart = 0;
    // The loop runs one step past the end so that the last label is checked as if a dot followed
    // it. "a..b" and "a." leave an empty label and are refused.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            const std::size_t length = i - labelStart;
            if (length == 0 || length > 63) return false;
            if (host[labelStart] == '-' || host[i - 1] == '-') return false;
            labelStart = i + 1;
        } else if (!IsAlnum(host[i]) && host[i] != '-' && host[i] != '_') {
            return false;
        }
    }
    return true;
}

// Hex groups, colons and an IPv4 tail, with an optional zone after '%'.
// The resolver judges the groups themselves; this keeps out what could
// never be one.
bool IsIpv6Literal(std::string_view host) {
    // Without a '%', percent is npos and substr keeps the whole host as the address.
    const std::size_t percent = host.find('%');
    const std::string_view address = host.substr(0, percent);
    if (address.size() < 2 || address.size() > 45) return false;
    int colons = 0;
    for (const char c : address) {
        if (c == ':')
            ++colons;
        else if (!IsHexDigit(c) && c != '.')
            return false;
    }
    // The shortest accepted literal, "::", already has two colons.
    if (colons < 2) return false;
    if (percent == std::string_view::npos) return true;
    const std::string_view zone = host.substr(percent + 1);
    if (zone.empty() || zone.size() > 32) return false;
    for (const char c : zone)
        if (!IsAlnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

std::optional<LineAddress> ParseTcp(std::string_view rest) {
    std::string_view host;
    std::string_view after;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // "[]" gives an empty host, which the size check in IsIpv6Literal refuses.
        host = rest.substr(1, close - 1);
        if (!IsIpv6Literal(host)) return std::nullopt;
        after = rest.substr(close + 1);
    } else {
        const std::size_t colon = rest.find(':');
        host = rest.substr(0, colon);
        if (!IsHostName(host)) return std::nullopt;
        // The colon is kept in after so that one check below covers both forms. In the bracket
        // form, "[::1]x" reaches that check with "x" and is refused.
        after = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    }
    int port = kDefaultTcpPort;
    if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        const auto number = Number(after.substr(1), 65535);
        if (!number) return std::nullopt;
        port = *number;
    }
    return LineAddress{LineAddress::Kind::kTcp, port, std::string(host)};
}

std::optional<LineAddress> ParseDevice(std::string_view path) {
    // A length under 2 refuses a lone "/", and a path ending in '/' names a directory, not a
    // device.
    if (path.size() < 2 || path.size() > kLongestDevicePath || path.back() == '/') return std::nullopt;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    return LineAddress{LineAddress::Kind::kDevice, 0, std::string(path)};
}

std::optional<LineAddress> ParsePort(std::string_view digits) {
    const auto number = Number(digits, kHighestPortNumber);
    if (!number) return std::nullopt;
    return LineAddress{LineAddress::Kind::kPort, *number, {}};
}

}  // namespace

std::optional<LineAddress> ParseLineAddress(std::string_view text) {
    constexpr std::string_view kTcpScheme = "tcp://";
    constexpr std::string_view kWindowsDevice = "\\\\.\\com";
    if (StartsWithNoCase(text, kTcpScheme)) return ParseTcp(text.substr(kTcpScheme.size()));
    if (!text.empty() && text[0] == '/') return ParseDevice(text);
    // "\\.\COM12" leaves "12" and "COM3" leaves "3". A bare "com" leaves no digits, which Number
    // refuses.
    if (StartsWithNoCase(text, kWindowsDevice)) return ParsePort(text.substr(kWindowsDevice.size()));
    if (StartsWithNoCase(text, "com")) return ParsePort(text.substr(3));
    // Anything else must be the bare number, such as "3".
    return ParsePort(text);
}

}  // namespace morvane::transport
