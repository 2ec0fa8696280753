/*
 * Builds small picture files in memory for the tests: PNG through libpng, JPEG through libjpeg,
 * GIF through giflib, and BMP byte by byte. The pattern makers produce an IndexedPicture, and its
 * palette and indices feed each encoder, so the different formats carry the same colours. The
 * library encoders write into a Bytes buffer, either through the write callbacks below or through
 * jpeg_mem_dest. EncodePng lays out rows for the chosen colour type and passes them to
 * EncodePngRows. EncodeBmp packs or run-length codes its rows and hands them to MakeBmp, which
 * writes the headers and palette in front of them.
 */
#include "picture_files.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace morvane::picture::testing {
namespace {

// Writes the low 16 bits little-endian, low byte first; for example 0x1234 becomes 0x34, 0x12.
void PutU16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Writes 32 bits little-endian as two halves; for example 0x11223344 becomes 44 33 22 11.
void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// Minimal run-length coder: runs of two or more become counted pairs,
// stretches of three or more single pixels go in absolute mode.
void EncodeRleRow(const std::vector<std::uint8_t>& row, bool fourBit, Bytes& out) {
    const std::size_t n = row.size();
    std::size_t x = 0;
    // Counts the equal pixels starting at start, at least 1 and capped at 255 so that the count
    // fits the single count byte.
    auto runAt = [&](std::size_t start) {
        std::size_t end = start + 1;
        while (end < n && row[end] == row[start] && end - start < 255) ++end;
        return end - start;
    };
    while (x < n) {
        const std::size_t run = runAt(x);
        // Encoded mode is a count followed by the value. For 4-bit rows the index fills both
        // nibbles, so the alternating nibbles a decoder reads all give the same index; a run of
        // three 5s becomes 3, 0x55.
        if (run >= 2) {
            out.push_back(static_cast<std::uint8_t>(run));
            out.push_back(fourBit ? static_cast<std::uint8_t>(row[x] << 4 | row[x]) : row[x]);
            x += run;
            continue;
        }
        // The literal stretch grows until the next position starts a run of two or more, up to 255
        // pixels.
        std::size_t end = x;
        while (end < n && runAt(end) < 2 && end - x < 255) ++end;
        const std::size_t count = end - x;
        // Absolute mode needs a count of at least 3, because a zero byte followed by 0, 1 or 2 is
        // an escape. Each lone pixel is therefore written as a run of one, using only the high
        // nibble in 4-bit rows.
        if (count < 3) {
            for (; x < end; ++x) {
                out.push_back(1);
                out.push_back(fourBit ? static_cast<std::uint8_t>(row[x] << 4) : row[x]);
            }
            continue;
        }
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(count));
        Bytes literal;
        // 4-bit literals pack two pixels per byte, high nibble first; pixels 1, 2, 3 become 0x12,
        // 0x30.
        for (std::size_t i = 0; i < count; ++i) {
            if (!fourBit) {
                literal.push_back(row[x + i]);
            } else if (i % 2 == 0) {
                literal.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
            } else {
                literal.back() = static_cast<std::uint8_t>(literal.back() | row[x + i]);
            }
        }
        // Absolute data is padded to an even byte count; three 8-bit pixels take 3 bytes plus one
        // zero byte.
        if (literal.size() % 2 != 0) literal.push_back(0);
        out.insert(out.end(), literal.begin(), literal.end());
        x = end;
    }
}

// The libpng write callback appends to the Bytes that png_set_write_fn registered as the io
// pointer.
void OnPngWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Output goes to memory, so there is nothing to flush.
void OnPngFlush(png_structp) {}

// Returning the full length tells giflib that every byte was taken.
int OnGifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

