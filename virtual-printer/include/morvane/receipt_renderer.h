// Print preview of the virtual printer: draws the printed items the way the
// printer lays them on paper, one pixel per dot, black dots on white paper.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "morvane/printed_page.h"

namespace morvane::virtualprinter {

// The items on paper paperWidth dots wide, as tall as they reach (the feeds
// and the cut's feed included). Text is drawn with the printer's fonts in
// the code page it was printed in; barcodes, raster bands and logos at
// their own dots. Layout: a line is as high as its line spacing (ESC 3) or
// its tallest content, whichever is more; characters stand on the bottom of
// the line, raster bands hang from its top; text past the right edge wraps
// to a new line; barcodes and logos start on a line of their own.
Bitmap RenderPage(std::span<const PageItem> items, int paperWidth);

// Receives a page from top to bottom as it is laid out.
class PageRowSink {
public:
    virtual ~PageRowSink() = default;
    // The next `count` rows, paper width x count dots (1 black, 0 white).
    virtual void Rows(const uint8_t* dots, int count) = 0;
    // The next `count` rows are white.
    virtual void BlankRows(std::int64_t count) = 0;
};

// The same layout as RenderPage, handed on row by row: only the line or
// block being drawn is held at a time, and paper fed past without print
// arrives as a count of blank rows, so a page of any length costs memory
// for its tallest line only. Returns the page height.
std::int64_t RenderPageRows(std::span<const PageItem> items, int paperWidth, PageRowSink& sink);

// Writes the bitmap as a 1-bit greyscale PNG (black dots black). False when
// the file cannot be written or the bitmap is empty.
bool WritePng(const Bitmap& bitmap, const std::string& path);

}  // namespace morvane::virtualprinter
