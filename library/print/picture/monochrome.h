#pragma once

// Turns a picture into the printer's black and white dots: decode, crop (or
// scale down) to the paper, convert to grey, dither (Floyd-Steinberg unless
// the options choose another).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "print/picture/default_picture_decoder.h"
#include "print/picture/picture_decoder.h"
#include "print/picture/picture_options.h"

namespace morvane::picture {

// grey = (19 R + 38 G + 7 B) >> 6 for `rows` rows of `width` RGB pixels,
// rows top to bottom; `output` receives rows x width bytes.
void ConvertToGrey(int rows, std::uint8_t* output, const std::uint8_t* rgb, int width);

// In-place error diffusion over rows x width grey bytes, plain raster order.
// Afterwards every byte is 0 (black dot) or 255 (white).
void DitherFloydSteinberg(int width, std::uint8_t* buffer, int rows);
// The same for the first `rows` rows of a larger picture: with
// rowBelowFollows the last of them diffuses into the row after it, which is
// dithered later.
void DitherFloydSteinberg(int width, std::uint8_t* buffer, int rows, bool rowBelowFollows);

// Atkinson diffusion over rows x width grey bytes, plain raster order: a
// pixel becomes white above 128, else black, and each of its six neighbours
// (two to the right, three below, one two rows down) takes 1/8 of the
// error, rounded toward zero and clamped at once. `rowsBelow` (0-2) rows
// after the last one are in the buffer too and take its error; they are
// dithered later.
void DitherAtkinson(int width, std::uint8_t* buffer, int rows, int rowsBelow = 0);
// Bayer 8 x 8 ordered dither: a pixel is black when its grey is below
// 4 x B + 2, B (0-63) the matrix entry at column x mod 8 and row y mod 8,
// y counted from the top of the picture (`firstRow` is the first row's y).
void DitherOrdered(int width, std::uint8_t* buffer, int rows, int firstRow = 0);
// A pixel is black when its grey is below `level`.
void DitherThreshold(int width, std::uint8_t* buffer, int rows, int level);

// Why a load gave nothing.
enum class LoadFailure {
    kNone,
    kNotLoaded,  // no name, or the file is missing, unreadable, not a picture, damaged or too large
    kNoMemory,   // the picture is sound but memory for it could not be had
};

// Loads a picture as w x h bytes of 0 (black) and 255 (white), rows top to
// bottom. On entry *maxWidth and *maxHeight are the limits (larger pictures
// are cropped to their top-left part, never scaled); on success they hold
// the loaded size. Returns null on any failure, including a null name, and
// then tells why through `failure` when given.
std::unique_ptr<std::uint8_t[]> LoadMonochromeImage(const char16_t* name, int* maxWidth, int* maxHeight,
                                                    LoadFailure* failure = nullptr);
std::unique_ptr<std::uint8_t[]> LoadMonochromeImage(PictureDecoder& decoder, const char16_t* name, int* maxWidth,
                                                    int* maxHeight, LoadFailure* failure = nullptr);

// The loading steps around any decode: `decode(maxWidth, maxHeight, sink)`
// feeds the sink; the result is as LoadMonochromeImage's.
using DecodeInto = std::function<bool(int maxWidth, int maxHeight, RowSink& sink)>;
std::unique_ptr<std::uint8_t[]> LoadMonochrome(const DecodeInto& decode, int* maxWidth, int* maxHeight,
                                               LoadFailure* failure = nullptr);

// The loading steps with a choice of scaling and dither. With options.fit a
// picture wider than *maxWidth is scaled down to it (area averaging, the
// height in proportion), rather than cropped; the decoder is then asked for
// the whole picture, which it hands over row by row, so memory stays
// bounded by the scaled size.
std::unique_ptr<std::uint8_t[]> LoadPicture(const DecodeInto& decode, const PictureOptions& options, int* maxWidth,
                                            int* maxHeight, LoadFailure* failure = nullptr);

// The same from a picture held in memory; does only the work of a load
// minus the file reading, for benchmarks and fuzzing.
std::unique_ptr<std::uint8_t[]> LoadMonochromeImageFromMemory(const DefaultPictureDecoder& decoder,
                                                              std::span<const std::uint8_t> bytes, int* maxWidth,
                                                              int* maxHeight);

}  // namespace morvane::picture
