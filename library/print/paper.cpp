// Paper handling (cut, feed, delimiter lines) and the text metrics of the
// printer object.

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"

namespace morvane::printer {
namespace {

constexpr std::uint8_t kMaxFeedStep = 255;  // ESC J feeds at most this many dots

// Puts a font and a rotation in force for the length of one operation and
// brings back the ones before, however the operation ends.
class TextStateScope {
public:
    TextStateScope(BasePrinter& printer, int font, int rotation)
        : printer_(printer), font_(printer.font()), rotation_(printer.rotation()) {
        printer.set_font(font);
        printer.set_rotation(rotation);
    }
    ~TextStateScope() {
        printer_.set_font(font_);
        printer_.set_rotation(rotation_);
    }
    TextStateScope(const TextStateScope&) = delete;
    TextStateScope& operator=(const TextStateScope&) = delete;

private:
    BasePrinter& printer_;
    int font_;
    int rotation_;
};

// The answer of every paper command whose write failed.
int SentOrTimeout(int sendResult) { return sendResult == kOk ? kOk : kTimeout; }

}  // namespace

int BasePrinter::CutPaper() {
    switch (Traits().cutStyle) {
        case CutStyle::kFeedToTearOff:
            return FeedPaper(info_.cutFeed);
        case CutStyle::kEscI: {
            return SentOrTimeout(Send(command::kCutWithKnife));
        }
        case CutStyle::kGsV: {
            const std::uint8_t cut[] = {command::kGs, command::kCut, command::kCutAfterFeed,
                                        static_cast<std::uint8_t>(info_.cutFeed)};
            return SentOrTimeout(Send(cut));
        }
    }
    return kNotSupported;
}

int BasePrinter::FeedPaper(int dots) {
    if (dots < 0) return kInvalidArgument;
    int remaining = dots;
    transport::OutputHold hold(stream_);  // a long feed is one write of its steps
    do {
        const auto step = static_cast<std::uint8_t>(std::min<int>(remaining, kMaxFeedStep));
        const std::uint8_t feed[] = {command::kEsc, command::kFeed, step};
        if (Send(feed) != kOk) return kTimeout;
        remaining -= step;
    } while (remaining > 0);
    return hold.Release() == kOk ? kOk : kTimeout;
}

int BasePrinter::PrintDelimiter(int character, int font) {
    if (FontCellWidth(font) == 0) return kInvalidArgument;
    const TextStateScope scope(*this, font, rotation_);
    const int cell = GetFontCellSize(0);  // across the paper, so turned text uses the cell height
    if (cell <= 0) return kInvalidArgument;

    std::uint8_t* const start = sendBuffer_.get();
    std::uint8_t* at = EmitPrintMode(start);
    const auto room = static_cast<int>(kSendBufferSize - (at - start) - 1);
    const int count = std::clamp(info_.paperWidth / cell, 0, room);
    at = std::fill_n(at, count, static_cast<std::uint8_t>(character));
    *at++ = 0x0A;  // LF prints the line
    return SentOrTimeout(Send(start, static_cast<int>(at - start)));
}

int BasePrinter::GetPrinterCharWidth(int font) {
    const TextStateScope scope(*this, font, kRotationNone);
    return GetFontCellSize(0);
}

int BasePrinter::GetPrinterCharHeight(int font) {
    const TextStateScope scope(*this, font, kRotationNone);
    return GetFontCellSize(1);
}

int BasePrinter::GetTextWidth(const char* text, int font) {
    if (text == nullptr) return 0;
    const long long width =
        static_cast<long long>(GetPrinterCharWidth(font)) * static_cast<long long>(std::strlen(text));
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

}  // namespace morvane::printer
