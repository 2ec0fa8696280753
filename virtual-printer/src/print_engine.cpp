/*
 * Turns the interpreter's text bytes and whole commands into the modes in force and a list of page
 * items. Text gathers consecutive printable bytes into one TextRun, stamped with the modes in
 * force when the run opened. A line feed, any command or any other added item closes the run
 * through runOpen_. Every item goes through Add, which also adds its paper advance to fedDots_.
 * Picture later draws only the raster bands into a bitmap.
 */
#include "print_engine.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "bit_images.h"
#include "escpos_commands.h"

namespace morvane::virtualprinter {
namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;

// Little-endian 16-bit value: bytes 0x40 0x01 give 320.
int Le16(std::span<const uint8_t> bytes, std::size_t at) { return bytes[at] | bytes[at + 1] << 8; }

// Only the low bit counts, so 1 and 0x31 switch on while 0 and 0x30 switch off.
bool Switch(uint8_t argument) { return (argument & 1) != 0; }  // n and '0' + n both work

// The paper an item moves on; text moves it at the line feed.
int PaperAdvance(const PageItem& item) {
    struct Advance {
        int operator()(const TextRun&) const { return 0; }
        int operator()(const LineFeed& feed) const { return feed.spacing; }
        int operator()(const PaperFeed& feed) const { return feed.dots; }
        int operator()(const RasterBand& band) const { return band.dots.height; }
        int operator()(const LogoPrint& logo) const { return logo.logo.height; }
        int operator()(const BarcodeRecord& code) const { return code.settings.height; }
        int operator()(const PaperCut& cut) const { return cut.feed; }
    };
    return std::visit(Advance{}, item);
}

}  // namespace

PrintEngine::PrintEngine(int paperWidth, LogoFormat logoFormat) : paperWidth_(paperWidth), logoFormat_(logoFormat) {}

void PrintEngine::Add(PageItem item) {
    // Any added item closes the open run; Text reopens it after adding a TextRun.
    runOpen_ = false;
    fedDots_ += PaperAdvance(item);
    items_.push_back(std::move(item));
}

void PrintEngine::Text(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes) {
        if (byte == kCarriageReturn) continue;  // the line ends at LF only
        if (byte == kLineFeed) {
            // The feed uses the line spacing in force when the LF arrives.
            Add(LineFeed{modes_.lineSpacing});
            ++line_;
            x_ = 0;
            continue;
        }
        if (!runOpen_) {
            // codePage_ stays -1 until a code page command arrives, so runs opened before that use
            // the stored code page.
            Add(TextRun{.text = {},
                        .style = modes_.style,
                        .line = line_,
                        .x = x_,
                        .alignment = modes_.alignment,
                        .leftMargin = modes_.leftMargin,
                        .lineSpacing = modes_.lineSpacing,
                        .codePage = codePage_ >= 0 ? codePage_ : storedCodePage_,
                        .codePageCommand = codePage_ >= 0 ? codePageCommand_ : storedCodePageCommand_});
            runOpen_ = true;
        }
        // items_.back() is the open run, because every other Add clears runOpen_.
        std::get<TextRun>(items_.back()).text.push_back(static_cast<char>(byte));
        // x_ moves by the cell width of the current style, so the next run records where this one
        // ended.
        x_ += modes_.style.CellWidth();
    }
}

void PrintEngine::Command(std::span<const uint8_t> command) {
    runOpen_ = false;  // text after a command starts a new run
    // Anything not starting with kEsc goes to GsCommand.
    if (command[0] == kEsc) {
        EscCommand(command);
    } else {
        GsCommand(command);
    }
}

