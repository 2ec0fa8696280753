// The print preview: hand-written command bytes fed to the device, the
// page rendered, and the dots checked against what the printer would print.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_line.h"
#include "morvane/receipt_renderer.h"
#include "morvane/virtual_printer.h"
#include "printer_device.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Text;

constexpr int kRawChannel = 0;
constexpr int kHX41 = 4;  // 384 dots, logo rows with the leftmost dot in the MSB
constexpr int kZL12 = 7;  // 576 dots, ESC t table
constexpr int kPaper384 = 384;

Bitmap Render(int model, const Bytes& bytes) {
    Options options;
    options.model = model;
    options.framed = false;
    PrinterDevice device(options, kRawChannel);
    device.Deliver(kRawChannel, bytes);
    return RenderPage(device.Engine().Items(), Models()[static_cast<std::size_t>(model)].paperWidth);
}

// The part of a bitmap at (left, top), width x height.
Bitmap Crop(const Bitmap& page, int left, int top, int width, int height) {
    Bitmap part(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (page.Black(left + x, top + y)) part.Set(x, y);
        }
    }
    return part;
}

// A PSF glyph reader of the test's own (PSF1 and PSF2 with their Unicode
// tables, ASCII look-ups only), so that the expected shapes do not come
// from the code under test.
struct TestFont {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> file;

    static TestFont Load(const std::string& name) {
        const char* dir = std::getenv("MORVANE_CONSOLE_FONTS");
        const std::string path = std::string(dir != nullptr ? dir : "/usr/share/consolefonts") + "/" + name;
        TestFont font;
        gzFile in = gzopen(path.c_str(), "rb");
        if (in == nullptr) return font;
        std::array<uint8_t, 4096> chunk{};
        int n = 0;
        while ((n = gzread(in, chunk.data(), chunk.size())) > 0) {
            font.file.insert(font.file.end(), chunk.begin(), chunk.begin() + n);
        }
        gzclose(in);
        if (font.Psf1()) {
            font.width = 8;
            font.height = font.file[3];
        } else if (font.file.size() >= 32 && font.file[0] == 0x72) {
            font.height = static_cast<int>(font.Field(24));
            font.width = static_cast<int>(font.Field(28));
        }
        return font;
    }

    bool Psf1() const { return file.size() >= 4 && file[0] == 0x36 && file[1] == 0x04; }

    uint32_t Field(std::size_t at) const {
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | static_cast<uint32_t>(file[at + 3]) << 24;
    }

    // The glyph of an ASCII character: the first Unicode table entry that
    // lists it (before any combining sequence of the entry).
    Bitmap Glyph(char character) const {
        const bool psf1 = Psf1();
        const uint32_t start = psf1 ? 4 : Field(8);
        const uint32_t count = psf1 ? ((file[2] & 1) != 0 ? 512 : 256) : Field(16);
        const uint32_t size = psf1 ? file[3] : Field(20);
        const std::size_t unit = psf1 ? 2 : 1;
        const uint32_t separator = psf1 ? 0xFFFF : 0xFF;
        const uint32_t sequence = psf1 ? 0xFFFE : 0xFE;
        auto at = [&](std::size_t pos) {
            return psf1 ? uint32_t{file[pos]} | uint32_t{file[pos + 1]} << 8 : uint32_t{file[pos]};
        };
        std::size_t pos = start + static_cast<std::size_t>(count) * size;
        for (uint32_t glyph = 0; glyph < count && pos + unit <= file.size(); ++glyph) {
            bool found = false;
            bool inSequence = false;
            for (; pos + unit <= file.size() && at(pos) != separator; pos += unit) {
                if (at(pos) == sequence) inSequence = true;
                if (!inSequence && at(pos) == static_cast<uint8_t>(character)) found = true;
            }
            pos += unit;
            if (!found) continue;
            Bitmap dots(width, height);
            const int rowBytes = (width + 7) / 8;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    if (file[start + glyph * size + y * rowBytes + x / 8] & (0x80 >> (x % 8))) dots.Set(x, y);
                }
            }
            return dots;
        }
        return {};
    }
};

