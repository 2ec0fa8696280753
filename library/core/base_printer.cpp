#include "core/base_printer.h"

#include <cstring>

#include "core/model_table.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"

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

constexpr int kSensorReplyLimitMs = 1000;

}  // namespace

BasePrinter::BasePrinter(transport::Stream* stream, const PrinterInfo& info)
    : stream_(stream), info_(info), sendBuffer_(new std::uint8_t[kSendBufferSize]) {}

BasePrinter::~BasePrinter() = default;

const ModelTraits& BasePrinter::Traits() const { return Model(info_.model); }

int BasePrinter::Send(const std::uint8_t* bytes, int n) { return transport::SendCommand(*stream_, bytes, n); }

void BasePrinter::ResetPrinter() {
    codepage_ = 0;
    Send(command::kReset);
    Send(command::kLeftMarginZero);
}

void BasePrinter::Initialize(transport::Stream* stream, const PrinterInfo& info) {
    info_ = info;
    stream_ = stream;
    alignment_ = 0;
    font_ = 4;
    style_ = 0;
    rotation_ = kRotationNone;
    density_ = 100;
    wordWrap_ = false;
    settingsLoaded_ = false;
    settings_.ApplyInitializeDefaults();
    ResetPrinter();
}

void BasePrinter::BeginConnection(int lineSpeed) {
    ResetPrinter();
    settings_.BeginConnection(lineSpeed);
    settingsLoaded_ = false;
}

int BasePrinter::SetEuroCode(int code) {
    if (!Traits().euroCode) return kNotSupported;
    if (static_cast<unsigned>(code) > 255) return kInvalidArgument;
    const std::uint8_t command[] = {command::kEsc, command::kEuroCode, static_cast<std::uint8_t>(code)};
    return Send(command) == kOk ? kOk : kTimeout;
}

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

int BasePrinter::FormatDensity(std::uint8_t* out) const {
    std::uint8_t step = 0;
    if (density_ >= 135)
        step = 5;
    else if (density_ >= 110)
        step = 4;
    else if (density_ >= 95)
        step = 3;
    else if (density_ >= 85)
        step = 2;
    else if (density_ >= 75)
        step = 1;
    out[0] = command::kEsc;
    out[1] = command::kDensity;
    out[2] = step;
    return 3;
}

std::uint8_t* BasePrinter::EmitDensity(std::uint8_t* at) const { return at + FormatDensity(at); }

int BasePrinter::GetPrinterSensors() {
    if (Send(command::kSensorQuery) != kOk) return kTimeout;
    std::uint8_t sensor = 0;
    if (transport::ReadFully(*stream_, &sensor, 1, kSensorReplyLimitMs) != kOk) return kTimeout;
    return static_cast<std::int8_t>(sensor);
}

int BasePrinter::PrintSelfTest() { return Send(command::kSelfTest); }

int BasePrinter::GetPaperWidth() const { return info_.paperWidth; }

int BasePrinter::GetPrinterModel() const { return info_.model; }

int BasePrinter::GetPrinterInfo(PrinterInfo* out) const {
    if (out == nullptr) return kInvalidArgument;
    std::memcpy(out, &info_, sizeof info_);
    return kOk;
}

}  // namespace morvane::printer
