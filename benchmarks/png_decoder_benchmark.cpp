// The PNG decoders side by side on the W2b photo (576 x 2000, 8-bit grey),
// decoding from memory to grey rows one at a time, as the picture loader
// takes them: libpng (what the library uses) and libspng.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef MORVANE_WORKLOADS_DIR
#define MORVANE_WORKLOADS_DIR "workloads"
#endif

namespace {

// The file is read once, on the first call, and kept in a static for every later call;
// MORVANE_WORKLOADS overrides the built-in directory only when it is set and not empty, and a
// missing file throws.
const std::vector<std::uint8_t>& Photo() {
    static const std::vector<std::uint8_t> bytes = [] {
        const char* dir = std::getenv("MORVANE_WORKLOADS");
        const std::string path =
            std::string(dir != nullptr && *dir != '\0' ? dir : MORVANE_WORKLOADS_DIR) + "/photo576x2000.png";
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("missing " + path);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

// A checksum of the rows, so both decoders can be seen to agree.
std::uint64_t Mix(std::uint64_t sum, const std::uint8_t* row, std::size_t n) {
    // Only every 64th byte of a row goes into the sum, which is enough to tell the decoders apart
    // cheaply: a 576-byte grey row adds the bytes at 0, 64, …, 512, nine of them.
    for (std::size_t i = 0; i < n; i += 64) sum = sum * 31 + row[i];
    return sum;
}

// Read state for the libpng callback, reached through png_get_io_ptr: the source bytes, how far
// they have been consumed, and the running sum.
struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at;
    std::uint64_t sum;  // kept here, not in a local a longjmp could clobber
};

void ReadFromMemory(png_structp png, png_bytep data, std::size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // A read past the end goes to png_error, which long-jumps back to the setjmp in
    // DecodeWithLibpng and stops decoding with the sum of the rows read so far.
    if (reader->at + length > reader->bytes->size()) png_error(png, "truncated");
    std::memcpy(data, reader->bytes->data() + reader->at, length);
    reader->at += length;
}

std::uint64_t DecodeWithLibpng(const std::vector<std::uint8_t>& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{&bytes, 0, 0};
    // setjmp returns 0 on the direct call, so decoding runs; after a png_error it returns again
    // with a nonzero value and control falls through to the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &reader, ReadFromMemory);
        png_read_info(png, info);
        // Expansion and 16-bit scaling bring any PNG to 8 bits per sample, so for the 8-bit grey
        // photo png_get_rowbytes gives 576, one byte a pixel, as libspng's G8 output does.
        png_set_expand(png);
        png_set_scale_16(png);
        png_read_update_info(png, info);
        const std::size_t rowBytes = png_get_rowbytes(png, info);
        std::vector<std::uint8_t> row(rowBytes);
        for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y) {
            png_read_row(png, row.data(), nullptr);
            reader.sum = Mix(reader.sum, row.data(), rowBytes);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return reader.sum;
}

std::uint64_t DecodeWithSpng(const std::vector<std::uint8_t>& bytes) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    std::uint64_t sum = 0;
    // SPNG_DECODE_PROGRESSIVE only sets up decoding, so rows can then be taken one at a time with
    // spng_decode_row.
    if (spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decode_image(ctx, nullptr, 0, SPNG_FMT_G8, SPNG_DECODE_PROGRESSIVE) == 0) {
        std::vector<std::uint8_t> row(ihdr.width);
        while (spng_decode_row(ctx, row.data(), row.size()) == 0 || false) sum = Mix(sum, row.data(), row.size());
        // The last row is reported with SPNG_EOI.
        sum = Mix(sum, row.data(), row.size());
    }
    // Reached whether or not the header and decode start succeeded; on failure the sum stays 0.
    spng_ctx_free(ctx);
    return sum;
}

void BM_Libpng(benchmark::State& state) {
    std::uint64_t sum = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sum = DecodeWithLibpng(Photo()));
    // The sum is reduced modulo 1,000,000 so the counter stays exact as a double and the two
    // benchmarks can be compared by eye.
    state.counters["checksum"] = static_cast<double>(sum % 1000000);
}
void BM_Libspng(benchmark::State& state) {
    std::uint64_t sum = 0;
    for (auto _ : state) benchmark::DoNotOptimize(sum = DecodeWithSpng(Photo()));
    state.counters["checksum"] = static_cast<double>(sum % 1000000);
}
// Five repetitions, with only the aggregates across them reported.
BENCHMARK(BM_Libpng)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Libspng)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
