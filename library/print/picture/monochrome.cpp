#include "print/picture/monochrome.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "print/picture/fit_to_width.h"

namespace morvane::picture {
namespace {

std::uint8_t Clamped(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// Everything the diffusion needs to know about a pixel, looked up by the
// pixel's byte plus the share its left neighbour passes on (which may take it
// below 0 or above 255; the lookup clamps): its dot and the four shares of
// its error, each divided on its own and rounded toward zero. One lookup in
// place of a clamp, a comparison and four divisions keeps the chain from
// pixel to pixel short.
struct alignas(8) Diffusion {  // eight bytes: an entry is found by a scaled index alone
    std::uint8_t level;
    std::int8_t right;       // 7/16
    std::int8_t belowLeft;   // 3/16
    std::int8_t below;       // 5/16
    std::int8_t belowRight;  // 1/16
};
// The share passed right is at most 128 x 7 / 16 = 56 either way.
constexpr int kSumOffset = 64;
constexpr int kSums = 256 + 2 * kSumOffset;

struct DiffusionTable {
    Diffusion entries[kSums];
    constexpr DiffusionTable() : entries() {
        for (int i = 0; i < kSums; ++i) {
            int value = i - kSumOffset;
            value = value < 0 ? 0 : value > 255 ? 255 : value;
            const int level = value > 128 ? 255 : 0;  // 128 itself is black
            const int error = value - level;
            entries[i] = {static_cast<std::uint8_t>(level), static_cast<std::int8_t>(error * 7 / 16),
                          static_cast<std::int8_t>(error * 3 / 16), static_cast<std::int8_t>(error * 5 / 16),
                          static_cast<std::int8_t>(error / 16)};
        }
    }
};
constexpr DiffusionTable kDiffusion;

// The shares one row owes the row below, pixel by pixel.
struct BelowShares {
    explicit BelowShares(int width)
        : left(static_cast<std::size_t>(width)),
          down(static_cast<std::size_t>(width)),
          right(static_cast<std::size_t>(width)) {}
    std::vector<std::int8_t> left;   // 3/16, for the pixel below and to the left
    std::vector<std::int8_t> down;   // 5/16, for the pixel below
    std::vector<std::int8_t> right;  // 1/16, for the pixel below and to the right
};

// Error diffusion of one row in two passes. The walk along the row, where
// each pixel waits on the share its left neighbour passes on, does only
// that and notes the shares for the row below; the row below then takes
// them in a second pass without a chain from pixel to pixel. Each share is
// added to its pixel's byte and clamped at once, in the order a plain
// left-to-right walk adds them (from the upper left, from above, from the
// upper right), so the dots are the plain walk's.
void DitherRow(std::uint8_t* row, std::uint8_t* below, int width, BelowShares& shares) {
    const Diffusion* const table = kDiffusion.entries + kSumOffset;
    std::ptrdiff_t carry = 0;  // pointer-wide: no widening on the chain
    for (int x = 0; x < width; ++x) {
        const Diffusion& d = table[row[x] + carry];
        row[x] = d.level;
        carry = d.right;
        shares.left[static_cast<std::size_t>(x)] = d.belowLeft;
        shares.down[static_cast<std::size_t>(x)] = d.below;
        shares.right[static_cast<std::size_t>(x)] = d.belowRight;
    }
    if (below == nullptr) return;
    const std::int8_t* left = shares.left.data();
    const std::int8_t* down = shares.down.data();
    const std::int8_t* right = shares.right.data();
    if (width == 1) {
        below[0] = Clamped(below[0] + down[0]);
        return;
    }
    below[0] = Clamped(Clamped(below[0] + down[0]) + left[1]);
    for (int x = 1; x < width - 1; ++x)
        below[x] = Clamped(Clamped(Clamped(below[x] + right[x - 1]) + down[x]) + left[x + 1]);
    below[width - 1] = Clamped(Clamped(below[width - 1] + right[width - 2]) + down[width - 1]);
}

// Converts each delivered row to grey straight into the output buffer and
// dithers the rows as soon as the row below each has arrived, so a row is
// diffused while it is still in the cache and the RGB picture never exists
// as a whole. Rows that come out of order (bottom-up bitmaps, interlaced
// pictures) wait until the rows above them are there.
class MonochromeSink final : public RowSink {
public:
    explicit MonochromeSink(const PictureOptions& options)
        : options_(options),
          // Rows below a row that take its error must be in place before it is dithered.
          lookahead_(options.dither == Dither::kFloydSteinberg ? 1
                     : options.dither == Dither::kAtkinson     ? 2
                                                               : 0) {}

    bool Start(PictureSize, PictureSize kept) override {
        if (kept.width <= 0 || kept.height <= 0) return false;
        size_ = kept;
        const std::size_t count = static_cast<std::size_t>(kept.width) * static_cast<std::size_t>(kept.height);
        pixels_.reset(new (std::nothrow) std::uint8_t[count]);
        if (!pixels_) {
            NoMemory();
            return false;
        }
        // Only a decoder that broke its promise leaves rows unset; make them white.
        std::memset(pixels_.get(), 255, count);
        try {
            arrived_.assign(static_cast<std::size_t>(kept.height), false);
        } catch (const std::bad_alloc&) {
            NoMemory();
            return false;
        }
        return true;
    }

    void Row(int y, const std::uint8_t* rgb) override {
        if (y < 0 || y >= size_.height) return;  // outside what Start announced
        ConvertToGrey(1, RowAt(y), rgb, size_.width);
        Arrived(y);
    }

    void GreyRow(int y, const std::uint8_t* grey, int width) override {
        if (y < 0 || y >= size_.height || width != size_.width) return;
        std::memcpy(RowAt(y), grey, static_cast<std::size_t>(width));
        Arrived(y);
    }

    void NoMemory() override { noMemory_ = true; }
    bool OutOfMemory() const { return noMemory_; }

    std::unique_ptr<std::uint8_t[]> Finish(int* maxWidth, int* maxHeight) {
        // Whatever a decoder left out stays white and is dithered as such.
        DitherFrom(dithered_, size_.height);
        *maxWidth = size_.width;
        *maxHeight = size_.height;
        return std::move(pixels_);
    }

private:
    std::uint8_t* RowAt(int y) {
        return pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width);
    }
    void Arrived(int y) {
        arrived_[static_cast<std::size_t>(y)] = true;
        while (complete_ < size_.height && arrived_[static_cast<std::size_t>(complete_)]) ++complete_;
        DitherFrom(dithered_, complete_ == size_.height ? complete_ : complete_ - lookahead_);
    }
    void DitherFrom(int from, int to) {
        if (from >= to) return;
        const int rows = to - from;
        const int following = std::min(size_.height - to, lookahead_);
        switch (options_.dither) {
            case Dither::kFloydSteinberg:
                DitherFloydSteinberg(size_.width, RowAt(from), rows, following > 0);
                break;
            case Dither::kAtkinson:
                DitherAtkinson(size_.width, RowAt(from), rows, following);
                break;
            case Dither::kOrdered:
                DitherOrdered(size_.width, RowAt(from), rows, from);
                break;
            case Dither::kThreshold:
                DitherThreshold(size_.width, RowAt(from), rows, options_.level);
                break;
        }
        dithered_ = to;
    }

    PictureOptions options_;
    int lookahead_;
    PictureSize size_;
    std::unique_ptr<std::uint8_t[]> pixels_;
    std::vector<bool> arrived_;
    int complete_ = 0;  // rows 0..complete_-1 have all arrived
    int dithered_ = 0;  // rows 0..dithered_-1 are dots
    bool noMemory_ = false;
};

}  // namespace

std::unique_ptr<std::uint8_t[]> LoadPicture(const DecodeInto& decode, const PictureOptions& options, int* maxWidth,
                                            int* maxHeight, LoadFailure* failure) {
    LoadFailure ignored = LoadFailure::kNone;
    LoadFailure& why = failure != nullptr ? *failure : ignored;
    why = LoadFailure::kNotLoaded;
    if (maxWidth == nullptr || maxHeight == nullptr) return nullptr;
    MonochromeSink sink(options);
    if (options.fit) {
        if (*maxWidth <= 0 || *maxHeight <= 0) return nullptr;
        FitToWidthSink fit(sink, *maxWidth, *maxHeight);
        bool decoded = false;
        try {
            decoded = decode(kWholePicture, kWholePicture, fit) && fit.Finish();
        } catch (const std::bad_alloc&) {
            sink.NoMemory();
        }
        if (!decoded) {
            if (sink.OutOfMemory()) why = LoadFailure::kNoMemory;
            return nullptr;
        }
    } else if (!decode(*maxWidth, *maxHeight, sink)) {
        if (sink.OutOfMemory()) why = LoadFailure::kNoMemory;
        return nullptr;
    }
    why = LoadFailure::kNone;
    return sink.Finish(maxWidth, maxHeight);
}

std::unique_ptr<std::uint8_t[]> LoadMonochrome(const DecodeInto& decode, int* maxWidth, int* maxHeight,
                                               LoadFailure* failure) {
    return LoadPicture(decode, PictureOptions{}, maxWidth, maxHeight, failure);
}

void ConvertToGrey(int rows, std::uint8_t* output, const std::uint8_t* rgb, int width) {
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        output[i] = static_cast<std::uint8_t>((19u * rgb[0] + 38u * rgb[1] + 7u * rgb[2]) >> 6);
    }
}