TEST(RenderTest, RasterBandsLandDotForDotAtTheirMargin) {
    // Two bands of 2 bytes x 3 rows at margin 40 with line spacing 1: the
    // second follows the first without a gap.
    const Bytes band{0x1B, 0x2A, 0x12, 0x02, 0x03, 0x00, 0x81, 0x01, 0x00, 0x80, 0xC2, 0xFF};
    const Bitmap page = Render(kHX41, Concat({{0x1B, 0x33, 0x01, 0x1D, 0x4C, 40, 0x00}, band, {0x0A}, band, {0x0A}}));
    // Least significant bit leftmost: 81 01 / 00 80 / FF FF.
    Bitmap expected(16, 3);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {7, 0}, {8, 0}, {15, 1}}) expected.Set(x, y);
    for (int x = 0; x < 16; ++x) expected.Set(x, 2);
    ASSERT_EQ(page.width, kPaper384);
    ASSERT_EQ(page.height, 6);
    EXPECT_EQ(Crop(page, 40, 0, 16, 3), expected);
    EXPECT_EQ(Crop(page, 40, 3, 16, 3), expected);
    EXPECT_EQ(page.BlackCount(), 2 * expected.BlackCount());
}

TEST(RenderTest, LogoPrintsInItsModeSize) {
    // HX-41 logo: 1 byte x 2 rows, most significant bit leftmost: C0 / 01.
    const Bytes logo{0x1D, 0x2A, 0x01, 0x02, 0xC0, 0x01};
    struct Case {
        uint8_t mode;
        int scaleX;
        int scaleY;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{1, 2, 1}, Case{2, 1, 2}, Case{3, 2, 2}}) {
        const Bitmap page = Render(kHX41, Concat({logo, {0x1D, 0x2F, c.mode}}));
        Bitmap expected(8 * c.scaleX, 2 * c.scaleY);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                const int dx = x / c.scaleX;
                if ((y / c.scaleY == 0 && dx < 2) || (y / c.scaleY == 1 && dx == 7)) expected.Set(x, y);
            }
        }
        EXPECT_EQ(page.height, expected.height) << "mode " << int{c.mode};
        EXPECT_EQ(Crop(page, 0, 0, expected.width, expected.height), expected) << "mode " << int{c.mode};
        EXPECT_EQ(page.BlackCount(), expected.BlackCount()) << "mode " << int{c.mode};
    }
}

TEST(RenderTest, TextInFontFourUsesTheTerminusGlyphsWithItsStyles) {
    const TestFont regular = TestFont::Load("Uni2-Terminus24x12.psf.gz");
    const TestFont bold = TestFont::Load("Uni2-TerminusBold24x12.psf.gz");
    ASSERT_EQ(regular.width, 12);
    ASSERT_EQ(regular.height, 24);
    ASSERT_EQ(bold.height, 24);

    enum class Effect { kNone, kUnderline, kReverse };
    struct Case {
        const char* name;
        Bytes mode;  // commands before the text
        const TestFont& font;
        Effect effect;
    };
    const std::vector<Case> cases = {
        {"plain", {0x1B, 0x21, 0x00}, regular, Effect::kNone},
        {"bold", {0x1B, 0x21, 0x08}, bold, Effect::kNone},
        {"underline", {0x1B, 0x21, 0x80}, regular, Effect::kUnderline},
        {"reverse", {0x1D, 0x42, 0x01}, regular, Effect::kReverse},
    };
    for (const Case& c : cases) {
        // Two characters of font 4 (12 x 24) from x = 0; the line is 30 dots.
        const Bitmap page = Render(kHX41, Concat({c.mode, Text("Hi\n")}));
        ASSERT_EQ(page.height, 30) << c.name;
        for (int i = 0; i < 2; ++i) {
            Bitmap expected = c.font.Glyph("Hi"[i]);
            ASSERT_EQ(expected.width, 12) << c.name;
            if (c.effect == Effect::kUnderline) {
                for (int x = 0; x < 12; ++x) expected.Set(x, 23);
            }
            if (c.effect == Effect::kReverse) {
                for (uint8_t& dot : expected.dots) dot = dot != 0 ? 0 : 1;
            }
            EXPECT_EQ(Crop(page, 12 * i, 0, 12, 24), expected) << c.name << " character " << i;
        }
        EXPECT_EQ(Crop(page, 24, 0, kPaper384 - 24, 30).BlackCount(), 0) << c.name;
        EXPECT_EQ(Crop(page, 0, 24, 24, 6).BlackCount(), 0) << c.name;
    }
}