// Palette colours come from index arithmetic truncated to bytes. Each index is ((x / run) * 5 + y
// * 11) % paletteSize; with run 3 and a palette of 200, pixel (7, 2) gets (10 + 22) % 200 = 32.
IndexedPicture MakePattern(int width, int height, int paletteSize, int run) {
    IndexedPicture picture{width, height, {}, {}};
    for (int i = 0; i < paletteSize; ++i) {
        picture.palette.push_back({static_cast<std::uint8_t>(i * 37 + 11), static_cast<std::uint8_t>(i * 91 + 7),
                                   static_cast<std::uint8_t>(i * 53 + 200)});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.indices.push_back(static_cast<std::uint8_t>(((x / run) * 5 + y * 11) % paletteSize));
        }
    }
    return picture;
}

// After the palette is replaced, index i is grey level i, so each pixel's grey equals its index.
IndexedPicture MakeGreyPattern(int width, int height) {
    IndexedPicture picture = MakePattern(width, height, 256);
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        picture.palette[static_cast<std::size_t>(i)] = {level, level, level};
    }
    return picture;
}

// A linear congruential sequence with a fixed seed overwrites every index, so each call gives the
// same noise; the indices come from bits 16 and up of the state.
IndexedPicture MakeNoise(int width, int height, int paletteSize) {
    IndexedPicture picture = MakePattern(width, height, paletteSize);
    std::uint32_t state = 12345;
    for (auto& index : picture.indices) {
        state = state * 1103515245u + 12345u;
        index = static_cast<std::uint8_t>((state >> 16) % static_cast<std::uint32_t>(paletteSize));
    }
    return picture;
}

