#pragma once

// The line protocol between the Windows test programs under Wine and the
// virtual-printer server running natively beside them: one request line
// ("WORD arg arg...\n"), one answer line ("OK values...\n" or "ERR why\n").
// Byte strings travel as hexadecimal ("-" for an empty one).

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::wine {

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return "-";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

inline std::string ToHex(const std::string& text) { return ToHex(std::vector<std::uint8_t>(text.begin(), text.end())); }

inline std::optional<std::vector<std::uint8_t>> FromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (text == "-") return bytes;
    if (text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

inline std::string HexText(const std::string& hex) {
    const auto bytes = FromHex(hex);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

inline std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace morvane::wine
