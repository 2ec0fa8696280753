// Printing a photo: decode, grey, dither, pack and compress a 576 x 2000
// greyscale PNG for a 576-dot printer, with the printer line discarding
// what it is sent. And fitting a 4000 x 3000 JPEG held in memory to the
// paper: time, and the process's peak memory above what it held before.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <png.h>
#include <stdio.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "print/picture/default_picture_decoder.h"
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

// ---- fitting a large photo to the paper -------------------------------------

constexpr int kLargeWidth = 4000;
constexpr int kLargeHeight = 3000;

// A 4000 x 3000 colour photo (gradients with grain, fixed seed) as JPEG
// bytes, compressed one row at a time.
std::vector<std::uint8_t> LargeJpeg() {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kLargeWidth;
    cinfo.image_height = kLargeHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::mt19937 random(4000);
    std::uniform_int_distribution<int> grain(-24, 24);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(kLargeWidth) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < kLargeWidth; ++x) {
            const double shade = 0.5 + 0.35 * std::sin(x / 300.0) * std::cos(y / 450.0);
            const double base[3] = {255.0 * shade, 255.0 * x / kLargeWidth, 255.0 * y / kLargeHeight};
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] =
                    static_cast<JSAMPLE>(std::lround(std::clamp(base[c] + grain(random), 0.0, 255.0)));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

// Resident memory in bytes from /proc/self/status: "VmRSS" now, "VmHWM" the
// peak since the last reset; -1 when it cannot be read.
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::strlen(field) + 1)) * 1024;
    }
    return -1;
}

// Hands memory the allocator keeps from earlier runs back to the system
// (or it would serve this run unseen), then starts a new peak at the
// present resident size.
bool ResetPeak() {
    malloc_trim(0);
    return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
}

// Fit to 576 dots, dither, pack and compress: the whole path of
// quil_PrintImageBuffer with MORVANE_IMAGE_FIT but the line.
void BM_FitLargeJpeg(benchmark::State& state) {
    const std::vector<std::uint8_t> jpeg = LargeJpeg();
    morvane::bench::CountingStream line;
    auto printer = MakePrinter(line);
    const morvane::picture::DefaultPictureDecoder decoder;
    const morvane::picture::PictureOptions fit{true, morvane::picture::Dither::kFloydSteinberg, 128};
    long long peak = -1;
    int width = 0;
    int height = 0;
    for (auto _ : state) {
        line.Reset();
        const long long before = ResetPeak() ? StatusBytes("VmRSS:") : -1;
        width = kWidth;
        height = kNoHeightLimit;
        auto pixels = morvane::picture::LoadPicture(
            [&](int w, int h, morvane::picture::RowSink& sink) { return decoder.DecodeMemory(jpeg, w, h, sink); }, fit,
            &width, &height);
        if (!pixels) {
            state.SkipWithError("the photo did not load");
            return;
        }
        benchmark::DoNotOptimize(printer->PrintImage(pixels.get(), width, height, 1));
        if (before >= 0) peak = std::max(peak, StatusBytes("VmHWM:") - before);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
    state.counters["printed_height"] = height;
    state.counters["peak_above_baseline_bytes"] = static_cast<double>(peak);
    // The goal: under 3 bytes a printed dot.
    state.counters["peak_per_printed_dot"] = static_cast<double>(peak) / (static_cast<double>(width) * height);
}
BENCHMARK(BM_FitLargeJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
