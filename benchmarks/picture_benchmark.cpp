// Printing a photo: decode, grey, dither, pack and compress a 576 x 2000
// greyscale PNG for a 576-dot printer, with the printer line discarding
// what it is sent.

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "print/picture/monochrome.h"
#include "counting_stream.h"
#include "support/temp_dir.h"

namespace {

using morvane::printer::BasePrinter;

constexpr int kWidth = 576;
constexpr int kHeight = 2000;
constexpr int kPrinterModel = MORVANE_MODEL_ZL31;  // 576 dots
constexpr int kNoHeightLimit = 9999999;
constexpr int kBandRows = 24;

// Smooth light and shade with grain, as a photo has: long runs of dots
// are rare after dithering, which is the hard case for the compression.
std::vector<std::uint8_t> PhotoLikeGrey() {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(kWidth) * kHeight);
    std::mt19937 random(2024);
    std::normal_distribution<double> grain(0.0, 12.0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double shade = 128.0 + 70.0 * std::sin(x / 61.0) * std::cos(y / 97.0) +
                                 40.0 * (x - kWidth / 2) / kWidth + 30.0 * std::sin((x + y) / 400.0);
            const double value = std::clamp(shade + grain(random), 0.0, 255.0);
            grey[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::lround(value));
        }
    return grey;
}

// The photo written once as a PNG file in a private temporary directory.
class PhotoFile {
public:
    PhotoFile() {
        if (dir_.Path().empty()) throw std::runtime_error("no temporary directory");
        const std::string path = dir_.PathOf("photo.png");
        const std::vector<std::uint8_t> grey = PhotoLikeGrey();
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = kWidth;
        image.height = kHeight;
        image.format = PNG_FORMAT_GRAY;
        if (png_image_write_to_file(&image, path.c_str(), 0, grey.data(), 0, nullptr) == 0)
            throw std::runtime_error("cannot write the PNG");
        name_.assign(path.begin(), path.end());
    }
    const char16_t* Name() const { return name_.c_str(); }

private:
    morvane::test::TempDir dir_;
    std::u16string name_;
};

const PhotoFile& Photo() {
    static const PhotoFile photo;
    return photo;
}

std::unique_ptr<BasePrinter> MakePrinter(morvane::bench::CountingStream& line) {
    PrinterInfo info{};
    info.model = kPrinterModel;
    info.paperWidth = morvane::printer::Model(kPrinterModel).paperWidth;
    return morvane::printer::CreatePrinter(kPrinterModel, &line, info);
}

std::unique_ptr<std::uint8_t[]> LoadPhoto(int& width, int& height) {
    width = kWidth;
    height = kNoHeightLimit;
    auto pixels = morvane::picture::LoadMonochromeImage(Photo().Name(), &width, &height);
    if (!pixels || width != kWidth || height != kHeight) throw std::runtime_error("photo did not load");
    return pixels;
}

// Command bytes around the compressed bands: ESC 3, per band GS L, the
// raster head and LF, then GS L.
long long CommandBytes(int height) {
    const int bands = (height + kBandRows - 1) / kBandRows;
    return 3 + bands * (4 + 6 + 1) + 4;
}

void ReportSizes(benchmark::State& state, long long sent, int width, int height) {
    const long long packed = static_cast<long long>((width + 7) / 8) * height;
    const long long compressed = sent - CommandBytes(height);
    state.counters["packed_bytes"] = static_cast<double>(packed);
    state.counters["compressed_bytes"] = static_cast<double>(compressed);
    state.counters["compressed_per_packed"] = static_cast<double>(compressed) / static_cast<double>(packed);
}

void SetPixelRate(benchmark::State& state) {
    state.counters["megapixels_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

// The whole path of a picture export: file to compressed raster on the line.
void BM_PrintPhoto(benchmark::State& state) {
    morvane::bench::CountingStream line;
    auto printer = MakePrinter(line);
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        line.Reset();
        auto pixels = LoadPhoto(width, height);
        benchmark::DoNotOptimize(printer->PrintImage(pixels.get(), width, height, 1));
    }
    SetPixelRate(state);
    ReportSizes(state, line.written(), width, height);
}
BENCHMARK(BM_PrintPhoto)->Unit(benchmark::kMillisecond);

// Decoding, grey conversion and dithering alone.
void BM_LoadPhoto(benchmark::State& state) {
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        auto pixels = LoadPhoto(width, height);
        benchmark::DoNotOptimize(pixels.get());
    }
    SetPixelRate(state);
}
BENCHMARK(BM_LoadPhoto)->Unit(benchmark::kMillisecond);

// Packing, compressing and sending an already dithered photo.
void BM_PackAndCompress(benchmark::State& state) {
    morvane::bench::CountingStream line;
    auto printer = MakePrinter(line);
    int width = 0;
    int height = 0;
    const auto dithered = LoadPhoto(width, height);
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> work(size);
    for (auto _ : state) {
        state.PauseTiming();  // packing is in place: start from the dithered copy
        std::memcpy(work.data(), dithered.get(), size);
        line.Reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(printer->PrintImage(work.data(), width, height, 1));
    }
    SetPixelRate(state);
    ReportSizes(state, line.written(), width, height);
}
BENCHMARK(BM_PackAndCompress)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