TEST(RenderTest, SmallFontLeavesAGapColumnAndTurnedTextTurnsItsGlyphs) {
    const TestFont small = TestFont::Load("Uni2-Terminus16.psf.gz");
    const TestFont standard = TestFont::Load("Uni2-Terminus24x12.psf.gz");
    ASSERT_EQ(small.width, 8);
    ASSERT_EQ(small.height, 16);
    const Bitmap h = small.Glyph('H');
    const Bitmap f = standard.Glyph('F');
    ASSERT_EQ(h.width, 8);
    ASSERT_EQ(f.width, 12);

    // Font 0: 9 x 16 cells, the 8-dot glyph at the left of each.
    const Bitmap smallPage = Render(kHX41, Concat({{0x1B, 0x21, 0x01}, Text("HH\n")}));
    for (const int left : {0, 9}) EXPECT_EQ(Crop(smallPage, left, 0, 8, 16), h) << left;
    EXPECT_EQ(Crop(smallPage, 8, 0, 1, 16).BlackCount(), 0);

    // ESC V: turned clockwise in a 24 x 12 cell standing on the line's bottom.
    Bitmap quarter(24, 12);
    Bitmap half(12, 24);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 12; ++x) {
            if (!f.Black(x, y)) continue;
            quarter.Set(23 - y, x);
            half.Set(11 - x, 23 - y);
        }
    }
    const Bitmap turned = Render(kHX41, Concat({{0x1B, 0x56, 0x01}, Text("F\n")}));
    EXPECT_EQ(Crop(turned, 0, 0, 24, 12), quarter);
    EXPECT_EQ(turned.BlackCount(), quarter.BlackCount());
    // ESC {: upside down, read with the paper turned, so from the right edge.
    const Bitmap upsideDown = Render(kHX41, Concat({{0x1B, 0x7B, 0x01}, Text("F\n")}));
    EXPECT_EQ(Crop(upsideDown, kPaper384 - 12, 0, 12, 24), half);
    EXPECT_EQ(upsideDown.BlackCount(), half.BlackCount());
}

TEST(RenderTest, DoubleSizeScalesTheDotsAndLinesGrowWithTheirText) {
    const TestFont regular = TestFont::Load("Uni2-Terminus24x12.psf.gz");
    const Bitmap glyph = regular.Glyph('A');
    ASSERT_EQ(glyph.width, 12);
    // Font 7 (24 x 48) is taller than the 30-dot line spacing; a normal line follows.
    const Bitmap page = Render(kHX41, Concat({{0x1B, 0x21, 0x30}, Text("A\n"), {0x1B, 0x21, 0x00}, Text("A\n")}));
    ASSERT_EQ(page.height, 48 + 30);
    Bitmap doubled(24, 48);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 24; ++x) {
            if (glyph.Black(x / 2, y / 2)) doubled.Set(x, y);
        }
    }
    EXPECT_EQ(Crop(page, 0, 0, 24, 48), doubled);
    EXPECT_EQ(Crop(page, 0, 48, 12, 24), glyph);
}

TEST(RenderTest, AlignmentAndPositionsPlaceTheText) {
    const Bitmap plain = Crop(Render(kHX41, Text("AB\n")), 0, 0, 24, 24);
    struct Case {
        const char* name;
        Bytes commands;
        int x;
    };
    const std::vector<Case> cases = {
        {"centred", {0x1B, 0x61, 0x01}, (kPaper384 - 24) / 2},
        {"right", {0x1B, 0x61, 0x02}, kPaper384 - 24},
        {"ESC $ 100", {0x1B, 0x24, 100, 0x00}, 100},
        {"margin 16", {0x1D, 0x4C, 16, 0x00}, 16},
    };
    for (const Case& c : cases) {
        const Bitmap page = Render(kHX41, Concat({c.commands, Text("AB\n")}));
        EXPECT_EQ(Crop(page, c.x, 0, 24, 24), plain) << c.name;
        EXPECT_EQ(page.BlackCount(), plain.BlackCount()) << c.name;
    }
}