void PrintEngine::EscCommand(std::span<const uint8_t> command) {
    switch (command[1]) {
        case '@':
            // Only modes and position are reset; the code page, density and logo stay.
            modes_ = Modes{};
            x_ = 0;
            break;
        case 'i':
            ++cuts_;
            Add(PaperCut{0});
            break;
        case '2':
            // Restores the power-on spacing of 30 dots from Modes.
            modes_.lineSpacing = Modes{}.lineSpacing;
            break;
        case '!':
            modes_.style.printMode = command[2];
            break;
        case 'I':
            modes_.style.italic = Switch(command[2]);
            break;
        case '{':
            modes_.style.upsideDown = Switch(command[2]);
            break;
        case 'V':
            modes_.style.rotated = Switch(command[2]);
            break;
        case 'Y':
            density_ = command[2];
            break;
        case '3':
            modes_.lineSpacing = command[2];
            break;
        case 'J':
            Add(PaperFeed{command[2]});
            break;
        case 't':
        case 'u':
            codePage_ = command[2];
            codePageCommand_ = static_cast<char>(command[1]);
            break;
        case 'a':
            modes_.alignment = command[2];
            break;
        case '$':
            // The position is set absolutely from a 16-bit value.
            x_ = Le16(command, 2);
            break;
        case '*':
            RasterBandCommand(command);
            break;
        default:  // ESC X n, ESC # n: nothing that shows on paper
            break;
    }
}

void PrintEngine::GsCommand(std::span<const uint8_t> command) {
    switch (command[1]) {
        case 'B':
            modes_.style.reverse = Switch(command[2]);
            break;
        case 'h':
            modes_.barcode.height = command[2];
            break;
        case 'w':
            modes_.barcode.moduleWidth = command[2];
            break;
        case 'H':
            modes_.barcode.hriPosition = command[2];
            break;
        case '/':
            lastLogoMode_ = command[2];
            ++logoPrints_;
            Add(LogoPrint{command[2], logo_});
            break;
        case 'L':
            modes_.leftMargin = Le16(command, 2);
            break;
        case 'V':
            // GS V 41/42 n feed n dots before cutting; the short forms cut at once.
            ++cuts_;
            Add(PaperCut{command.size() > 3 ? command[3] : 0});
            break;
        case 'k':
            LinearBarcode(command);
            break;
        case 'Q':
            Symbol(command);
            break;
        case '*':
            LogoDownload(command);
            break;
        default:
            break;
    }
}

void PrintEngine::RasterBandCommand(std::span<const uint8_t> command) {
    // Byte 3 is bytes per row and bytes 4 and 5 the row count. 72 bytes per row and 24 rows decode
    // to 1728 bytes.
    const int bytesPerRow = command[3];
    const int rows = Le16(command, 4);
    const auto packed =
        DecodeRunLength(command.subspan(kRasterHeadBytes), static_cast<std::size_t>(bytesPerRow) * rows);
    // Raster bands carry the leftmost dot of each byte in the least significant bit.
    Add(RasterBand{modes_.leftMargin, UnpackRows(packed, bytesPerRow, rows, false)});
}

void PrintEngine::LogoDownload(std::span<const uint8_t> command) {
    const std::size_t headBytes = LogoHeadBytes(command, logoFormat_);
    const auto data = command.subspan(headBytes);
    const int x = command[2];
    if (logoFormat_ == LogoFormat::kColumns) {
        // The width passed is 8 dots per unit of x.
        logo_ = UnpackColumns(data, 8 * x, command[3]);
    } else {
        // The head length shows the layout: a 4-byte head holds the row count in one byte, a
        // longer one holds it as a 16-bit value at bytes 4 and 5.
        const int rows = headBytes == 4 ? command[3] : Le16(command, 4);
        logo_ = UnpackRows(data, x, rows, logoFormat_ == LogoFormat::kRowsMsbLeft);
    }
}

void PrintEngine::LinearBarcode(std::span<const uint8_t> command) {
    const uint8_t m = command[2];
    std::span<const uint8_t> data;
    // For m up to 6 the data runs from byte 3 to just before the last byte; for 0x4A it starts at
    // byte 7, and for any other m at byte 4.
    if (m <= 6) {
        data = command.subspan(3, command.size() - 4);  // up to the terminating NUL
    } else if (m == 0x4A) {
        data = command.subspan(7);
    } else {
        data = command.subspan(4);
    }
    // The barcode keeps the settings and alignment in force now, unaffected by later commands.
    BarcodeSettings settings = modes_.barcode;
    settings.alignment = modes_.alignment;
    Add(BarcodeRecord{BarcodeRecord::Kind::kLinear, m, {}, {data.begin(), data.end()}, settings});
}

