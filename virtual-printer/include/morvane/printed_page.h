// What the virtual printer made of the printing commands it received: the
// printed items in paper order, each with the printer state it was printed
// in, so that tests can check results and a renderer can draw the receipt.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace morvane::virtualprinter {

// A black-and-white picture, one byte per dot (1 black, 0 white), rows from
// top to bottom, dots from left to right.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> dots;

    Bitmap() = default;
    Bitmap(int w, int h);            // all white
    bool Black(int x, int y) const;  // false outside the picture
    void Set(int x, int y);          // makes a dot black; ignored outside the picture
    int BlackCount() const;
    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// Character mode in force for text.
struct TextStyle {
    // ESC ! n: 01 small font, 08 bold, 10 double height, 20 double width, 80 underline.
    uint8_t printMode = 0;
    bool italic = false;      // ESC I
    bool reverse = false;     // GS B: white on black
    bool rotated = false;     // ESC V: characters turned by 90 degrees
    bool upsideDown = false;  // ESC {

    bool Bold() const { return (printMode & 0x08) != 0; }
    bool Underline() const { return (printMode & 0x80) != 0; }
    // Font number 0-7: 0-3 the small font, 4-7 the standard one; +1 double
    // width, +2 double height.
    int Font() const;
    // Dots a character takes along the line and across it; a rotated
    // character's cell is turned with it.
    int CellWidth() const;
    int CellHeight() const;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Characters printed one after another with no command in between.
struct TextRun {
    std::string text;  // the bytes as received; the code page gives them glyphs
    TextStyle style;
    int line = 0;         // line feeds received before it since the log was cleared
    int x = 0;            // print position in dots where the run starts (ESC $ and the characters before)
    int alignment = 0;    // ESC a: 0 left, 1 centre, 2 right
    int leftMargin = 0;   // GS L, in dots
    int lineSpacing = 0;  // ESC 3, in dots
    int codePage = 0;     // ESC t / ESC u table position in force
    // 't' or 'u': the command (and so the table) codePage came with; 0 when
    // none came, which leaves position 0, code page 437 in both tables.
    char codePageCommand = 0;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Settings that shape the linear barcodes (GS k).
struct BarcodeSettings {
    int alignment = 0;    // ESC a
    int moduleWidth = 3;  // GS w
    int hriPosition = 0;  // GS H: 0 none, 1 above, 2 below, 3 both
    int height = 162;     // GS h, in dots
    friend bool operator==(const BarcodeSettings&, const BarcodeSettings&) = default;
};

struct BarcodeRecord {
    enum class Kind { kLinear, kPdf417, kQrCode };
    Kind kind = Kind::kLinear;
    // GS k: the function number m (0-6 or 0x41-0x4A); GS Q: the symbol byte (2 or 6).
    int type = 0;
    // GS Q: the bytes between the symbol byte and the length (PDF417 four, QR two).
    std::vector<uint8_t> parameters;
    std::vector<uint8_t> data;  // as received; a Code 128 code set selector stays in it
    BarcodeSettings settings;   // in force when the symbol was printed
    friend bool operator==(const BarcodeRecord&, const BarcodeRecord&) = default;
};

// LF: the line is printed and the paper moves on.
struct LineFeed {
    int spacing = 0;  // ESC 3 in force
    friend bool operator==(const LineFeed&, const LineFeed&) = default;
};

// ESC J: the paper moves on by a distance in dots.
struct PaperFeed {
    int dots = 0;
    friend bool operator==(const PaperFeed&, const PaperFeed&) = default;
};

// One ESC * raster band, as sent (width 8 x bytes per row), placed at a left margin.
struct RasterBand {
    int left = 0;  // GS L in force
    Bitmap dots;
    friend bool operator==(const RasterBand&, const RasterBand&) = default;
};

// GS /: the stored logo printed in a mode.
struct LogoPrint {
    int mode = 0;
    Bitmap logo;  // the logo as stored at that moment
    friend bool operator==(const LogoPrint&, const LogoPrint&) = default;
};

// ESC i or GS V: the paper is cut, after feeding it when the command says so.
struct PaperCut {
    int feed = 0;
    friend bool operator==(const PaperCut&, const PaperCut&) = default;
};

using PageItem = std::variant<TextRun, LineFeed, PaperFeed, RasterBand, LogoPrint, BarcodeRecord, PaperCut>;

// The items of one kind, in order.
template <typename Item>
std::vector<Item> ItemsOf(const std::vector<PageItem>& items) {
    std::vector<Item> found;
    for (const PageItem& item : items) {
        if (const auto* match = std::get_if<Item>(&item)) found.push_back(*match);
    }
    return found;
}

}  // namespace morvane::virtualprinter