TEST(RenderTest, CodePagesGiveTheirCharactersAndUnmappedBytesABox) {
    // ZL table: position 15 is code page 1251, where CF is the Cyrillic capital Pe;
    // position 16 is 1253, which has no character at AA and D2.
    const Bitmap cyrillic = Render(kZL12, Concat({{0x1B, 0x74, 15, 0xCF}, Text("\n")}));
    const Bitmap latin = Render(kZL12, Concat({{0xCF}, Text("\n")}));  // 437: a box-drawing character
    EXPECT_GT(cyrillic.BlackCount(), 0);
    EXPECT_NE(Crop(cyrillic, 0, 0, 12, 24), Crop(latin, 0, 0, 12, 24));
    const Bitmap box1 = Render(kZL12, Concat({{0x1B, 0x74, 16, 0xAA}, Text("\n")}));
    const Bitmap box2 = Render(kZL12, Concat({{0x1B, 0x74, 16, 0xD2}, Text("\n")}));
    EXPECT_GT(box1.BlackCount(), 0);
    EXPECT_EQ(box1, box2);
    // The same table position on the other family's table (ESC u 15: 1254)
    // is not Cyrillic.
    const Bitmap turkish = Render(kHX41, Concat({{0x1B, 0x75, 15, 0xCF}, Text("\n")}));
    EXPECT_NE(Crop(turkish, 0, 0, 12, 24), Crop(cyrillic, 0, 0, 12, 24));
}

TEST(RenderTest, UnknownAndTruncatedCommandsDoNotPrintAndTextGoesOn) {
    const Bitmap reference = Render(kHX41, Text("AB\nCD\n"));
    ASSERT_GT(reference.BlackCount(), 0);
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {"unknown ESC", Concat({Text("AB\n"), {0x1B, 0x46}, Text("CD\n")}), {"ESC 46"}},
        {"unknown GS", Concat({Text("AB\n"), {0x1D, 0x28}, Text("CD\n")}), {"GS 28"}},
        {"truncated at the end", Concat({Text("AB\nCD\n"), {0x1D, 0x6B, 0x49, 0x20, 0x31}}), {}},
    };
    for (const Case& c : cases) {
        Options options;
        options.model = kHX41;
        options.framed = false;
        PrinterDevice device(options, kRawChannel);
        device.Deliver(kRawChannel, c.bytes);
        EXPECT_EQ(device.Engine().UnknownCommands(), c.notes) << c.name;
        EXPECT_EQ(RenderPage(device.Engine().Items(), kPaper384), reference) << c.name;
    }
}

// Black dots of a column within rows [top, bottom).
int BlackInColumn(const Bitmap& page, int x, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) count += page.Black(x, y) ? 1 : 0;
    return count;
}

TEST(RenderTest, Code128DrawsBarsAfterTheQuietZoneWithTextBelow) {
    // Left aligned, 2-dot modules, 60 dots high, readable text below; data with its "{B" selector.
    const Bitmap page = Render(kHX41, Concat({{0x1B, 0x61, 0x00, 0x1D, 0x77, 0x02, 0x1D, 0x68, 60, 0x1D, 0x48, 0x02},
                                              {0x1D, 0x6B, 0x49, 0x07},
                                              Text("{B12345")}));
    int first = -1;
    for (int x = 0; x < page.width && first < 0; ++x) {
        if (BlackInColumn(page, x, 0, 60) > 0) first = x;
    }
    EXPECT_EQ(first, 20);                           // ten modules of quiet zone
    EXPECT_EQ(BlackInColumn(page, 20, 0, 60), 60);  // the start character opens with a bar
    EXPECT_EQ(Crop(page, 0, 60, page.width, 4).BlackCount(), 0);
    EXPECT_GT(Crop(page, 0, 64, page.width, 24).BlackCount(), 0);  // "12345" under the bars
    EXPECT_GE(page.height, 88);
}

