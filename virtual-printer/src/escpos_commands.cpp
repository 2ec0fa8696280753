#include "escpos_commands.h"

#include <cstdio>

#include "bit_images.h"

namespace morvane::virtualprinter {
namespace {

using Kind = CommandExtent::Kind;

constexpr CommandExtent kIncomplete{Kind::kIncomplete, 0};
constexpr CommandExtent kUnknown{Kind::kUnknown, 2};

std::size_t Le16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<std::size_t>(bytes[at]) | static_cast<std::size_t>(bytes[at + 1]) << 8;
}

// A command of `length` bytes, whole once that many bytes are there.
CommandExtent Fixed(std::span<const uint8_t> bytes, std::size_t length) {
    return bytes.size() < length ? kIncomplete : CommandExtent{Kind::kComplete, length};
}

// A head of headBytes whose size arguments give dataBytes more.
CommandExtent HeadAndData(std::span<const uint8_t> bytes, std::size_t headBytes, std::size_t dataBytes) {
    return Fixed(bytes, headBytes + dataBytes);
}

// ESC * 12 bpr rL rH, then run-length coded data that decodes to bpr x rows bytes.
CommandExtent MeasureRasterBand(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return kIncomplete;
    if (bytes[2] != kRasterMode) return kUnknown;
    if (bytes.size() < kRasterHeadBytes) return kIncomplete;
    const std::size_t decoded = static_cast<std::size_t>(bytes[3]) * Le16(bytes, 4);
    const auto coded = RunLengthCodedSize(bytes.subspan(kRasterHeadBytes), decoded);
    if (!coded) return kIncomplete;
    return {Kind::kComplete, kRasterHeadBytes + *coded};
}

// A command whose argument text runs to a NUL byte from position `from`.
CommandExtent NulTerminated(std::span<const uint8_t> bytes, std::size_t from) {
    for (std::size_t pos = from; pos < bytes.size(); ++pos)
        if (bytes[pos] == 0) return {Kind::kComplete, pos + 1};
    return kIncomplete;
}

CommandExtent MeasureEsc(std::span<const uint8_t> bytes) {
    switch (bytes[1]) {
        // Configuration: queries, stores and the line's own settings.
        case 'N':  // serial number
        case '`':  // battery
        case '^':  // store the configuration
        case '_':
            return Fixed(bytes, 2);
        case 's':  // configuration query
        case 'S':  // line speed
        case 'R':  // country
        case '>':  // store the configuration (ESC > 0)
            return Fixed(bytes, 3);
        case 'x':  // timeout as a text: ESC x n NUL, or ESC x NUL for 0
            if (bytes.size() < 3) return kIncomplete;
            return Fixed(bytes, bytes[2] == 0 ? 3 : 4);
        case 'y':  // interface settings, NUL-terminated
            return NulTerminated(bytes, 2);
        case 'Z':  // identity request
        case 'v':  // sensor status
        case '.':  // self-test
        case '@':  // initialise
        case 'i':  // cut
        case '2':  // default line spacing
            return Fixed(bytes, 2);
        case 'X':  // ESC X n
        case '#':  // euro sign code
        case '!':  // print mode
        case 'I':  // italic
        case '{':  // upside down
        case 'V':  // rotation by 90 degrees
        case 'Y':  // density step
        case '3':  // line spacing
        case 'J':  // feed
        case 't':  // code page (one table)
        case 'u':  // code page (the other table)
        case 'a':  // alignment
            return Fixed(bytes, 3);
        case '$':  // absolute print position
            return Fixed(bytes, 4);
        case '*':
            return MeasureRasterBand(bytes);
        default:
            return kUnknown;
    }
}

// GS k m: m 0-6 with NUL-terminated data; m 41-49 with a length byte;
// m 4A (PDF417) with the head 00 nL nH nL.
CommandExtent MeasureBarcode(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return kIncomplete;
    const uint8_t m = bytes[2];
    if (m <= 6) {
        for (std::size_t pos = 3; pos < bytes.size(); ++pos) {
            if (bytes[pos] == 0) return {Kind::kComplete, pos + 1};
        }
        return kIncomplete;
    }
    if (m >= 0x41 && m <= 0x49) {
        if (bytes.size() < 4) return kIncomplete;
        return HeadAndData(bytes, 4, bytes[3]);
    }
    if (m == 0x4A) {
        if (bytes.size() < 7) return kIncomplete;
        return HeadAndData(bytes, 7, Le16(bytes, 4));
    }
    return kUnknown;
}

// GS Q 02 p1 p2 p3 p4 nL nH (PDF417) or GS Q 06 q1 q2 nL nH (QR), then the data.
CommandExtent MeasureSymbol(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return kIncomplete;
    std::size_t headBytes = 0;
    if (bytes[2] == 0x02) {
        headBytes = 9;
    } else if (bytes[2] == 0x06) {
        headBytes = 7;
    } else {
        return kUnknown;
    }
    if (bytes.size() < headBytes) return kIncomplete;
    return HeadAndData(bytes, headBytes, Le16(bytes, headBytes - 2));
}

// GS V m: m 0, 1, 30, 31 cut at once; m 41, 42 take a feed distance.
CommandExtent MeasureCut(std::span<const uint8_t> bytes) {
    if (bytes.size() < 3) return kIncomplete;
    switch (bytes[2]) {
        case 0x00:
        case 0x01:
        case 0x30:
        case 0x31:
            return Fixed(bytes, 3);
        case 0x41:
        case 0x42:
            return Fixed(bytes, 4);
        default:
            return kUnknown;
    }
}

CommandExtent MeasureLogo(std::span<const uint8_t> bytes, LogoFormat logoFormat) {
    if (bytes.size() < 4) return kIncomplete;
    const std::size_t x = bytes[2];
    const std::size_t y = bytes[3];
    if (logoFormat == LogoFormat::kColumns) return HeadAndData(bytes, 4, 8 * x * y);
    if (y != 0) return HeadAndData(bytes, 4, x * y);
    if (bytes.size() < 6) return kIncomplete;
    return HeadAndData(bytes, 6, x * Le16(bytes, 4));
}

CommandExtent MeasureParen(std::span<const uint8_t> bytes, ParenForm paren) {
    switch (paren.command) {
        case ParenCommand::kOptionString:
            return Fixed(bytes, 2 + paren.optionStringLength);
        case ParenCommand::kBinaryParameters:
            return Fixed(bytes, 4);
        case ParenCommand::kTextParameters:
            if (bytes.size() < 3) return kIncomplete;
            if (bytes[2] >= '0' && bytes[2] <= '9') return NulTerminated(bytes, 2);
            return Fixed(bytes, 2 + paren.optionStringLength);
        case ParenCommand::kNone:
            break;
    }
    return kUnknown;
}

CommandExtent MeasureGs(std::span<const uint8_t> bytes, LogoFormat logoFormat, ParenForm paren) {
    switch (bytes[1]) {
        case 'C':  // clock query
            return Fixed(bytes, 2);
        case 'c':  // clock setting, NUL-terminated
            return NulTerminated(bytes, 2);
        case ')':  // configuration parameters
            return MeasureParen(bytes, paren);
        case 'B':  // reverse
        case 'h':  // barcode height
        case 'w':  // barcode module width
        case 'H':  // barcode text position
        case '/':  // print the logo
            return Fixed(bytes, 3);
        case 'L':  // left margin
            return Fixed(bytes, 4);
        case 'V':
            return MeasureCut(bytes);
        case 'k':
            return MeasureBarcode(bytes);
        case 'Q':
            return MeasureSymbol(bytes);
        case '*':
            return MeasureLogo(bytes, logoFormat);
        default:
            return kUnknown;
    }
}

}  // namespace

CommandExtent MeasureCommand(std::span<const uint8_t> bytes, LogoFormat logoFormat, ParenForm paren) {
    if (bytes.size() < 2) return kIncomplete;
    return bytes[0] == kEsc ? MeasureEsc(bytes) : MeasureGs(bytes, logoFormat, paren);
}

std::string UnknownCommandNote(uint8_t prefix, uint8_t code) {
    char note[16];
    std::snprintf(note, sizeof note, "%s %02X", prefix == kEsc ? "ESC" : "GS", static_cast<unsigned>(code));
    return note;
}

std::size_t LogoHeadBytes(std::span<const uint8_t> command, LogoFormat logoFormat) {
    return logoFormat != LogoFormat::kColumns && command[3] == 0 ? 6 : 4;
}

}  // namespace morvane::virtualprinter
