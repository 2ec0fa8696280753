// The printer's packed image formats: the run-length code of the raster
// bands and the byte layouts of raster rows and logo downloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "morvane/printed_page.h"

namespace morvane::virtualprinter {

// Run-length code: a byte C0 or above is a count (byte - C0) for the byte
// after it; any other byte stands for itself. Returns how many coded bytes
// make up the first `decodedBytes` decoded ones (a run may overshoot), or
// nothing when the coded bytes end first.
std::optional<std::size_t> RunLengthCodedSize(std::span<const uint8_t> coded, std::size_t decodedBytes);
// Decodes exactly `decodedBytes` bytes; the coded bytes must hold them.
std::vector<uint8_t> DecodeRunLength(std::span<const uint8_t> coded, std::size_t decodedBytes);

// Rows of packed bytes, top row first, 8 x bytesPerRow dots wide.
Bitmap UnpackRows(std::span<const uint8_t> packed, int bytesPerRow, int rows, bool msbLeft);
// Columns of packed bytes, left column first; each column is `bytesPerColumn`
// bytes from top to bottom with the topmost dot in the most significant bit.
Bitmap UnpackColumns(std::span<const uint8_t> packed, int columns, int bytesPerColumn);

}  // namespace morvane::virtualprinter