TEST(RenderTest, QrSymbolHasItsFinderPatternsInPlace) {
    // Module 4 dots, level M, five bytes: version 1, 21 modules, quiet zone 4 modules.
    const Bitmap page =
        Render(kHX41, Concat({{0x1B, 0x61, 0x00, 0x1D, 0x51, 0x06, 0x04, 0x01, 0x05, 0x00}, Text("hello")}));
    constexpr int kQuiet = 16;
    ASSERT_EQ(page.height, (21 + 8) * 4);
    EXPECT_EQ(Crop(page, 0, 0, page.width, kQuiet).BlackCount(), 0);
    for (const int left : {kQuiet, kQuiet + 14 * 4}) {
        EXPECT_EQ(Crop(page, left, kQuiet, 28, 4).BlackCount(), 28 * 4) << left;     // top edge of a finder
        EXPECT_EQ(Crop(page, left + 4, kQuiet + 4, 20, 4).BlackCount(), 0) << left;  // its white ring
    }
    EXPECT_EQ(Crop(page, kQuiet, kQuiet + 14 * 4, 28, 4).BlackCount(), 28 * 4);  // bottom-left finder
    EXPECT_EQ(Crop(page, kQuiet + 21 * 4, 0, page.width - kQuiet - 21 * 4, page.height).BlackCount(), 0);
}

// Records how a page is handed on: drawn rows in pieces, blank rows as counts.
class RowLog final : public PageRowSink {
public:
    void Rows(const uint8_t* dots, int count) override {
        page.insert(page.end(), dots, dots + static_cast<std::size_t>(kPaper384) * count);
        drawn += count;
        largestPiece = std::max(largestPiece, count);
    }
    void BlankRows(std::int64_t count) override {
        blank += count;
        page.resize(page.size() + static_cast<std::size_t>(kPaper384) * static_cast<std::size_t>(count), 0);
    }
    std::vector<uint8_t> page;
    std::int64_t drawn = 0;
    std::int64_t blank = 0;
    int largestPiece = 0;
};

TEST(RenderTest, RowsAreHandedOnAsTheyAreLaidOutAndFedPaperIsOnlyCounted) {
    Options options;
    options.model = kHX41;
    options.framed = false;
    PrinterDevice device(options, kRawChannel);
    device.Deliver(kRawChannel, Concat({Text("Top\n"), {0x1B, 0x4A, 200, 0x1B, 0x4A, 200}, Text("A\nB\n")}));
    const auto& items = device.Engine().Items();

    RowLog rows;
    const std::int64_t height = RenderPageRows(items, kPaper384, rows);
    const Bitmap page = RenderPage(items, kPaper384);
    EXPECT_EQ(height, page.height);
    EXPECT_EQ(rows.page, page.dots);  // the same page as drawn in one piece
    // A line is 30 dots apart and its characters 24 high: the 6 dots under
    // them and the 400 of feed are counted, never drawn.
    EXPECT_EQ(rows.blank, 400 + 3 * 6);
    EXPECT_EQ(rows.drawn, 3 * 24);
    EXPECT_EQ(rows.largestPiece, 24);  // one line at a time

    // Two million dots of feed cost no more than one line.
    Bytes feeds;
    for (int i = 0; i < 7843; ++i) feeds.insert(feeds.end(), {0x1B, 0x4A, 255});
    PrinterDevice tall(options, kRawChannel);
    tall.Deliver(kRawChannel, Concat({feeds, {0x1B, 0x4A, 35}, Text("End\n")}));
    class Counts final : public PageRowSink {
    public:
        void Rows(const uint8_t*, int count) override { drawn += count; }
        void BlankRows(std::int64_t count) override { blank += count; }
        std::int64_t drawn = 0;
        std::int64_t blank = 0;
    } counts;
    EXPECT_EQ(RenderPageRows(tall.Engine().Items(), kPaper384, counts), 2'000'030);
    EXPECT_EQ(counts.blank, 2'000'000 + 6);
    EXPECT_EQ(counts.drawn, 24);
}

}  // namespace
}  // namespace morvane::virtualprinter
