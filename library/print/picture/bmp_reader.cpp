// Windows and OS/2 bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel,
// uncompressed, bit fields, RLE8 and RLE4, bottom-up or top-down.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "print/picture/decode_support.h"

namespace morvane::picture::detail {
namespace {

// The pixel data offset is read from byte 10 of this header.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;  // OS/2 1.x: 16-bit sizes, 3-byte palette
// Header sizes are told apart by their first four bytes; 52 and 56 add the colour and alpha masks
// at offsets 40 and 52.
constexpr std::uint32_t kInfoHeaderSize = 40;
// The OS/2 2.x header, whose compression codes above 2 mean other schemes.
constexpr std::uint32_t kOs2HeaderSize = 64;

// Codes as stored at offset 16 of the info header; the core header has none, so kRgb is kept.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

// All header fields are little-endian.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
    // The mask is assumed to hold one run of set bits; shift and maximum come from its lowest set
    // bit.
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t maximum = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        maximum = mask >> shift;
    }
    // Scales with rounding, e.g. mask 0x7C00 gives shift 10 and maximum 31, so 16 becomes (4080 +
    // 15) / 31 = 132 and 31 becomes 255; a zero mask yields absent.
    std::uint8_t Extract(std::uint32_t pixel, std::uint8_t absent) const {
        if (maximum == 0) return absent;
        const std::uint64_t value = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>((value * 255 + maximum / 2) / maximum);
    }
};

struct Layout {
    // Signed 64-bit, so the height of a top-down bitmap can be negated even at the 32-bit minimum.
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::array<Channel, 3> colour;
    Channel alpha;
    bool hasAlpha = false;
    std::vector<std::array<std::uint8_t, 3>> palette;  // RGB
};

// Reads a byte at a time for the RLE streams without a call per byte.
class BufferedReader {
public:
    explicit BufferedReader(ByteSource& source) : source_(source) {}
    // Refills 4096 bytes once the buffer is used up, and returns false only when a refill brings
    // nothing.
    bool Next(std::uint8_t& byte) {
        if (position_ == size_) {
            size_ = source_.Read(buffer_.data(), buffer_.size());
            position_ = 0;
            if (size_ == 0) return false;
        }
        byte = buffer_[position_++];
        return true;
    }

private:
    ByteSource& source_;
    std::array<std::uint8_t, 4096> buffer_{};
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};

