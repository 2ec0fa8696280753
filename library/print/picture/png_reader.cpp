// PNG through libpng. As with JPEG, errors arrive by longjmp, so the
// function holding the setjmp keeps its C++ objects in PngDecodeState.

#include <csetjmp>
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
    std::vector<std::uint8_t> rgba;     // one row, or every kept row when interlaced
    std::vector<std::uint8_t> scratch;  // interlaced rows below the kept part
    std::vector<std::uint8_t> rgb;

    ~PngDecodeState() {
        if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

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

// How decoded rows are laid out: opaque grey and opaque colour pictures
// reach the sink as they are decoded; only transparency needs RGBA.
enum class RowLayout { kGrey, kRgb, kRgba };

constexpr int BytesPerPixel(RowLayout layout) {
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
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (s.png == nullptr) return false;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) return false;
    if (setjmp(png_jmpbuf(s.png)) != 0) return false;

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
    const RowLayout layout = transparent ? RowLayout::kRgba : colour ? RowLayout::kRgb : RowLayout::kGrey;
    png_set_expand(s.png);
    if (bitDepth == 16) png_set_scale_16(s.png);
    if (layout == RowLayout::kRgba && !colour) png_set_gray_to_rgb(s.png);
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
    if (rowBytes != static_cast<std::size_t>(width) * BytesPerPixel(layout)) return false;

    s.rgb.resize(static_cast<std::size_t>(kept.width) * 3);
    if (passes == 1) {
        s.rgba.resize(rowBytes);
        for (int y = 0; y < kept.height; ++y) {
            png_read_row(s.png, s.rgba.data(), nullptr);
            Deliver(s, layout, y, s.rgba.data(), kept.width, sink);
        }
        return true;
    }

    // Interlaced: each pass refines every row, so the kept rows stay in memory
    // until the last pass; rows below them only pass through a scratch row.
    s.rgba.resize(rowBytes * static_cast<std::size_t>(kept.height));
    s.scratch.resize(rowBytes);
    for (int pass = 0; pass < passes; ++pass) {
        const bool last = pass == passes - 1;
        for (png_uint_32 y = 0; y < height; ++y) {
            if (last && y >= static_cast<png_uint_32>(kept.height)) break;
            std::uint8_t* row =
                y < static_cast<png_uint_32>(kept.height) ? s.rgba.data() + rowBytes * y : s.scratch.data();
            png_read_row(s.png, row, nullptr);
        }
    }
    for (int y = 0; y < kept.height; ++y)
        Deliver(s, layout, y, s.rgba.data() + rowBytes * static_cast<std::size_t>(y), kept.width, sink);
    return true;
}

}  // namespace

bool DecodePng(ByteSource& source, const DecodeRequest& request, RowSink& sink) {
    PngDecodeState state;
    return Run(state, source, request, sink);
}

}  // namespace morvane::picture::detail
