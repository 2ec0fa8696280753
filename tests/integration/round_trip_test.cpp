// Round trips: something printed through the exports, rendered by the virtual
// printer, and read back: barcodes decoded by ZXing, pictures compared with
// the library's own black-and-white loader, text compared with glyphs drawn
// here from the console font file. The font file is read with the virtual
// printer's own reader: what the text cases check is which glyphs land
// where, not how a font file is read.
#include <png.h>
#include <stdlib.h>

// ZXing 1.4 hands out text as UTF-8 only with this switch.
#define ZX_USE_UTF8
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "print/picture/monochrome.h"
#include "psf_font.h"
#include "support/temp_dir.h"
#include "vp_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

namespace fs = std::filesystem;

constexpr const char* kModel = "ZL-72";  // two-dimensional symbols, 576 dots
constexpr int kPaperWidth = 576;

class RoundTripTest : public VirtualPrinterTest {
protected:
    vp::VirtualPrinter& OpenPrinter() {
        vp::VirtualPrinter& printer = StartPrinter(kModel, true);
        EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
        return printer;
    }
};

// ---- Barcodes ----------------------------------------------------------

// What ZXing reads from the rendered receipt, or nothing. The page goes in as
// 8-bit grey with a white border, as a scanner would see it on paper.
std::optional<std::string> DecodeSymbol(const vp::Bitmap& page, ZXing::BarcodeFormat format) {
    constexpr int kBorder = 40;
    const int width = page.width + 2 * kBorder;
    const int height = page.height + 2 * kBorder;
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height, 255);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.Black(x, y)) grey[static_cast<std::size_t>(y + kBorder) * width + (x + kBorder)] = 0;

    ZXing::DecodeHints hints;
    hints.setFormats(format).setTryHarder(true).setReturnCodabarStartEnd(true);
    const ZXing::Result result = ZXing::ReadBarcode({grey.data(), width, height, ZXing::ImageFormat::Lum}, hints);
    if (!result.isValid()) return std::nullopt;
    return result.text();
}

enum class Symbol { kLinear, kQrCode, kPdf417 };

struct BarcodeCase {
    const char* name;
    Symbol symbol;
    int type;  // PrnBarcode / quil_PrintBarcode type for linear symbols
    std::string data;
    ZXing::BarcodeFormat format;
    std::string decoded = {};  // what the symbol holds when not the data itself: the check digit added
};

// Valid data for every symbology; the check digits of the UPC and EAN
// numbers are their real ones, and the forms without a check digit get it
// from the printer. Codabar data carries its start and stop characters,
// which the decoder is asked to return.
const BarcodeCase kBarcodeCases[] = {
    {"UpcA", Symbol::kLinear, 0, "036000291452", ZXing::BarcodeFormat::UPCA},
    {"UpcAWithoutCheckDigit", Symbol::kLinear, 0, "03600029145", ZXing::BarcodeFormat::UPCA, "036000291452"},
    {"UpcE", Symbol::kLinear, 1, "01234565", ZXing::BarcodeFormat::UPCE},
    {"UpcESixDigits", Symbol::kLinear, 1, "123456", ZXing::BarcodeFormat::UPCE, "01234565"},
    {"Ean13", Symbol::kLinear, 2, "4006381333931", ZXing::BarcodeFormat::EAN13},
    {"Ean13WithoutCheckDigit", Symbol::kLinear, 2, "400638133393", ZXing::BarcodeFormat::EAN13, "4006381333931"},
    {"Ean8", Symbol::kLinear, 3, "96385074", ZXing::BarcodeFormat::EAN8},
    {"Ean8WithoutCheckDigit", Symbol::kLinear, 3, "9638507", ZXing::BarcodeFormat::EAN8, "96385074"},
    {"Code39", Symbol::kLinear, 4, "MORVANE-39", ZXing::BarcodeFormat::Code39},
    {"Itf", Symbol::kLinear, 5, "00012345678905", ZXing::BarcodeFormat::ITF},
    {"Codabar", Symbol::kLinear, 6, "A40156B", ZXing::BarcodeFormat::Codabar},
    {"Code93", Symbol::kLinear, 7, "CODE 93", ZXing::BarcodeFormat::Code93},
    {"Code128", Symbol::kLinear, 8, "Morvane-128", ZXing::BarcodeFormat::Code128},
    {"Pdf417ThroughGsK", Symbol::kLinear, 9, "PDF417 from the linear command", ZXing::BarcodeFormat::PDF417},
    {"QrCode", Symbol::kQrCode, 0, "https://receipts.example.com/r/0042", ZXing::BarcodeFormat::QRCode},
    {"Pdf417", Symbol::kPdf417, 0, "Receipt 0042, total 12.30", ZXing::BarcodeFormat::PDF417},
};