// Reads in file order: file header, info header, any masks after a 40-byte header, the palette,
// then skips to the pixel data; position counts the bytes consumed so that skip can be worked out.
bool ReadLayout(ByteSource& source, Layout& layout, std::uint64_t& position) {
    std::uint8_t fileHeader[kFileHeaderSize];
    if (!source.ReadExactly(fileHeader, sizeof fileHeader)) return false;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return false;
    const std::uint32_t pixelOffset = U32(fileHeader + 10);

    // Sized for the largest accepted header (124 bytes) and zeroed, so fields a shorter header
    // lacks read as 0.
    std::uint8_t info[124] = {};
    if (!source.ReadExactly(info, 4)) return false;
    const std::uint32_t headerSize = U32(info);
    if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize && headerSize != 52 && headerSize != 56 &&
        headerSize != kOs2HeaderSize && headerSize != 108 && headerSize != 124) {
        return false;
    }
    // Only the size the header states is read, so the stream stays at the byte after it.
    if (!source.ReadExactly(info + 4, headerSize - 4)) return false;
    position = kFileHeaderSize + headerSize;

    std::uint16_t planes = 0;
    std::size_t paletteEntrySize = 4;
    std::uint32_t coloursUsed = 0;
    // The core header holds 16-bit unsigned sizes and no compression or colour count, so it is
    // always bottom-up and uncompressed.
    if (headerSize == kCoreHeaderSize) {
        layout.width = U16(info + 4);
        layout.height = U16(info + 6);
        planes = U16(info + 8);
        layout.bitsPerPixel = U16(info + 10);
        paletteEntrySize = 3;
    } else {
        layout.width = static_cast<std::int32_t>(U32(info + 4));
        const auto height = static_cast<std::int32_t>(U32(info + 8));
        // A negative height marks rows stored top row first.
        layout.topDown = height < 0;
        layout.height = layout.topDown ? -std::int64_t{height} : height;
        planes = U16(info + 12);
        layout.bitsPerPixel = U16(info + 14);
        layout.compression = U32(info + 16);
        coloursUsed = U32(info + 32);
    }
    if (planes != 1) return false;

    // OS/2 2.x reuses codes 3 and 4 for Huffman and RLE24, which are not read.
    const std::uint32_t c = layout.compression;
    const int bpp = layout.bitsPerPixel;
    const bool bitFields = c == kBitFields || c == kAlphaBitFields;
    if (headerSize == kOs2HeaderSize && c > kRle4) return false;
    // Only these pairs are decoded: RLE8 only at 8 bpp, RLE4 only at 4 bpp, bit fields only at 16
    // or 32 bpp.
    const bool valid = (c == kRgb && (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) ||
                       (c == kRle8 && bpp == 8) || (c == kRle4 && bpp == 4) || (bitFields && (bpp == 16 || bpp == 32));
    if (!valid) return false;

    if (bitFields) {
        std::uint32_t masks[4] = {};
        // Headers of 52 bytes and more carry the masks themselves; 56 and more also carry an alpha
        // mask.
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
            if (headerSize >= 56) masks[3] = U32(info + 52);
        }
        if (headerSize == kInfoHeaderSize) {
            // The masks follow a plain info header: three, or four with alpha.
            const std::size_t count = c == kAlphaBitFields ? 4 : 3;
            std::uint8_t raw[16];
            if (!source.ReadExactly(raw, count * 4)) return false;
            for (std::size_t i = 0; i < count; ++i) masks[i] = U32(raw + 4 * i);
            position += count * 4;
        }
        for (int i = 0; i < 3; ++i) layout.colour[i] = Channel(masks[i]);
        layout.alpha = Channel(masks[3]);
        // Alpha is used only when a non-zero alpha mask was given.
        layout.hasAlpha = masks[3] != 0;
    } else if (bpp == 16) {
        // Plain 16-bit pixels are 5-5-5 with the top bit unused.
        layout.colour = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F)};
    } else if (bpp == 32) {
        // A plain 32-bit bitmap's fourth byte carries no colour and no alpha.
        layout.colour = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF)};
    }

    // Entries are capped by 2^bpp, by a non-zero colours-used count and by the room before the
    // pixels: 8 bpp, a 40-byte header and offset 118 leave (118 - 54) / 4 = 16 entries.
    if (bpp <= 8) {
        std::size_t count = std::size_t{1} << bpp;
        if (coloursUsed != 0 && coloursUsed < count) count = coloursUsed;
        if (pixelOffset != 0) {
            if (pixelOffset < position) return false;
            count = std::min<std::size_t>(count, (pixelOffset - position) / paletteEntrySize);
        }
        if (count == 0) return false;
        // At most 256 entries of at most 4 bytes, so this always holds count * paletteEntrySize.
        std::uint8_t raw[256 * 4];
        if (!source.ReadExactly(raw, count * paletteEntrySize)) return false;
        position += count * paletteEntrySize;
        layout.palette.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = raw + i * paletteEntrySize;  // blue, green, red
            layout.palette[i] = {entry[2], entry[1], entry[0]};
        }
    }

    // An offset of 0 is taken to mean the pixels follow directly.
    if (pixelOffset != 0) {
        if (pixelOffset < position) return false;
        if (!source.Skip(pixelOffset - position)) return false;
        position = pixelOffset;
    }
    return true;
}

// Holds one RGB row of the kept width; every conversion writes into this same buffer, so the sink
// must take a row before the next one is converted.
class RowConverter {
public:
    RowConverter(const Layout& layout, int keptWidth)
        : layout_(layout), width_(keptWidth), rgb_(static_cast<std::size_t>(keptWidth) * 3) {}