Bytes EncodePngRows(int width, int height, const PngOptions& options, const std::vector<Bytes>& rows,
                    const std::vector<Rgb>& palette) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to this point; the structs are freed here before throwing.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG writer failed");
    }
    png_set_write_fn(png, &out, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), options.bitDepth,
                 options.colorType, options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (const Rgb& c : palette) colours.push_back({c[0], c[1], c[2]});
    // A PLTE chunk is written only when a palette is passed; EncodePng passes one only for the
    // palette colour type.
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (!options.paletteAlpha.empty()) {
        png_set_tRNS(png, info, options.paletteAlpha.data(), static_cast<int>(options.paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    // Packing lets the rows hold one byte per pixel for depths below 8 bits.
    if (options.bitDepth < 8) png_set_packing(png);  // rows hold one byte per pixel
    // png_set_interlace_handling returns 7 for Adam7 and 1 otherwise. Every pass is given all the
    // full rows, and libpng takes each pass's pixels from them.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (const Bytes& row : rows) png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodePng(const IndexedPicture& picture, const PngOptions& options) {
    std::vector<Bytes> rows;
    for (int y = 0; y < picture.height; ++y) {
        Bytes row;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.Colour(x, y);
            // Palette pictures store the index, grey pictures store the red channel (the palette
            // is expected to be grey), and any other type stores three RGB bytes.
            switch (options.colorType) {
                case PNG_COLOR_TYPE_PALETTE:
                    row.push_back(picture.Index(x, y));
                    break;
                case PNG_COLOR_TYPE_GRAY:
                    row.push_back(c[0]);
                    break;
                default:
                    row.insert(row.end(), c.begin(), c.end());
                    break;
            }
        }
        // Each sample byte is doubled, so 200 becomes 200, 200 = 51400 = 200 * 257.
        if (options.bitDepth == 16) {
            // Big-endian 16-bit samples: 8-bit value v becomes v * 257.
            Bytes wide;
            for (std::uint8_t v : row) wide.insert(wide.end(), {v, v});
            row = std::move(wide);
        }
        rows.push_back(std::move(row));
    }
    return EncodePngRows(picture.width, picture.height, options, rows,
                         options.colorType == PNG_COLOR_TYPE_PALETTE ? picture.palette : std::vector<Rgb>{});
}

Bytes EncodeJpeg(int width, int height, const Bytes& samples, const JpegOptions& options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the buffer itself; it is copied at the end and then
    // released with free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = options.components;
    cinfo.in_color_space = options.components == 1 ? JCS_GRAYSCALE : options.components == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before this call.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // The samples are packed rows of width * components bytes; 384 RGB pixels give 1152 bytes per
    // row.
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(options.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines takes non-const row pointers but only reads from them.
        auto* row = const_cast<JSAMPLE*>(samples.data() + stride * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

Bytes EncodeGif(const IndexedPicture& picture, const GifOptions& options) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, OnGifWrite, &error);
    if (gif == nullptr) throw std::runtime_error("GIF writer failed");
    // bits is the smallest value with 2^bits at least the palette size, never below 1. A palette
    // of 200 gives 8 (256 entries), a palette of 3 gives 2 (4 entries).
    int bits = 1;
    while ((1 << bits) < static_cast<int>(picture.palette.size())) ++bits;
    // The padding entries stay black.
    std::vector<GifColorType> colours(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < picture.palette.size(); ++i) {
        colours[i] = {picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]};
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    const int screenWidth = options.screenWidth < 0 ? picture.width : options.screenWidth;
    const int screenHeight = options.screenHeight < 0 ? picture.height : options.screenHeight;
    // Passing true selects GIF89, which the graphics control extension for transparency needs.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, bits, 0, map);
    // The transparency index goes in a graphics control extension, written before the image
    // descriptor it applies to.
    if (options.transparentIndex >= 0) {
        GraphicsControlBlock control{};
        control.TransparentColor = options.transparentIndex;
        GifByteType block[4];
        const auto length = EGifGCBToExtension(&control, block);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block);
    }
    EGifPutImageDesc(gif, options.left, options.top, picture.width, picture.height, options.interlaced, nullptr);
    std::vector<int> order;
    if (options.interlaced) {
        // Interlaced GIF row order is 0 then every 8th row, 4 then every 8th, 2 then every 4th,
        // and 1 then every 2nd. A height of 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
        for (int start : {0, 4, 2, 1}) {
            const int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
            for (int y = start; y < picture.height; y += step) order.push_back(y);
        }
    } else {
        for (int y = 0; y < picture.height; ++y) order.push_back(y);
    }
    for (int y : order) {
        // Each line is copied out because EGifPutLine takes a non-const pointer.
        std::vector<GifPixelType> line(picture.indices.begin() + y * picture.width,
                                       picture.indices.begin() + (y + 1) * picture.width);
        EGifPutLine(gif, line.data(), picture.width);
    }
    // Closing writes the trailer; the colour map is freed after that.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

Bytes MakeBmp(std::int32_t width, std::int32_t height, const BmpOptions& options, const std::vector<Rgb>& palette,
              const Bytes& pixelData) {
    // A 12-byte core header has 16-bit sizes and 3-byte palette entries; larger headers have
    // 4-byte entries with a zero reserved byte.
    const bool core = options.headerSize == 12;
    const std::size_t entrySize = core ? 3 : 4;
    // A 40-byte header with bit fields is followed by three mask words; larger headers hold the
    // masks inside the header.
    const bool masksAfterHeader = options.headerSize == 40 && options.compression == 3;
    // The offset covers the 14-byte file header, the info header, any masks and the palette; a
    // 40-byte header with 256 colours gives 14 + 40 + 1024 = 1078.
    const std::uint32_t dataOffset =
        static_cast<std::uint32_t>(14 + options.headerSize + (masksAfterHeader ? 12 : 0) + palette.size() * entrySize);
    Bytes out = {'B', 'M'};
    PutU32(out, static_cast<std::uint32_t>(dataOffset + pixelData.size()));
    PutU32(out, 0);
    PutU32(out, dataOffset);
    PutU32(out, options.headerSize);
    if (core) {
        PutU16(out, static_cast<std::uint32_t>(width));
        PutU16(out, static_cast<std::uint32_t>(height));
        PutU16(out, 1);
        PutU16(out, static_cast<std::uint32_t>(options.bitsPerPixel));
    } else {
        PutU32(out, static_cast<std::uint32_t>(width));
        PutU32(out, static_cast<std::uint32_t>(height));
        PutU16(out, 1);
        PutU16(out, static_cast<std::uint32_t>(options.bitsPerPixel));
        PutU32(out, options.compression);
        PutU32(out, static_cast<std::uint32_t>(pixelData.size()));
        // 2835 pixels per metre is about 72 dpi, in both directions.
        PutU32(out, 2835);
        PutU32(out, 2835);
        PutU32(out, static_cast<std::uint32_t>(palette.size()));
        PutU32(out, 0);
        if (options.headerSize > 40) {
            for (std::uint32_t mask : options.masks) PutU32(out, mask);
            // Headers longer than 40 bytes get four masks, and the rest up to headerSize is
            // zero-filled.
            out.resize(14 + options.headerSize, 0);  // colour space fields stay zero
        }
    }
    if (masksAfterHeader) {
        for (int i = 0; i < 3; ++i) PutU32(out, options.masks[static_cast<std::size_t>(i)]);
    }
    for (const Rgb& c : palette) {
        // Palette entries are stored blue, green, red.
        out.insert(out.end(), {c[2], c[1], c[0]});
        if (!core) out.push_back(0);
    }
    out.insert(out.end(), pixelData.begin(), pixelData.end());
    return out;
}

Bytes EncodeBmp(const IndexedPicture& picture, const BmpOptions& options) {
    const int bpp = options.bitsPerPixel;
    // Rows are padded to a multiple of 4 bytes; width 5 at 4 bits gives (20 + 31) / 32 * 4 = 4
    // bytes.
    const std::size_t stride = ((static_cast<std::size_t>(picture.width) * bpp + 31) / 32) * 4;
    Bytes data;
    for (int i = 0; i < picture.height; ++i) {
        // Rows are written bottom first unless topDown is set; i counts the rows in the order they
        // are written.
        const int y = options.topDown ? i : picture.height - 1 - i;
        if (options.compression == 1 || options.compression == 2) {
            std::vector<std::uint8_t> row;
            for (int x = 0; x < picture.width; ++x) row.push_back(picture.Index(x, y));
            EncodeRleRow(row, options.compression == 2, data);
            // Each RLE row ends with 0, 0 (end of line), except the last, which ends with 0, 1
            // (end of bitmap).
            data.insert(data.end(), {0, static_cast<std::uint8_t>(i + 1 == picture.height ? 1 : 0)});
            continue;
        }
        Bytes row(stride, 0);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.Colour(x, y);
            const auto ux = static_cast<std::size_t>(x);
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const std::size_t bit = ux * bpp;
                    // Indices are packed most significant bits first; at 4 bits pixel 1 starts at
                    // bit 4 and is shifted by 8 - 4 - 4 = 0 into the low nibble.
                    row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] | picture.Index(x, y) << (8 - bpp - bit % 8));
                    break;
                }
                case 24:
                    row[ux * 3] = c[2];
                    row[ux * 3 + 1] = c[1];
                    row[ux * 3 + 2] = c[0];
                    break;
                case 32:
                    // Blue, green, red, then a fourth byte that must not matter.
                    row[ux * 4] = c[2];
                    row[ux * 4 + 1] = c[1];
                    row[ux * 4 + 2] = c[0];
                    row[ux * 4 + 3] = static_cast<std::uint8_t>(x * 17);
                    break;
                default:
                    throw std::invalid_argument("depth");
            }
        }
        data.insert(data.end(), row.begin(), row.end());
    }
    // A negative height marks the rows as top-down; a palette is passed only for depths of 8 bits
    // or less.
    return MakeBmp(picture.width, options.topDown ? -picture.height : picture.height, options,
                   bpp <= 8 ? picture.palette : std::vector<Rgb>{}, data);
}

std::u16string ToU16(const std::filesystem::path& path) { return path.u16string(); }

}  // namespace morvane::picture::testing
