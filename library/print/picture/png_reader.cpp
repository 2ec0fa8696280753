// PNG through libpng. As with JPEG, errors arrive by longjmp, so the
// function holding the setjmp keeps its C++ objects in PngDecodeState.

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

#include "print/picture/decode_support.h"

namespace morvane::picture::detail {
namespace {

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}  // the decoder never prints

void OnRead(png_structp png, png_bytep data, std::size_t length) {
    auto* bytes = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (!bytes->ReadExactly(data, length)) png_error(png, "truncated");
}

struct PngDecodeState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    bool outOfMemory = false;        // one of libpng's own allocations failed
    std::vector<std::uint8_t> rgba;  // one row as libpng delivers it
    std::vector<std::uint8_t> kept;  // interlaced: the kept part as RGB, filled in pass by pass
    std::vector<std::uint8_t> rgb;

    ~PngDecodeState() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

// libpng's allocations, watched so that a failure is told apart from a bad file.
png_voidp OnAllocate(png_structp png, png_alloc_size_t size) {
    void* memory = std::malloc(size);
    if (memory == nullptr) static_cast<PngDecodeState*>(png_get_mem_ptr(png))->outOfMemory = true;
    return memory;
}

void OnRelease(png_structp, png_voidp memory) { std::free(memory); }

void RgbaOverWhite(const std::uint8_t* rgba, std::uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const unsigned alpha = rgba[3];
        if (alpha == 255) {
            std::memcpy(rgb, rgba, 3);
        } else {
            for (int c = 0; c < 3; ++c) rgb[c] = OverWhite(rgba[c], alpha);
        }
    }
}

// Interlaced pictures arrive as seven reduced pictures (passes), each row of
// a pass holding every 8th, 4th or 2nd pixel. Each pixel goes straight to its
// place in the kept part, so only the kept columns and rows are ever held,
// whatever the width of the file.
void ReadInterlaced(PngDecodeState& s, png_uint_32 width, png_uint_32 height, PictureSize kept) {
    const std::size_t keptRowBytes = static_cast<std::size_t>(kept.width) * 3;
    const auto keptWidth = static_cast<png_uint_32>(kept.width);
    const auto keptHeight = static_cast<png_uint_32>(kept.height);
    int lastPass = 0;
    for (int pass = 0; pass < 7; ++pass)
        if (PNG_PASS_ROWS(height, pass) != 0 && PNG_PASS_COLS(width, pass) != 0) lastPass = pass;
    for (int pass = 0; pass <= lastPass; ++pass) {
        const png_uint_32 rows = PNG_PASS_ROWS(height, pass);
        const png_uint_32 columns = PNG_PASS_COLS(width, pass);
        if (rows == 0 || columns == 0) continue;  // libpng skips empty passes too
        for (png_uint_32 passRow = 0; passRow < rows; ++passRow) {
            const png_uint_32 y = PNG_ROW_FROM_PASS_ROW(passRow, pass);
            // Rows below the kept part are read only while later passes follow.
            if (pass == lastPass && y >= keptHeight) return;
            png_read_row(s.png, s.rgba.data(), nullptr);
            if (y >= keptHeight) continue;
            std::uint8_t* row = s.kept.data() + keptRowBytes * y;
            for (png_uint_32 passColumn = 0; passColumn < columns; ++passColumn) {
                const png_uint_32 x = PNG_COL_FROM_PASS_COL(passColumn, pass);
                if (x >= keptWidth) break;
                RgbaOverWhite(s.rgba.data() + 4 * static_cast<std::size_t>(passColumn), row + 3 * x, 1);
            }
        }
    }
}

// How decoded rows are laid out: opaque grey and opaque colour pictures
// reach the sink as they are decoded; only transparency, and interlaced
// pictures, which are placed pixel by pixel, go through RGBA.
enum class RowLayout { kGrey, kRgb, kRgba };

constexpr std::size_t BytesPerPixel(RowLayout layout) {
    return layout == RowLayout::kGrey ? 1 : layout == RowLayout::kRgb ? 3 : 4;
}

void Deliver(PngDecodeState& s, RowLayout layout, int y, const std::uint8_t* row, int width, RowSink& sink) {
    switch (layout) {
        case RowLayout::kGrey:
            sink.GreyRow(y, row, width);
            break;
        case RowLayout::kRgb:
            sink.Row(y, row);
            break;
        case RowLayout::kRgba:
            RgbaOverWhite(row, s.rgb.data(), width);
            sink.Row(y, s.rgb.data());
            break;
    }
}

bool Run(PngDecodeState& s, ByteSource& bytes, const DecodeRequest& request, RowSink& sink) {
    s.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, &s, OnAllocate, OnRelease);
    if (s.png == nullptr) return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return false;
    if (setjmp(png_jmpbuf(s.png)) != 0) {
        if (s.outOfMemory) sink.NoMemory();
        return false;
    }

    png_set_read_fn(s.png, &bytes, OnRead);
    const auto side = static_cast<png_uint_32>(request.limits.maxSide);
    png_set_user_limits(s.png, side, side);
    png_read_info(s.png, s.info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(s.png, s.info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    PictureSize kept;
    if (!StartPicture(request, width, height, sink, kept)) return false;

    // Everything becomes 8 bits a channel; transparency (alpha channel or
    // tRNS) is laid over white from RGBA.
    const bool transparent =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
    const bool colour = (colorType & PNG_COLOR_MASK_COLOR) != 0;
    const RowLayout layout = transparent || interlace != PNG_INTERLACE_NONE ? RowLayout::kRgba
                             : colour                                       ? RowLayout::kRgb
                                                                            : RowLayout::kGrey;
    png_set_expand(s.png);
    if (bitDepth == 16) png_set_scale_16(s.png);
    if (layout == RowLayout::kRgba) {
        if (!colour) png_set_gray_to_rgb(s.png);
        if (!transparent) png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    }
    // Interlaced rows are placed by ReadInterlaced, not merged by libpng,
    // which would need every row at full width.
    png_read_update_info(s.png, s.info);
    const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
    if (rowBytes != static_cast<std::size_t>(width) * BytesPerPixel(layout)) return false;

    s.rgba.resize(rowBytes);
    s.rgb.resize(static_cast<std::size_t>(kept.width) * 3);
    if (interlace == PNG_INTERLACE_NONE) {
        for (int y = 0; y < kept.height; ++y) {
            png_read_row(s.png, s.rgba.data(), nullptr);
            Deliver(s, layout, y, s.rgba.data(), kept.width, sink);
        }
        return true;
    }

    s.kept.assign(s.rgb.size() * static_cast<std::size_t>(kept.height), 255);
    ReadInterlaced(s, width, height, kept);
    for (int y = 0; y < kept.height; ++y) sink.Row(y, s.kept.data() + s.rgb.size() * static_cast<std::size_t>(y));
    return true;
}

}  // namespace

bool DecodePng(ByteSource& source, const DecodeRequest& request, RowSink& sink) {
    PngDecodeState state;
    return Run(state, source, request, sink);
}

}  // namespace morvane::picture::detail
