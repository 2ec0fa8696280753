// Printing a black-and-white picture as the printer's compressed raster
// command (ESC * 18), in bands of 24 rows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/base_printer.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

constexpr int kBandRows = 24;
constexpr int kMaxRunLength = 63;
constexpr std::uint8_t kCountMark = 0xC0;  // 11xxxxxx: a count
// Row count and bytes per row travel as one byte each, the margin as two.
constexpr int kMaxBytesPerRow = 255;

constexpr std::uint8_t kLineSpacingOne[] = {command::kEsc, command::kLineSpacing, 0x01};
constexpr std::uint8_t kLineFeed[] = {0x0A};

// The dots of eight pixel bytes (below 128 a dot), the first pixel in the
// least significant bit: the inverted top bit of each byte, gathered by one
// multiplication instead of a test per pixel.
std::uint8_t PackEight(const std::uint8_t* pixels) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= static_cast<std::uint64_t>(pixels[i]) << (8 * i);
    const std::uint64_t dots = (~word & 0x8080808080808080ULL) >> 7;  // bit 8i: pixel i is a dot
    return static_cast<std::uint8_t>((dots * 0x0102040810204080ULL) >> 56);
}

// Packs each row of pixel bytes into bits, leftmost pixel in the least
// significant bit. Works in place: a packed row is never longer than the
// pixel row it comes from, so writes stay behind the reads.
void PackInPlace(std::uint8_t* buffer, int width, int height, int bytesPerRow) {
    const auto w = static_cast<std::size_t>(width);
    const int whole = width / 8;
    std::uint8_t* out = buffer;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = buffer + static_cast<std::size_t>(y) * w;
        for (int byte = 0; byte < whole; ++byte) *out++ = PackEight(row + 8 * byte);
        if (whole < bytesPerRow) {
            // The last few pixels; the bits beyond the edge stay 0.
            std::uint8_t tail[8];
            std::memset(tail, 255, sizeof tail);
            std::memcpy(tail, row + 8 * whole, w - 8 * static_cast<std::size_t>(whole));
            *out++ = PackEight(tail);
        }
    }
}

// Left margin in dots. Alignments without a defined place print at the
// left edge; a picture wider than the paper gets no negative margin.
int LeftMargin(int alignment, int paperWidth, int bytesPerRow) {
    const int spare = paperWidth - 8 * bytesPerRow;
    if (spare <= 0) return 0;
    switch (alignment) {
        case 1:
            return spare / 2;
        case 2:
            return spare;
        default:
            return 0;
    }
}

}  // namespace

int BasePrinter::CompressRle(const std::uint8_t* source, std::uint8_t* destination, int n) {
    int pos = 0;
    int written = 0;
    while (pos < n) {
        const std::uint8_t value = source[pos];
        if (pos + 1 < n && source[pos + 1] == value) {
            int run = 2;
            while (run < kMaxRunLength && pos + run < n && source[pos + run] == value) ++run;
            destination[written++] = static_cast<std::uint8_t>(kCountMark + run);
            destination[written++] = value;
            pos += run;
            continue;
        }
        // A lone byte that looks like a count goes out as a run of one.
        if (value >= kCountMark) destination[written++] = kCountMark + 1;
        destination[written++] = value;
        ++pos;
    }
    return written;
}

int BasePrinter::PrintImage(std::uint8_t* buffer, int width, int height, int alignment) {
    if (buffer == nullptr || width <= 0 || height <= 0) return kInvalidArgument;
    const int bytesPerRow = (width + 7) / 8;
    if (bytesPerRow > kMaxBytesPerRow) return kInvalidArgument;

    PackInPlace(buffer, width, height, bytesPerRow);

    // One band compresses to at most twice its 24 x bytesPerRow bytes.
    const std::size_t bandBufferSize = 48 * static_cast<std::size_t>(std::max(info_.paperWidth, bytesPerRow));
    const std::unique_ptr<std::uint8_t[]> band(new (std::nothrow) std::uint8_t[bandBufferSize]);
    if (!band) return kOverflow;

    // The picture ends at the first piece that fails: on a link that has
    // stopped taking data every further piece would only wait out its own
    // time limit.
    // The bands go out in as few writes as the line takes.
    transport::OutputHold hold(stream_);
    if (const int result = Send(kLineSpacingOne); result != kOk) return result;
    const int margin = LeftMargin(alignment, info_.paperWidth, bytesPerRow);
    const std::uint8_t marginCommand[] = {command::kGs, command::kLeftMargin, static_cast<std::uint8_t>(margin & 0xFF),
                                          static_cast<std::uint8_t>(margin >> 8)};  // GS L nL nH
    const std::size_t rowBytes = static_cast<std::size_t>(bytesPerRow);
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        const std::uint8_t* packed = buffer + static_cast<std::size_t>(top) * rowBytes;
        const int compressed = CompressRle(packed, band.get(), rows * bytesPerRow);
        const std::uint8_t rasterHead[] = {command::kEsc,
                                           command::kBitImage,
                                           0x12,
                                           static_cast<std::uint8_t>(bytesPerRow),
                                           static_cast<std::uint8_t>(rows),
                                           0x00};  // ESC * 18 bpr r 0
        int result = Send(marginCommand);
        if (result == kOk) result = Send(rasterHead);
        if (result == kOk) result = Send(band.get(), compressed);
        if (result == kOk) result = Send(kLineFeed);
        if (result != kOk) return result;
    }
    if (const int result = Send(command::kLeftMarginZero); result != kOk) return result;
    return hold.Release();
}

}  // namespace morvane::printer
