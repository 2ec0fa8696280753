// PNG output of rendered receipts through libpng's write API.
#include <png.h>

#include <cstdio>
#include <vector>

#include "morvane/receipt_renderer.h"

namespace morvane::virtualprinter {

bool WritePng(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.width <= 0 || bitmap.height <= 0) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // Rows are packed before the error jump point so that no C++ object lives
    // across the longjmp libpng uses to report errors.
    const std::size_t rowBytes = (static_cast<std::size_t>(bitmap.width) + 7) / 8;
    std::vector<uint8_t> packed(rowBytes * bitmap.height, 0xFF);  // 1 is white in a grey PNG
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.Black(x, y)) packed[y * rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        }
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(bitmap.height));
    for (int y = 0; y < bitmap.height; ++y) rows[static_cast<std::size_t>(y)] = packed.data() + y * rowBytes;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width), static_cast<png_uint_32>(bitmap.height), 1,
                     PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // 8 dots per millimetre, the printers' resolution.
        png_set_pHYs(png, info, 8000, 8000, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace morvane::virtualprinter
