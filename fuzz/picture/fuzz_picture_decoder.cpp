// libFuzzer entry: any bytes through the picture decoder and the
// black-and-white loader, from memory, cropped and fitted. Besides the
// sanitizers' checks it traps when a successful decode breaks the sink
// contract (every kept row delivered exactly once, within the announced size).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "print/picture/default_picture_decoder.h"
#include "print/picture/monochrome.h"

namespace {

using morvane::picture::PictureSize;

class CheckingSink final : public morvane::picture::RowSink {
public:
    bool Start(PictureSize source, PictureSize kept) override {
        if (kept.width <= 0 || kept.height <= 0 || kept.width > source.width || kept.height > source.height) {
            __builtin_trap();
        }
        kept_ = kept;
        seen_.assign(static_cast<std::size_t>(kept.height), 0);
        return true;
    }

    void Row(int y, const std::uint8_t* rgb) override {
        if (y < 0 || y >= kept_.height) __builtin_trap();
        ++seen_[static_cast<std::size_t>(y)];
        // Read every byte so that an overrun shows up here.
        for (int i = 0; i < kept_.width * 3; ++i) checksum_ += rgb[i];
    }

    void CheckComplete() const {
        for (unsigned count : seen_) {
            if (count != 1) __builtin_trap();
        }
    }

private:
    PictureSize kept_;
    std::vector<unsigned> seen_;
    unsigned checksum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small limits keep each run quick and within the fuzzer's memory budget.
    static const morvane::picture::DefaultPictureDecoder decoder(
        {.maxSide = 65535, .maxPixels = std::int64_t{1} << 22, .maxJpegScans = 100});
    const std::span<const std::uint8_t> bytes(data, size);

    CheckingSink sink;
    if (decoder.DecodeMemory(bytes, 1024, 1024, sink)) sink.CheckComplete();

    int width = 576;  // a wide printer's paper
    int height = 9999999;
    morvane::picture::LoadMonochromeImageFromMemory(decoder, bytes, &width, &height);

    // Scaled down to narrow paper, with the dither the last byte picks: the
    // scaling takes rows in whatever order the readers deliver them.
    const morvane::picture::PictureOptions options{
        true, static_cast<morvane::picture::Dither>(size > 0 ? data[size - 1] & 3 : 0), 100};
    int fitWidth = 48;
    int fitHeight = 9999999;
    morvane::picture::LoadPicture(
        [&](int w, int h, morvane::picture::RowSink& fitted) { return decoder.DecodeMemory(bytes, w, h, fitted); },
        options, &fitWidth, &fitHeight);
    return 0;
}
