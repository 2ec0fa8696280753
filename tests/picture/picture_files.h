#pragma once

// Writers for small test pictures, built in memory with the format
// libraries themselves (PNG, JPEG, GIF) or byte by byte (BMP).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace morvane::picture::testing {

using morvane::test::Bytes;
using morvane::test::TempDir;
using Rgb = std::array<std::uint8_t, 3>;

// A picture described by palette indices, so that every format (palette or
// direct colour) can carry exactly the same colours.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> indices;  // width x height, rows top to bottom

    std::uint8_t Index(int x, int y) const {
        return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    Rgb Colour(int x, int y) const { return palette[Index(x, y)]; }
};

// Indices change every `run` pixels along a row and from row to row.
IndexedPicture MakePattern(int width, int height, int paletteSize, int run = 1);
// A palette of grey levels, for greyscale formats.
IndexedPicture MakeGreyPattern(int width, int height);
// Indices from a fixed pseudo-random sequence: compresses badly, so
// truncating a file cuts into its pixel data.
IndexedPicture MakeNoise(int width, int height, int paletteSize);

struct PngOptions {
    int colorType = 2;  // PNG_COLOR_TYPE_RGB
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> paletteAlpha;  // tRNS for palette pictures
};
// Raw PNG rows (already in the colour type's layout).
Bytes EncodePngRows(int width, int height, const PngOptions& options, const std::vector<Bytes>& rows,
                    const std::vector<Rgb>& palette = {});
// The indexed picture as direct RGB, palette, or grey (palette must be grey).
Bytes EncodePng(const IndexedPicture& picture, const PngOptions& options);

struct JpegOptions {
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
    bool progressive = false;
    int quality = 100;
};
Bytes EncodeJpeg(int width, int height, const Bytes& samples, const JpegOptions& options);

struct GifOptions {
    int screenWidth = -1;  // -1: the frame's size
    int screenHeight = -1;
    int left = 0;
    int top = 0;
    bool interlaced = false;
    int transparentIndex = -1;
};
Bytes EncodeGif(const IndexedPicture& picture, const GifOptions& options = {});

struct BmpOptions {
    int bitsPerPixel = 24;
    std::uint32_t headerSize = 40;
    bool topDown = false;
    std::uint32_t compression = 0;         // 1 RLE8, 2 RLE4, 3 bit fields
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha for bit fields
};
// Stores the indexed picture at the given depth: an index for 1-8 bits
// (RLE when compression says so), the colour itself for 24 and 32 bits.
Bytes EncodeBmp(const IndexedPicture& picture, const BmpOptions& options);
// A bitmap around pixel data the caller already laid out.
Bytes MakeBmp(std::int32_t width, std::int32_t height, const BmpOptions& options, const std::vector<Rgb>& palette,
              const Bytes& pixelData);

std::u16string ToU16(const std::filesystem::path& path);

}  // namespace morvane::picture::testing