void DitherFloydSteinberg(int width, std::uint8_t* buffer, int rows, bool rowBelowFollows) {
    if (width <= 0) return;
    const auto w = static_cast<std::size_t>(width);
    BelowShares shares(width);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = buffer + static_cast<std::size_t>(y) * w;
        DitherRow(row, y + 1 < rows || rowBelowFollows ? row + w : nullptr, width, shares);
    }
}

void DitherFloydSteinberg(int width, std::uint8_t* buffer, int rows) {
    DitherFloydSteinberg(width, buffer, rows, false);
}

std::unique_ptr<std::uint8_t[]> LoadMonochromeImage(PictureDecoder& decoder, const char16_t* name, int* maxWidth,
                                                    int* maxHeight, LoadFailure* failure) {
    if (name == nullptr) {
        if (failure != nullptr) *failure = LoadFailure::kNotLoaded;
        return nullptr;
    }
    return LoadMonochrome([&](int w, int h, RowSink& sink) { return decoder.Decode(name, w, h, sink); }, maxWidth,
                          maxHeight, failure);
}

std::unique_ptr<std::uint8_t[]> LoadMonochromeImage(const char16_t* name, int* maxWidth, int* maxHeight,
                                                    LoadFailure* failure) {
    const std::unique_ptr<PictureDecoder> decoder = CreatePlatformPictureDecoder();
    return LoadMonochromeImage(*decoder, name, maxWidth, maxHeight, failure);
}

}  // namespace morvane::picture
