// The dithers other than Floyd-Steinberg (which lives with the loader, tuned
// for the photos most prints are).

#include <algorithm>
#include <cstddef>

#include "print/picture/monochrome.h"

namespace morvane::picture {
namespace {

// Rows 0-7 of the classic recursive 8 x 8 Bayer matrix: every level 0-63
// once, neighbours as far apart in level as the grid allows.
constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

void AddClamped(std::uint8_t& pixel, int share) {
    pixel = static_cast<std::uint8_t>(std::clamp(pixel + share, 0, 255));
}

}  // namespace

void DitherAtkinson(int width, std::uint8_t* buffer, int rows, int rowsBelow) {
    if (width <= 0 || rows <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    const int lastRow = rows + std::clamp(rowsBelow, 0, 2);  // rows that may take error
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = buffer + static_cast<std::size_t>(y) * w;
        std::uint8_t* below = y + 1 < lastRow ? row + w : nullptr;
        std::uint8_t* twoBelow = y + 2 < lastRow ? row + 2 * w : nullptr;
        for (int x = 0; x < width; ++x) {
            const int value = row[x];
            const int level = value > 128 ? 255 : 0;  // 128 itself is black, as with the other diffusion
            row[x] = static_cast<std::uint8_t>(level);
            const int share = (value - level) / 8;
            if (share == 0) continue;
            if (x + 1 < width) AddClamped(row[x + 1], share);
            if (x + 2 < width) AddClamped(row[x + 2], share);
            if (below != nullptr) {
                if (x > 0) AddClamped(below[x - 1], share);
                AddClamped(below[x], share);
                if (x + 1 < width) AddClamped(below[x + 1], share);
            }
            if (twoBelow != nullptr) AddClamped(twoBelow[x], share);
        }
    }
}

void DitherOrdered(int width, std::uint8_t* buffer, int rows, int firstRow) {
    if (width <= 0 || rows <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = buffer + static_cast<std::size_t>(y) * w;
        const std::uint8_t* matrix = kBayer[(firstRow + y) & 7];
        for (std::size_t x = 0; x < w; ++x) row[x] = row[x] < 4 * matrix[x & 7] + 2 ? 0 : 255;
    }
}

void DitherThreshold(int width, std::uint8_t* buffer, int rows, int level) {
    if (width <= 0 || rows <= 0) return;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    for (std::size_t i = 0; i < count; ++i) buffer[i] = buffer[i] < level ? 0 : 255;
}

}  // namespace morvane::picture