void PrintEngine::Symbol(std::span<const uint8_t> command) {
    // With byte 2 equal to 0x02 the head is 9 bytes and the parameters are bytes 3 to 6. Otherwise
    // it is 7 bytes with parameters at bytes 3 and 4.
    const bool pdf417 = command[2] == 0x02;
    const std::size_t headBytes = pdf417 ? 9 : 7;
    const auto parameters = command.subspan(3, headBytes - 5);
    const auto data = command.subspan(headBytes);
    BarcodeSettings settings = modes_.barcode;
    settings.alignment = modes_.alignment;
    Add(BarcodeRecord{pdf417 ? BarcodeRecord::Kind::kPdf417 : BarcodeRecord::Kind::kQrCode,
                      command[2],
                      {parameters.begin(), parameters.end()},
                      {data.begin(), data.end()},
                      settings});
}

void PrintEngine::UnknownCommand(uint8_t prefix, uint8_t code) {
    runOpen_ = false;
    // Past 16 notes the oldest is dropped, while the count keeps rising.
    if (unknown_.size() == kKeptUnknownCommands) unknown_.pop_front();
    unknown_.push_back(UnknownCommandNote(prefix, code));
    ++unknownCount_;
}

void PrintEngine::SelfTestPage(const std::vector<std::string>& lines, bool cut) {
    // The page uses power-on modes without touching modes_.
    const Modes plain;
    const auto printLine = [&](std::string text) {
        if (!text.empty()) {
            Add(TextRun{.text = std::move(text),
                        .style = plain.style,
                        .line = line_,
                        .x = 0,
                        .alignment = 0,
                        .leftMargin = 0,
                        .lineSpacing = plain.lineSpacing,
                        .codePage = 0,
                        .codePageCommand = 0});
        }
        Add(LineFeed{plain.lineSpacing});
        ++line_;
        x_ = 0;
    };
    // A nonzero x_ means a host line is in progress.
    if (x_ != 0) printLine({});  // the host's line in progress ends first
    for (const std::string& text : lines) printLine(text);
    printLine({});
    // Every character from the space up, as many to a line as fit.
    const int perLine = std::max(1, paperWidth_ / plain.style.CellWidth());
    std::string sample;
    // From 0x20 to 0xFF, skipping 0x7F, 223 characters in all.
    for (int code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x7F) continue;
        sample.push_back(static_cast<char>(code));
        if (static_cast<int>(sample.size()) == perLine) printLine(std::exchange(sample, {}));
    }
    // The remainder may be empty, which prints a blank line.
    printLine(std::move(sample));
    constexpr int kToTheEdge = 96;  // dots from the head to the knife or the tear-off edge
    if (cut) {
        Add(PaperCut{kToTheEdge});
    } else {
        Add(PaperFeed{kToTheEdge});
    }
}

void PrintEngine::ClearLog() {
    // fedDots_, modes, x_, the code pages and the logo are left as they are.
    items_.clear();
    unknown_.clear();
    unknownCount_ = 0;
    runOpen_ = false;
    line_ = 0;
    lastLogoMode_ = -1;
    cuts_ = 0;
    logoPrints_ = 0;
}

void PrintEngine::ForgetItems(std::size_t count) {
    // A count past the end simply empties the page.
    count = std::min(count, items_.size());
    items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(count));
    // While items remain, the last may still be the open run, so runOpen_ is kept.
    if (items_.empty()) runOpen_ = false;
}

Bitmap PrintEngine::Picture() const {
    // The height is the sum of the raster bands alone, stacked without gaps; other items take no
    // room in the picture.
    int height = 0;
    for (const PageItem& item : items_) {
        if (const auto* band = std::get_if<RasterBand>(&item)) height += band->dots.height;
    }
    Bitmap picture(paperWidth_, height);
    int top = 0;
    for (const PageItem& item : items_) {
        const auto* band = std::get_if<RasterBand>(&item);
        if (band == nullptr) continue;
        for (int y = 0; y < band->dots.height; ++y) {
            for (int x = 0; x < band->dots.width; ++x) {
                if (band->dots.Black(x, y)) picture.Set(band->left + x, top + y);  // dots past the edge are lost
            }
        }
        top += band->dots.height;
    }
    return picture;
}

}  // namespace morvane::virtualprinter
