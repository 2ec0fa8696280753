// Prints a 6000 x 4000 photo on a 576-dot printer whose line discards what
// it is sent, to measure the peak memory of printing a large picture file:
// run it under /usr/bin/time -v and read "Maximum resident set size".
//
// The JPEG is written to a temporary file one row at a time, so that
// writing it adds little to the peak.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "print/picture/monochrome.h"
#include "counting_stream.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPrinterModel = MORVANE_MODEL_ZL31;  // 576 dots
constexpr int kNoHeightLimit = 9999999;

// Colour gradients with grain, row by row.
bool WritePhoto(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    std::mt19937 random(6000);
    std::uniform_int_distribution<int> grain(-24, 24);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(kWidth) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            const double shade = 0.5 + 0.35 * std::sin(x / 300.0) * std::cos(y / 450.0);
            const double base[3] = {255.0 * shade, 255.0 * x / kWidth, 255.0 * y / kHeight};
            for (int c = 0; c < 3; ++c) {
                const double value = std::clamp(base[c] + grain(random), 0.0, 255.0);
                row[static_cast<std::size_t>(x) * 3 + static_cast<std::size_t>(c)] =
                    static_cast<JSAMPLE>(std::lround(value));
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

}  // namespace

int main() {
    const morvane::test::TempDir dir;
    if (dir.Path().empty()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const std::string path = dir.PathOf("photo.jpg");
    if (!WritePhoto(path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("JPEG %d x %d: %lld bytes\n", kWidth, kHeight,
                static_cast<long long>(std::filesystem::file_size(path)));

    morvane::bench::CountingStream line;
    PrinterInfo info{};
    info.model = kPrinterModel;
    info.paperWidth = morvane::printer::Model(kPrinterModel).paperWidth;
    auto printer = morvane::printer::CreatePrinter(kPrinterModel, &line, info);

    // What the picture exports do: crop to the paper width, no height limit.
    const auto start = std::chrono::steady_clock::now();
    const std::u16string name(path.begin(), path.end());
    int width = info.paperWidth;
    int height = kNoHeightLimit;
    auto pixels = morvane::picture::LoadMonochromeImage(name.c_str(), &width, &height);
    int result = -1;
    if (pixels) result = printer->PrintImage(pixels.get(), width, height, 1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    std::printf("printed %d x %d: result %d, %lld bytes sent, %lld ms\n", width, height, result, line.written(),
                static_cast<long long>(ms));
    return result == 0 ? 0 : 1;
}
