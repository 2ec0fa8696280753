#pragma once

// Byte helpers every test folder uses to write expected printer traffic.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace morvane::test {

using Bytes = std::vector<std::uint8_t>;

// The parts one after the other.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The characters of a text, without a terminator.
inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Repeat(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

// A frame of the framed line: channel, command, payload length (high byte
// first), payload.
inline Bytes Frame(std::uint8_t channel, std::uint8_t command, const Bytes& payload = {}) {
    const auto n = payload.size();
    return Concat(
        {{channel, command, static_cast<std::uint8_t>((n >> 8) & 0xFF), static_cast<std::uint8_t>(n & 0xFF)}, payload});
}

// ESC $ nL nH: the print position x dots from the left edge.
inline Bytes At(int x) {
    return {0x1B, 0x24, static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>((x >> 8) & 0xFF)};
}

}  // namespace morvane::test
