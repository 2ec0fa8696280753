/*
 * Turns the printer's packed image data into Bitmaps. RunLengthCodedSize only counts, so a caller
 * can find where a coded band ends before DecodeRunLength expands it; the two walk the code in the
 * same way. The unpackers then read the bytes as rows or as columns, leaving dots white where the
 * bytes run out.
 */
#include "bit_images.h"

#include <algorithm>

namespace morvane::virtualprinter {
namespace {

// A byte from here up is a count, so one run gives at most 63 bytes (FF - C0).
constexpr uint8_t kCountBase = 0xC0;

}  // namespace

std::optional<std::size_t> RunLengthCodedSize(std::span<const uint8_t> coded, std::size_t decodedBytes) {
    std::size_t decoded = 0;
    std::size_t pos = 0;
    while (decoded < decodedBytes) {
        if (pos >= coded.size()) return std::nullopt;
        if (coded[pos] >= kCountBase) {
            if (pos + 1 >= coded.size()) return std::nullopt;
            // A run can overshoot: with 3 bytes still wanted, C5 AA adds 5 and ends the loop.
            decoded += coded[pos] - kCountBase;
            pos += 2;
        } else {
            ++decoded;
            ++pos;
        }
    }
    return pos;
}

std::vector<uint8_t> DecodeRunLength(std::span<const uint8_t> coded, std::size_t decodedBytes) {
    std::vector<uint8_t> decoded;
    decoded.reserve(decodedBytes);
    for (std::size_t pos = 0; pos < coded.size() && decoded.size() < decodedBytes;) {
        // A count byte with nothing after it is taken as a literal.
        if (coded[pos] >= kCountBase && pos + 1 < coded.size()) {
            const std::size_t count = std::min<std::size_t>(coded[pos] - kCountBase, decodedBytes - decoded.size());
            decoded.insert(decoded.end(), count, coded[pos + 1]);
            pos += 2;
        } else {
            decoded.push_back(coded[pos]);
            ++pos;
        }
    }
    // Pads short code with zero (white) bytes.
    decoded.resize(decodedBytes, 0);
    return decoded;
}

Bitmap UnpackRows(std::span<const uint8_t> packed, int bytesPerRow, int rows, bool msbLeft) {
    Bitmap bitmap(8 * bytesPerRow, rows);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const std::size_t index = static_cast<std::size_t>(y) * bytesPerRow + x / 8;
            const int bit = msbLeft ? 7 - x % 8 : x % 8;
            if (index < packed.size() && (packed[index] >> bit & 1) != 0) bitmap.Set(x, y);
        }
    }
    return bitmap;
}

Bitmap UnpackColumns(std::span<const uint8_t> packed, int columns, int bytesPerColumn) {
    Bitmap bitmap(columns, 8 * bytesPerColumn);
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < bitmap.height; ++y) {
            const std::size_t index = static_cast<std::size_t>(x) * bytesPerColumn + y / 8;
            if (index < packed.size() && (packed[index] >> (7 - y % 8) & 1) != 0) bitmap.Set(x, y);
        }
    }
    return bitmap;
}

}  // namespace morvane::virtualprinter
