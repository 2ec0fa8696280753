#pragma once

// A 24-bit bottom-up Windows bitmap of a grey picture: the simplest picture
// file every decoder reads, made in the test so that its dots are known.

#include <cstdint>
#include <vector>

namespace morvane::test {

// level(x, y) gives the grey level 0-255 of each pixel.
template <typename Level>
std::vector<std::uint8_t> EncodeGreyBmp(int width, int height, Level level) {
    const auto rowBytes = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    std::vector<std::uint8_t> out{'B', 'M'};
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    put(54 + pixelBytes, 4);  // file size
    put(0, 4);                // reserved
    put(54, 4);               // offset of the pixels
    put(40, 4);               // size of the info header
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);   // planes
    put(24, 2);  // bits a pixel
    put(0, 4);   // no compression
    put(pixelBytes, 4);
    put(2835, 4);  // 72 dpi, both ways
    put(2835, 4);
    put(0, 4);  // colours used
    put(0, 4);  // colours important
    for (int y = height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const auto grey = static_cast<std::uint8_t>(level(x, y));
            for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(x * 3 + c)] = grey;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace morvane::test