class BarcodeRoundTripTest : public RoundTripTest, public ::testing::WithParamInterface<BarcodeCase> {};

TEST_P(BarcodeRoundTripTest, RenderedSymbolDecodesToTheDataSent) {
    const BarcodeCase& c = GetParam();
    vp::VirtualPrinter& printer = OpenPrinter();
    const auto length = static_cast<std::int32_t>(c.data.size());
    switch (c.symbol) {
        case Symbol::kLinear:
            ASSERT_EQ(quil_SetBarcodePrintSettings(1, 2, 2, 80), MORVANE_OK);
            ASSERT_EQ(quil_PrintBarcode(c.type, c.data.data(), length), MORVANE_OK);
            break;
        case Symbol::kQrCode:
            ASSERT_EQ(quil_PrintBarcodeQRCode(4, 1, c.data.data(), length), MORVANE_OK);
            break;
        case Symbol::kPdf417:
            ASSERT_EQ(quil_PrintBarcodePDF417(0, 0, 2, 4, c.data.data(), length), MORVANE_OK);
            break;
    }
    SyncWithPrinter();

    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::RenderReceipt);
    ASSERT_EQ(page.width, kPaperWidth);
    EXPECT_EQ(DecodeSymbol(page, c.format), c.decoded.empty() ? c.data : c.decoded);
}

INSTANTIATE_TEST_SUITE_P(AllSymbologies, BarcodeRoundTripTest, ::testing::ValuesIn(kBarcodeCases), CaseName());

// Symbols at the edges of what quil_CheckBarcodeData accepts: shortest,
// longest, every character of the set, each form of the number. A symbol
// the check passes must be one the printer draws.
const BarcodeCase kCheckedCases[] = {
    {"UpcAEleven", Symbol::kLinear, 0, "01234567890", ZXing::BarcodeFormat::UPCA, "012345678905"},
    {"UpcATwelve", Symbol::kLinear, 0, "012345678905", ZXing::BarcodeFormat::UPCA},
    {"UpcESix", Symbol::kLinear, 1, "425261", ZXing::BarcodeFormat::UPCE, "04252614"},
    {"UpcESeven", Symbol::kLinear, 1, "0425261", ZXing::BarcodeFormat::UPCE, "04252614"},
    {"UpcEEight", Symbol::kLinear, 1, "04252614", ZXing::BarcodeFormat::UPCE},
    {"UpcENumberSystemOne", Symbol::kLinear, 1, "11234538", ZXing::BarcodeFormat::UPCE},
    {"Ean13Twelve", Symbol::kLinear, 2, "590123412345", ZXing::BarcodeFormat::EAN13, "5901234123457"},
    {"Ean13Thirteen", Symbol::kLinear, 2, "5901234123457", ZXing::BarcodeFormat::EAN13},
    {"Ean8Seven", Symbol::kLinear, 3, "5512345", ZXing::BarcodeFormat::EAN8, "55123457"},
    {"Ean8Eight", Symbol::kLinear, 3, "55123457", ZXing::BarcodeFormat::EAN8},
    {"Code39DigitsAndLetters", Symbol::kLinear, 4, "0123456789ABCDEFGHI", ZXing::BarcodeFormat::Code39},
    {"Code39LettersAndSigns", Symbol::kLinear, 4, "JKLMNOPQRSTUVWXYZ -.$/+%", ZXing::BarcodeFormat::Code39},
    {"Code39WithStars", Symbol::kLinear, 4, "*AB-12*", ZXing::BarcodeFormat::Code39, "AB-12"},
    {"Code39OneCharacter", Symbol::kLinear, 4, "7", ZXing::BarcodeFormat::Code39},
    {"ItfShortest", Symbol::kLinear, 5, "123456", ZXing::BarcodeFormat::ITF},
    {"ItfLong", Symbol::kLinear, 5, "12345678901234567890", ZXing::BarcodeFormat::ITF},
    {"CodabarEveryCharacter", Symbol::kLinear, 6, "C0123456789-$:/.+D", ZXing::BarcodeFormat::Codabar},
    {"CodabarLowerCaseGuards", Symbol::kLinear, 6, "a40156d", ZXing::BarcodeFormat::Codabar, "A40156D"},
    {"CodabarShortest", Symbol::kLinear, 6, "A12B", ZXing::BarcodeFormat::Codabar},
    {"Code93LowerCaseAndSigns", Symbol::kLinear, 7, "Code 93: a~b{c}", ZXing::BarcodeFormat::Code93},
    {"Code93OneCharacter", Symbol::kLinear, 7, "Z", ZXing::BarcodeFormat::Code93},
    {"Code128Brace", Symbol::kLinear, 8, "a{{b", ZXing::BarcodeFormat::Code128, "a{b"},
    {"Code128SetA", Symbol::kLinear, 8, "{AHELLO\tA", ZXing::BarcodeFormat::Code128, "HELLO\tA"},
    {"Code128SetC", Symbol::kLinear, 8, "{C\x0C\x22\x38\x4E", ZXing::BarcodeFormat::Code128, "12345678"},
    {"Code128SetsMixed", Symbol::kLinear, 8, "{BNo.{C\x2A\x01{Bend", ZXing::BarcodeFormat::Code128, "No.4201end"},
    {"Code128Long", Symbol::kLinear, 8, std::string(40, 'x'), ZXing::BarcodeFormat::Code128},
};