    std::uint8_t* Rgb() { return rgb_.data(); }

    // Indices outside a short palette are drawn black.
    void PutIndex(int x, unsigned index) {
        std::uint8_t* out = rgb_.data() + static_cast<std::size_t>(x) * 3;
        if (index < layout_.palette.size()) {
            std::memcpy(out, layout_.palette[index].data(), 3);
        } else {
            out[0] = out[1] = out[2] = 0;
        }
    }

    void FillWhite() { std::fill(rgb_.begin(), rgb_.end(), std::uint8_t{255}); }

    // Converts the first kept pixels of one stored (uncompressed) row.
    const std::uint8_t* Convert(const std::uint8_t* row) {
        std::uint8_t* out = rgb_.data();
        switch (layout_.bitsPerPixel) {
            case 1:
            case 4:
            case 8: {
                const int bpp = layout_.bitsPerPixel;
                const unsigned mask = (1u << bpp) - 1;
                for (int x = 0; x < width_; ++x) {
                    const std::size_t bit = static_cast<std::size_t>(x) * bpp;
                    const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
                    PutIndex(x, (row[bit / 8] >> shift) & mask);
                }
                break;
            }
            // Stored blue, green, red; written out red, green, blue.
            case 24:
                for (int x = 0; x < width_; ++x, row += 3, out += 3) {
                    out[0] = row[2];
                    out[1] = row[1];
                    out[2] = row[0];
                }
                break;
            case 16:
                for (int x = 0; x < width_; ++x, row += 2, out += 3) PutMasked(U16(row), out);
                break;
            case 32:
                for (int x = 0; x < width_; ++x, row += 4, out += 3) PutMasked(U32(row), out);
                break;
            default:
                break;
        }
        return rgb_.data();
    }

private:
    void PutMasked(std::uint32_t pixel, std::uint8_t* out) const {
        // Partly transparent pixels are blended through OverWhite; fully opaque ones keep their
        // value.
        const std::uint8_t alpha = layout_.hasAlpha ? layout_.alpha.Extract(pixel, 255) : 255;
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t value = layout_.colour[c].Extract(pixel, 0);
            out[c] = alpha == 255 ? value : OverWhite(value, alpha);
        }
    }

    const Layout& layout_;
    int width_;
    std::vector<std::uint8_t> rgb_;
};

bool DecodeUncompressed(ByteSource& source, const Layout& layout, PictureSize kept, RowSink& sink) {
    // Rows are padded to 4 bytes: width 10 at 24 bpp is 240 bits, (240 + 31) / 32 * 4 = 32 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(layout.width) * layout.bitsPerPixel + 31) / 32) * 4;
    // Stored bottom-up, the kept top rows are the last ones in the file.
    if (!layout.topDown && !source.Skip(stride * static_cast<std::uint64_t>(layout.height - kept.height))) {
        return false;
    }
    std::vector<std::uint8_t> row(stride);
    RowConverter converter(layout, kept.width);
    for (int i = 0; i < kept.height; ++i) {
        if (!source.ReadExactly(row.data(), row.size())) return false;
        // Bottom-up, the first row read is the lowest kept row, so it goes to kept.height - 1.
        sink.Row(layout.topDown ? i : kept.height - 1 - i, converter.Convert(row.data()));
    }
    return true;
}

// Run-length streams are read up to their end-of-bitmap mark (bottom-up) or
// the last kept row (top-down). Pixels that a delta or an early end of
// line/bitmap skips are left white.
class RleDecoder {
public:
    // The row buffer starts white so that pixels never written stay white.
    RleDecoder(ByteSource& source, const Layout& layout, PictureSize kept, RowSink& sink)
        : reader_(source),
          layout_(layout),
          kept_(kept),
          sink_(sink),
          converter_(layout, kept.width),
          fourBit_(layout.compression == kRle4) {
        converter_.FillWhite();
    }

