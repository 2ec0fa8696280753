#include "print/picture/monochrome.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace morvane::picture {
namespace {

// Converts each delivered row to grey straight into the output buffer, so
// the RGB picture never exists as a whole.
class MonochromeSink final : public RowSink {
public:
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
        return true;
    }

    void Row(int y, const std::uint8_t* rgb) override {
        if (y < 0 || y >= size_.height) return;  // outside what Start announced
        ConvertToGrey(1, pixels_.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(size_.width), rgb,
                      size_.width);
    }

    void NoMemory() override { noMemory_ = true; }
    bool OutOfMemory() const { return noMemory_; }

    std::unique_ptr<std::uint8_t[]> Finish(int* maxWidth, int* maxHeight) {
        DitherFloydSteinberg(size_.width, pixels_.get(), size_.height);
        *maxWidth = size_.width;
        *maxHeight = size_.height;
        return std::move(pixels_);
    }

private:
    PictureSize size_;
    std::unique_ptr<std::uint8_t[]> pixels_;
    bool noMemory_ = false;
};

std::uint8_t AddClamped(std::uint8_t pixel, int share) {
    return static_cast<std::uint8_t>(std::clamp(pixel + share, 0, 255));
}

}  // namespace

std::unique_ptr<std::uint8_t[]> LoadMonochrome(const DecodeInto& decode, int* maxWidth, int* maxHeight,
                                               LoadFailure* failure) {
    LoadFailure ignored = LoadFailure::kNone;
    LoadFailure& why = failure != nullptr ? *failure : ignored;
    why = LoadFailure::kNotLoaded;
    if (maxWidth == nullptr || maxHeight == nullptr) return nullptr;
    MonochromeSink sink;
    if (!decode(*maxWidth, *maxHeight, sink)) {
        if (sink.OutOfMemory()) why = LoadFailure::kNoMemory;
        return nullptr;
    }
    why = LoadFailure::kNone;
    return sink.Finish(maxWidth, maxHeight);
}

void ConvertToGrey(int rows, std::uint8_t* output, const std::uint8_t* rgb, int width) {
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        output[i] = static_cast<std::uint8_t>((19u * rgb[0] + 38u * rgb[1] + 7u * rgb[2]) >> 6);
    }
}

void DitherFloydSteinberg(int width, std::uint8_t* buffer, int rows) {
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* row = buffer + static_cast<std::size_t>(y) * w;
        std::uint8_t* below = row + w;
        const bool hasBelow = y + 1 < rows;
        for (int x = 0; x < width; ++x) {
            const int value = row[x];
            const int level = value > 128 ? 255 : 0;
            row[x] = static_cast<std::uint8_t>(level);
            const int error = value - level;
            if (error == 0) continue;
            // Each share is divided on its own, rounding toward zero.
            const bool hasRight = x + 1 < width;
            if (hasRight) row[x + 1] = AddClamped(row[x + 1], error * 7 / 16);
            if (!hasBelow) continue;
            if (x > 0) below[x - 1] = AddClamped(below[x - 1], error * 3 / 16);
            below[x] = AddClamped(below[x], error * 5 / 16);
            if (hasRight) below[x + 1] = AddClamped(below[x + 1], error / 16);
        }
    }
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