class CheckedBarcodeRoundTripTest : public RoundTripTest, public ::testing::WithParamInterface<BarcodeCase> {};

TEST_P(CheckedBarcodeRoundTripTest, WhatTheCheckAcceptsDecodesFromTheRendering) {
    const BarcodeCase& c = GetParam();
    const auto length = static_cast<std::int32_t>(c.data.size());
    char reason[256] = "untouched";
    ASSERT_EQ(quil_CheckBarcodeData(c.type, c.data.data(), length, reason, sizeof reason), MORVANE_OK) << reason;
    EXPECT_STREQ(reason, "");
    vp::VirtualPrinter& printer = OpenPrinter();
    ASSERT_EQ(quil_SetBarcodePrintSettings(1, 2, 2, 80), MORVANE_OK);
    ASSERT_EQ(quil_PrintBarcode(c.type, c.data.data(), length), MORVANE_OK);
    SyncWithPrinter();
    EXPECT_EQ(DecodeSymbol(printer.Inspect(&vp::PrinterView::RenderReceipt), c.format),
              c.decoded.empty() ? c.data : c.decoded);
}

INSTANTIATE_TEST_SUITE_P(Symbologies, CheckedBarcodeRoundTripTest, ::testing::ValuesIn(kCheckedCases), CaseName());

TEST(BarcodeCheckExport, RefusesWithAReasonCutToTheBuffer) {
    const std::string wrong = "4006381333932";
    char reason[256] = {};
    EXPECT_EQ(quil_CheckBarcodeData(2, wrong.data(), 13, reason, sizeof reason), MORVANE_ERR_ARGUMENT);
    EXPECT_STREQ(reason, "EAN-13 check digit is 2, but the digits before it give 1.");
    char shortReason[8] = "xxxxxxx";
    EXPECT_EQ(quil_CheckBarcodeData(2, "12345", 5, shortReason, sizeof shortReason), MORVANE_ERR_ARGUMENT);
    EXPECT_STREQ(shortReason, "EAN-13 ");
    EXPECT_EQ(quil_CheckBarcodeData(2, "12345", 5, nullptr, 0), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_CheckBarcodeData(2, "4006381333931", 13, nullptr, 0), MORVANE_OK);
    EXPECT_EQ(quil_CheckBarcodeData(11, "1", 1, reason, sizeof reason), MORVANE_ERR_ARGUMENT);
    EXPECT_STREQ(reason, "Unknown barcode type 11 (0-9).");
    EXPECT_EQ(quil_CheckBarcodeData(4, nullptr, 3, reason, sizeof reason), MORVANE_ERR_ARGUMENT);
}

