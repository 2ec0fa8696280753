#pragma once

// Turns a picture file into the printer's black and white dots: decode, crop
// to the paper, convert to grey, Floyd-Steinberg dither.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "print/picture/default_picture_decoder.h"
#include "print/picture/picture_decoder.h"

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

// The same from a picture held in memory; does only the work of a load
// minus the file reading, for benchmarks and fuzzing.
std::unique_ptr<std::uint8_t[]> LoadMonochromeImageFromMemory(const DefaultPictureDecoder& decoder,
                                                              std::span<const std::uint8_t> bytes, int* maxWidth,
                                                              int* maxHeight);

}  // namespace morvane::picture