    // Each pair is a count and a value; a non-zero count repeats the value, and in RLE4 alternates
    // its high and low nibble, so count 5 value 0x12 gives 1, 2, 1, 2, 1.
    bool Run() {
        for (;;) {
            // Rows past the end are ignored; a top-down stream is read only as far
            // as the kept rows.
            if (stored_ >= (layout_.topDown ? kept_.height : layout_.height)) return true;
            std::uint8_t count = 0;
            std::uint8_t value = 0;
            if (!reader_.Next(count) || !reader_.Next(value)) return false;
            if (count > 0) {
                for (int i = 0; i < count; ++i) Put(fourBit_ ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
                continue;
            }
            switch (value) {
                case 0:  // end of line
                    AdvanceRows(1);
                    x_ = 0;
                    break;
                case 1:  // end of bitmap
                    // Flushes the current row and all remaining ones, which stay white.
                    AdvanceRows(layout_.height - stored_);
                    return true;
                case 2: {  // delta: move right and up
                    std::uint8_t dx = 0;
                    std::uint8_t dy = 0;
                    if (!reader_.Next(dx) || !reader_.Next(dy)) return false;
                    // The rows passed over are emitted and x moves right on the new row without
                    // going back to 0.
                    AdvanceRows(dy);
                    x_ += dx;
                    break;
                }
                default:
                    if (!ReadAbsolute(value)) return false;
                    break;
            }
        }
    }

private:
    // Example RLE4 with count 5: three bytes carry the pixels, the low nibble of the last is not
    // used, and one pad byte follows.
    bool ReadAbsolute(int count) {
        // Literal pixels, padded to a 16-bit boundary.
        const int bytes = fourBit_ ? (count + 1) / 2 : count;
        std::uint8_t byte = 0;
        for (int i = 0; i < bytes; ++i) {
            if (!reader_.Next(byte)) return false;
            if (fourBit_) {
                Put(byte >> 4);
                if (2 * i + 1 < count) Put(byte & 0x0F);
            } else {
                Put(byte);
            }
        }
        if (bytes % 2 != 0 && !reader_.Next(byte)) return false;
        return true;
    }

    void Put(unsigned index) {
        // Pixels beyond the kept width still advance x but are not stored.
        if (x_ < kept_.width) {
            converter_.PutIndex(static_cast<int>(x_), index);
            dirty_ = true;
        }
        ++x_;
    }

    // Finishes the current stored row and `rows - 1` skipped ones.
    void AdvanceRows(std::int64_t rows) {
        // Maps storage order to picture rows: bottom-up, stored row 0 is picture row height - 1
        // and reaches the sink only if it lies within the kept rows.
        for (std::int64_t i = 0; i < rows && stored_ < layout_.height; ++i) {
            const std::int64_t y = layout_.topDown ? stored_ : layout_.height - 1 - stored_;
            if (y < kept_.height) sink_.Row(static_cast<int>(y), converter_.Rgb());
            // The buffer is refilled with white only when something was drawn into it, so runs of
            // empty rows cost no refill.
            if (dirty_) converter_.FillWhite();
            dirty_ = false;
            ++stored_;
        }
    }

    BufferedReader reader_;
    const Layout& layout_;
    PictureSize kept_;
    RowSink& sink_;
    RowConverter converter_;
    bool fourBit_;
    bool dirty_ = false;       // the row buffer holds pixels of the current row
    std::int64_t stored_ = 0;  // current row in storage order
    std::int64_t x_ = 0;
};

}  // namespace

// The layout must be read first: StartPicture needs its size to set the kept rows and width, and
// the compression picks the decoder.
bool DecodeBmp(ByteSource& source, const DecodeRequest& request, RowSink& sink) {
    Layout layout;
    std::uint64_t position = 0;
    if (!ReadLayout(source, layout, position)) return false;
    PictureSize kept;
    if (!StartPicture(request, layout.width, layout.height, sink, kept)) return false;
    if (layout.compression == kRle8 || layout.compression == kRle4) {
        return RleDecoder(source, layout, kept, sink).Run();
    }
    return DecodeUncompressed(source, layout, kept, sink);
}

}  // namespace morvane::picture::detail