// ---- Pictures ----------------------------------------------------------

// A grey PNG that fades from black on the left to white on the right, with
// the rows shifted so that error diffusion gives every row its own pattern.
bool WriteGradientPng(const std::string& path, int width, int height) {
    std::vector<png_byte> grey(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[static_cast<std::size_t>(y) * width + x] = static_cast<png_byte>((x * 255 / (width - 1) + y) % 256);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_GRAY;
    return png_image_write_to_file(&image, path.c_str(), 0, grey.data(), width, nullptr) != 0;
}

TEST_F(RoundTripTest, PictureRendersDotForDotAsTheDitheredPicture) {
    constexpr int kWidth = 200;
    constexpr int kHeight = 60;
    TempDir dir;
    const std::string path = dir.PathOf("gradient.png");
    ASSERT_TRUE(WriteGradientPng(path, kWidth, kHeight));

    int width = kPaperWidth;
    int height = 4 * kHeight;
    const std::u16string name(path.begin(), path.end());  // the temporary path is ASCII
    const auto expected = morvane::picture::LoadMonochromeImage(name.c_str(), &width, &height);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);

    vp::VirtualPrinter& printer = OpenPrinter();
    ASSERT_EQ(quil_PrintImage(path.c_str(), 0), MORVANE_OK);
    SyncWithPrinter();
    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::RenderReceipt);
    ASSERT_EQ(page.width, kPaperWidth);
    ASSERT_GE(page.height, kHeight);

    // The picture stands at the top left corner; the rest of the paper stays white.
    int differing = 0;
    int black = 0;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const bool inPicture = x < width && y < height;
            const bool expectBlack = inPicture && expected[static_cast<std::size_t>(y) * width + x] == 0;
            black += expectBlack ? 1 : 0;
            differing += page.Black(x, y) != expectBlack ? 1 : 0;
        }
    }
    EXPECT_GT(black, kWidth * kHeight / 4) << "the gradient should dither to a mix of dots";
    EXPECT_EQ(differing, 0);
}

// ---- Text ----------------------------------------------------------------

// The standard font: 12 x 24 cells. The library sets the line spacing to the
// cell height plus 8 dots: a line of characters of one size prints its cells,
// then the paper moves on by the spacing, leaving 8 white rows below them.
constexpr const char* kStandardFontFile = "/usr/share/consolefonts/Uni2-Terminus24x12.psf.gz";
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 24;
constexpr int kLinePitch = kCellHeight + 8;

// Dots of the page that differ from the lines drawn with the font, each line
// left aligned from x = 0, one line pitch below the one before; everything
// else on the page is expected white.
int DotsDifferingFromText(const vp::Bitmap& page, const vp::PsfFont& font, const std::vector<std::u32string>& lines) {
    vp::Bitmap expected(page.width, page.height);
    for (std::size_t line = 0; line < lines.size(); ++line) {
        for (std::size_t column = 0; column < lines[line].size(); ++column) {
            const auto glyph = font.GlyphFor(lines[line][column]);
            EXPECT_TRUE(glyph.has_value()) << "no glyph for U+" << std::hex << static_cast<int>(lines[line][column]);
            if (!glyph) continue;
            const int left = static_cast<int>(column) * kCellWidth;
            const int top = static_cast<int>(line) * kLinePitch;
            for (int y = 0; y < kCellHeight; ++y)
                for (int x = 0; x < kCellWidth; ++x)
                    if (font.Dot(*glyph, x, y)) expected.Set(left + x, top + y);
        }
    }
    int differing = 0;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) differing += page.Black(x, y) != expected.Black(x, y) ? 1 : 0;
    return differing;
}

class TextRoundTripTest : public RoundTripTest {
protected:
    void SetUp() override {
        font_ = vp::PsfFont::Load(kStandardFontFile);
        ASSERT_TRUE(font_.has_value()) << "console font missing: " << kStandardFontFile;
        ASSERT_EQ(font_->Width(), kCellWidth);
        ASSERT_EQ(font_->Height(), kCellHeight);
    }
    std::optional<vp::PsfFont> font_;
};

struct CodePageLine {
    int codePage;
    const char* bytes;
    std::u32string characters;  // what the bytes stand for in that code page
};

