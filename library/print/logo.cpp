// The logo: one bit image the printer keeps in its own memory, downloaded
// with GS * and printed with GS /.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

// Blank logos: one white byte in rows, or one white 8 x 8 block in columns.
constexpr std::uint8_t kBlankRowLogo[] = {command::kGs, command::kDefineLogo, 0x01, 0x01, 0x00};
constexpr std::uint8_t kBlankColumnLogo[] = {command::kGs, command::kDefineLogo, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};

// The row head carries the height in one byte up to 248 rows, beyond that
// as a 16-bit number after a zero byte.
constexpr int kShortHeadMaxRows = 248;
constexpr int kMaxRowHeight = 0xFFFF;
// Width (bytes) and, in columns, height (blocks of 8) travel as one byte.
constexpr int kMaxHeadByte = 255;

bool IsDot(std::uint8_t pixel) { return pixel < 128; }

std::unique_ptr<std::uint8_t[]> ZeroedBlock(std::size_t size) {
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size]);
    if (block) std::memset(block.get(), 0, size);
    return block;
}

}  // namespace

int BasePrinter::DefineBitImage(const std::uint8_t* buffer, int width, int height, bool msbFirst) {
    if (buffer == nullptr) return Send(kBlankRowLogo);
    if (width <= 0 || height <= 0 || height > kMaxRowHeight) return kInvalidArgument;
    const int bytesPerRow = (width + 7) / 8;
    if (bytesPerRow > kMaxHeadByte) return kInvalidArgument;

    const std::size_t headSize = height <= kShortHeadMaxRows ? 4 : 6;
    const auto rowBytes = static_cast<std::size_t>(bytesPerRow);
    const std::size_t total = headSize + rowBytes * static_cast<std::size_t>(height);
    const auto block = ZeroedBlock(total);
    if (!block) return kOverflow;

    std::uint8_t* head = block.get();
    head[0] = command::kGs;
    head[1] = command::kDefineLogo;
    head[2] = static_cast<std::uint8_t>(bytesPerRow);
    if (headSize == 4) {
        head[3] = static_cast<std::uint8_t>(height);
    } else {
        head[3] = 0x00;
        head[4] = static_cast<std::uint8_t>(height & 0xFF);
        head[5] = static_cast<std::uint8_t>(height >> 8);
    }

    std::uint8_t* data = block.get() + headSize;
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixels = buffer + static_cast<std::size_t>(y) * w;
        std::uint8_t* row = data + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            if (!IsDot(pixels[x])) continue;
            const int shift = x % 8;
            row[x / 8] |= static_cast<std::uint8_t>(msbFirst ? 0x80u >> shift : 1u << shift);
        }
    }
    return Send(block.get(), static_cast<int>(total));
}

int BasePrinter::SetLogo(const std::uint8_t* buffer, int width, int height) {
    switch (Traits().logoFormat) {
        case LogoFormat::kRowsMsbLeft:
            return DefineBitImage(buffer, width, height, true);
        case LogoFormat::kRowsLsbLeft:
            return DefineBitImage(buffer, width, height, false);
        case LogoFormat::kColumns:
            break;
    }

    // Columns of 8-dot blocks, left to right, each column top to bottom,
    // the topmost dot of a byte in its most significant bit.
    if (buffer == nullptr) return Send(kBlankColumnLogo);
    if (width <= 0 || height <= 0) return kInvalidArgument;
    const int columnBlocks = (width + 7) / 8;
    const int rowBlocks = (height + 7) / 8;
    if (columnBlocks > kMaxHeadByte || rowBlocks > kMaxHeadByte) return kInvalidArgument;

    const auto bytesPerColumn = static_cast<std::size_t>(rowBlocks);
    const std::size_t total = 4 + 8 * static_cast<std::size_t>(columnBlocks) * bytesPerColumn;
    const auto block = ZeroedBlock(total);
    if (!block) return kOverflow;

    std::uint8_t* head = block.get();
    head[0] = command::kGs;
    head[1] = command::kDefineLogo;
    head[2] = static_cast<std::uint8_t>(columnBlocks);
    head[3] = static_cast<std::uint8_t>(rowBlocks);

    std::uint8_t* data = block.get() + 4;
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixels = buffer + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < width; ++x) {
            if (!IsDot(pixels[x])) continue;
            data[static_cast<std::size_t>(x) * bytesPerColumn + static_cast<std::size_t>(y / 8)] |=
                static_cast<std::uint8_t>(0x80u >> (y % 8));
        }
    }
    return Send(block.get(), static_cast<int>(total));
}

int BasePrinter::PrintLogo(int mode) {
    if (static_cast<unsigned>(mode) > 3) return kInvalidArgument;
    const std::uint8_t command[] = {command::kGs, command::kPrintLogo, static_cast<std::uint8_t>(mode)};
    return Send(command);
}

}  // namespace morvane::printer
