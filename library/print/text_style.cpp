// The text style in force as printer commands, and the cells of the fonts:
// what the text layout and the text metrics build on.

#include "core/base_printer.h"
#include "core/printer_commands.h"

namespace morvane::printer {
namespace {

struct FontCell {
    int width;
    int height;
};
// Bit 0 doubles the width, bit 1 the height, bit 2 picks the large font.
constexpr FontCell kFontCells[8] = {{9, 16}, {18, 16}, {9, 32}, {18, 32}, {12, 24}, {24, 24}, {12, 48}, {24, 48}};
// ESC ! size and font bits per font value.
constexpr std::uint8_t kPrintModeFontBits[8] = {0x01, 0x21, 0x11, 0x31, 0x00, 0x20, 0x10, 0x30};

bool ValidFont(int font) { return font >= 0 && font < 8; }

}  // namespace

int BasePrinter::FontCellWidth(int font) { return ValidFont(font) ? kFontCells[font].width : 0; }

int BasePrinter::FontCellHeight(int font) { return ValidFont(font) ? kFontCells[font].height : 0; }

int BasePrinter::GetFontCellSize(int height) const {
    const bool turned = rotation_ == kRotation90;
    return (height != 0) != turned ? FontCellHeight(font_) : FontCellWidth(font_);
}

bool BasePrinter::IsBreakChar(std::uint8_t c) {
    return (c >= 0x01 && c <= 0x2F) || c == 0x3A || c == 0x3B || c == 0x3F;
}

std::uint8_t* BasePrinter::EmitFeed(std::uint8_t* at) const {
    *at++ = command::kEsc;
    *at++ = command::kFeed;
    *at++ = 0x22;
    return at;
}

std::uint8_t* BasePrinter::EmitPrintMode(std::uint8_t* at) const {
    if (!ValidFont(font_)) return at;
    std::uint8_t mode = kPrintModeFontBits[font_];
    if ((style_ & kStyleBold) != 0) mode |= 0x08;
    if ((style_ & kStyleUnderline) != 0) mode |= 0x80;
    *at++ = command::kEsc;
    *at++ = command::kPrintMode;
    *at++ = mode;
    return at;
}

std::uint8_t* BasePrinter::EmitItalic(std::uint8_t* at) const {
    *at++ = command::kEsc;
    *at++ = command::kItalic;
    *at++ = (style_ & kStyleItalic) != 0 ? 1 : 0;
    return at;
}

std::uint8_t* BasePrinter::EmitReverse(std::uint8_t* at) const {
    *at++ = command::kGs;
    *at++ = command::kReverse;
    *at++ = (style_ & kStyleReverse) != 0 ? 1 : 0;
    return at;
}

std::uint8_t* BasePrinter::EmitRotation(std::uint8_t* at) const {
    *at++ = command::kEsc;
    *at++ = command::kUpsideDown;
    *at++ = rotation_ == kRotationUpsideDown ? 1 : 0;
    *at++ = command::kEsc;
    *at++ = command::kTurn90;
    *at++ = rotation_ == kRotation90 ? 1 : 0;
    return at;
}

}  // namespace morvane::printer