TEST_F(TextRoundTripTest, BytesOfEachCodePageRenderAsTheirCharacters) {
    const CodePageLine kLines[] = {
        {437,
         "Caf\x82 \x9c"
         "5 Stra\xe1"
         "e",
         U"Café £5 Straße"},
        {1251, "\xcf\xf0\xe8\xe2\xe5\xf2 \xc4\xfe\xe6\xe8\xed\xe0", U"Привет Дюжина"},
        {866, "\x8f\xe0\xa8\xa2\xa5\xe2 \x84\xee\xa6\xa8\xad\xa0", U"Привет Дюжина"},
    };
    vp::VirtualPrinter& printer = OpenPrinter();
    std::vector<std::u32string> expected;
    for (const CodePageLine& line : kLines) {
        ASSERT_EQ(quil_SetCodepage(line.codePage), MORVANE_OK) << line.codePage;
        ASSERT_EQ(quil_PrintText(line.bytes), MORVANE_OK);
        expected.push_back(line.characters);
    }
    SyncWithPrinter();
    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::RenderReceipt);
    ASSERT_EQ(page.width, kPaperWidth);
    ASSERT_GE(page.height, static_cast<int>(std::size(kLines)) * kLinePitch);
    EXPECT_EQ(DotsDifferingFromText(page, *font_, expected), 0);
}

TEST_F(TextRoundTripTest, Utf8TextRendersAsItsCharactersInTheCodePageChosen) {
    // Each line needs a code page of its own; the euro sign and the
    // character no code page holds ('?') share a line with Latin letters.
    const char* const kTexts[] = {
        "Caf\xC3\xA9 Stra\xC3\x9F"
        "e",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
        "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
        "Z\xC3\xBCrich 5 \xE2\x82\xAC \xE6\x97\xA5",
    };
    const std::vector<std::u32string> expected = {U"Café Straße", U"Привет", U"Αθήνα", U"Zürich 5 € ?"};
    vp::VirtualPrinter& printer = OpenPrinter();
    for (const char* text : kTexts) ASSERT_EQ(quil_PrintTextUtf8(text), MORVANE_OK) << text;
    EXPECT_EQ(quil_PrintTextUtf8("\xC3"), MORVANE_ERR_ARGUMENT);
    SyncWithPrinter();
    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::RenderReceipt);
    ASSERT_GE(page.height, static_cast<int>(expected.size()) * kLinePitch);
    EXPECT_EQ(DotsDifferingFromText(page, *font_, expected), 0);
}

// ---- Commands the printer does not know ----------------------------------

struct ForeignCommand {
    const char* name;
    Bytes bytes;
    const char* note;  // what the printer logs for it
};

// Codes no model has, and known commands whose selector byte names no form
// of them (the printer skips the two bytes it recognised; the zero byte
// after them is ignored as it is everywhere).
const ForeignCommand kForeignCommands[] = {
    {"UnknownEsc", {0x1B, 0x01}, "ESC 01"},
    {"UnknownGs", {0x1D, 0xFE}, "GS FE"},
    {"RasterBandOfNoKnownMode", {0x1B, 0x2A, 0x00}, "ESC 2A"},
    {"SymbolOfNoKnownKind", {0x1D, 0x51, 0x00}, "GS 51"},
};

class ForeignCommandTest : public TextRoundTripTest, public ::testing::WithParamInterface<ForeignCommand> {};

TEST_P(ForeignCommandTest, IsLoggedAndTextAfterItStillRenders) {
    const ForeignCommand& c = GetParam();
    vp::VirtualPrinter& printer = OpenPrinter();
    ASSERT_EQ(quil_WriteBuffer(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())), MORVANE_OK);
    ASSERT_EQ(quil_PrintText("Still here"), MORVANE_OK);
    SyncWithPrinter();

    EXPECT_TRUE(printer.Running());
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::UnknownCommands), std::vector<std::string>{c.note});
    const vp::Bitmap page = printer.Inspect(&vp::PrinterView::RenderReceipt);
    EXPECT_EQ(DotsDifferingFromText(page, *font_, {U"Still here"}), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, ForeignCommandTest, ::testing::ValuesIn(kForeignCommands), CaseName());

}  // namespace
}  // namespace morvane::test
