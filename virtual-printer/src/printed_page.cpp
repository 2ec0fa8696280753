/*
 * Derives the dot size of a character cell from a print-mode byte and keeps a page as a row-major
 * grid of dots, one byte per dot. Bitmap clamps negative sizes to zero and treats every coordinate
 * outside the grid as white: reads there return false and writes there are dropped, so callers may
 * draw past the edges.
 */
#include "morvane/printed_page.h"

#include <algorithm>

namespace morvane::virtualprinter {
namespace {

// Bits of the print-mode byte, each tested on its own, so any mix of the three is valid.
constexpr uint8_t kSmallFont = 0x01;
constexpr uint8_t kDoubleHeight = 0x10;
constexpr uint8_t kDoubleWidth = 0x20;

// Character cells of the two built-in fonts, in dots.
constexpr int kStandardWidth = 12;
constexpr int kStandardHeight = 24;
constexpr int kSmallWidth = 9;
constexpr int kSmallHeight = 16;

// The cell of the font without rotation: width along the line, height across.
int UprightWidth(uint8_t printMode) {
    const int base = (printMode & kSmallFont) != 0 ? kSmallWidth : kStandardWidth;
    return (printMode & kDoubleWidth) != 0 ? 2 * base : base;
}

int UprightHeight(uint8_t printMode) {
    const int base = (printMode & kSmallFont) != 0 ? kSmallHeight : kStandardHeight;
    return (printMode & kDoubleHeight) != 0 ? 2 * base : base;
}

}  // namespace

Bitmap::Bitmap(int w, int h)
    : width(std::max(w, 0)), height(std::max(h, 0)), dots(static_cast<std::size_t>(width) * height, 0) {}

bool Bitmap::Black(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return dots[static_cast<std::size_t>(y) * width + x] != 0;
}

void Bitmap::Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    dots[static_cast<std::size_t>(y) * width + x] = 1;
}

int Bitmap::BlackCount() const { return static_cast<int>(std::ranges::count(dots, uint8_t{1})); }

// Packs the mode into 0..7: the small font adds 0 and the standard font 4, double width adds 1 and
// double height 2; e.g. the standard font with double height gives 4 + 2 = 6.
int TextStyle::Font() const {
    return ((printMode & kSmallFont) != 0 ? 0 : 4) + ((printMode & kDoubleWidth) != 0 ? 1 : 0) +
           ((printMode & kDoubleHeight) != 0 ? 2 : 0);
}

// Rotation swaps the axes: the rotated standard font is 24 dots along the line and 12 across.
int TextStyle::CellWidth() const { return rotated ? UprightHeight(printMode) : UprightWidth(printMode); }
int TextStyle::CellHeight() const { return rotated ? UprightWidth(printMode) : UprightHeight(printMode); }

}  // namespace morvane::virtualprinter
