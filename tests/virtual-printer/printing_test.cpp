// What the printer makes of the printing commands: hand-written command
// bytes fed to the device, and the decoded page, picture, logo and logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host_line.h"
#include "morvane/receipt_renderer.h"
#include "morvane/virtual_printer.h"
#include "printer_device.h"
#include "transport.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::Text;

using Dots = std::vector<std::pair<int, int>>;  // (x, y) of the black dots

// The channel a raw device is built with and fed on; the framed device further down is built on
// channel 1.
constexpr int kRawChannel = 0;
// Model indices as ModelsTest lists them: HX-41 puts the most significant logo bit leftmost, ZL-11
// the least, and ZL-71 stores logos in columns.
constexpr int kHX41 = 4;
constexpr int kZL11 = 6;
constexpr int kZL71 = 10;

// Row by row, left to right, so each expected list must be in that order to compare equal.
Dots BlackDots(const Bitmap& bitmap) {
    Dots dots;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.Black(x, y)) dots.emplace_back(x, y);
        }
    }
    return dots;
}

// A raw printer device of a model, fed without a line in between.
std::unique_ptr<PrinterDevice> DeviceFor(int model) {
    Options options;
    options.model = model;
    options.framed = false;
    return std::make_unique<PrinterDevice>(options, kRawChannel);
}

// The whole stream in one call; FramesCutAnywhereGiveTheSamePage checks that splitting it changes
// nothing.
std::unique_ptr<PrinterDevice> Fed(int model, const Bytes& bytes) {
    auto device = DeviceFor(model);
    device->Deliver(kRawChannel, bytes);
    return device;
}

// A band of 3 bytes x 2 rows whose first row holds a byte that needs the
// C1 escape: 01 C5 80 / 00 00 00.
const Bytes kSmallBand{0x1B, 0x2A, 0x12, 0x03, 0x02, 0x00, 0x01, 0xC1, 0xC5, 0x80, 0xC3, 0x00};
// 100 bytes FF as 4 rows of 25, the run split in 63 + 37.
const Bytes kBlackBand{0x1B, 0x2A, 0x12, 0x19, 0x04, 0x00, 0xFF, 0xFF, 0xE5, 0xFF};

TEST(PrintingTest, RasterBandsStackWithTheirMargins) {
    // A 16-dot margin before the small band and none before the black band; the bands stack
    // straight after each other, 2 rows then 4, giving a 6-row picture.
    const auto device = Fed(kHX41, Concat({{0x1B, 0x33, 0x01},
                                           {0x1D, 0x4C, 0x10, 0x00},
                                           kSmallBand,
                                           {0x0A},
                                           {0x1D, 0x4C, 0x00, 0x00},
                                           kBlackBand,
                                           {0x0A},
                                           Text("x")}));
    const Bitmap picture = device->Engine().Picture();
    ASSERT_EQ(picture.width, 384);
    ASSERT_EQ(picture.height, 6);
    // Least significant bit leftmost: 01 -> dot 0, C5 -> dots 8 10 14 15, 80 -> dot 23; all moved by 16.
    Dots expected{{16, 0}, {24, 0}, {26, 0}, {30, 0}, {31, 0}, {39, 0}};
    // Rows 2 to 5 are the black band: 25 bytes of FF make dots 0 to 199 at the reset margin.
    for (int y = 2; y < 6; ++y) {
        for (int x = 0; x < 200; ++x) expected.emplace_back(x, y);
    }
    EXPECT_EQ(BlackDots(picture), expected);
    EXPECT_EQ(device->Printed(), Text("\n\nx"));  // band data is not text
}

TEST(PrintingTest, RasterDotsPastThePaperEdgeAreLost) {
    // 50 bytes per row = 400 dots on a 384-dot printer, starting at dot 8.
    const auto device =
        Fed(kHX41, Concat({{0x1D, 0x4C, 0x08, 0x00}, {0x1B, 0x2A, 0x12, 0x32, 0x01, 0x00, 0xF2, 0xFF}}));
    const Bitmap picture = device->Engine().Picture();
    ASSERT_EQ(picture.height, 1);
    // Starting from dot 8, only 376 of the 400 dots fit on the 384-dot paper.
    EXPECT_EQ(picture.BlackCount(), 384 - 8);
}

// One download: the model whose format decodes it, the bytes, and the logo's expected size and
// black dots.
struct LogoCase {
    const char* name;
    int model;
    Bytes download;
    int width;
    int height;
    Dots black;
};

std::vector<LogoCase> LogoCases() {
    // The 300 rows are given low byte first, 0x2C then 0x01; every row is zero except the last.
    Bytes tall = {0x1D, 0x2A, 0x01, 0x00, 0x2C, 0x01};  // 1 byte x 300 rows
    tall.resize(tall.size() + 300, 0);
    // Bit 0 of the last row is dot 0 on a model with the least significant bit leftmost, and dot 7
    // on one with the most significant bit leftmost.
    tall.back() = 0x01;
    // A 24 by 16 column logo, two bytes per column: 0x80 in column 0's first byte is row 0 and
    // 0x40 in column 19's second byte is row 9, so each byte's top bit is its top row.
    Bytes columns(48, 0);
    columns[0] = 0x80;           // column 0, row 0
    columns[19 * 2 + 1] = 0x40;  // column 19, row 9
    // Worked bytes for the 2 by 2 row cases: 80 01 / 00 40 give dots 0, 15 and 9 when the most
    // significant bit is leftmost, and 7, 8 and 14 when the least is; all-zero downloads keep
    // their size and have no black dots.
    return {
        {"rows, msb leftmost",
         kHX41,
         {0x1D, 0x2A, 0x02, 0x02, 0x80, 0x01, 0x00, 0x40},
         16,
         2,
         {{0, 0}, {15, 0}, {9, 1}}},
        {"rows, lsb leftmost",
         kZL11,
         {0x1D, 0x2A, 0x02, 0x02, 0x80, 0x01, 0x00, 0x40},
         16,
         2,
         {{7, 0}, {8, 0}, {14, 1}}},
        {"rows, 16-bit height, lsb leftmost", kZL11, tall, 8, 300, {{0, 299}}},
        {"rows, 16-bit height, msb leftmost", kHX41, tall, 8, 300, {{7, 299}}},
        {"columns", kZL71, Concat({{0x1D, 0x2A, 0x03, 0x02}, columns}), 24, 16, {{0, 0}, {19, 9}}},
        {"row clear", kHX41, {0x1D, 0x2A, 0x01, 0x01, 0x00}, 8, 1, {}},
        {"column clear", kZL71, Concat({{0x1D, 0x2A, 0x01, 0x01}, Bytes(8, 0)}), 8, 8, {}},
    };
}

TEST(PrintingTest, LogoDownloadsDecodeInTheModelsFormat) {
    for (const LogoCase& c : LogoCases()) {
        SCOPED_TRACE(c.name);
        // Text after the download proves its length was taken exactly.
        const auto device = Fed(c.model, Concat({c.download, {0x1D, 0x2F, 0x00}, Text("x")}));
        const Bitmap& logo = device->Engine().StoredLogo();
        EXPECT_EQ(logo.width, c.width);
        EXPECT_EQ(logo.height, c.height);
        EXPECT_EQ(BlackDots(logo), c.black);
        // The one logo print must carry a logo equal to the one stored.
        const auto prints = ItemsOf<LogoPrint>(device->Engine().Items());
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_EQ(prints[0].logo, logo);
        EXPECT_EQ(device->Printed(), Text("x"));
    }
}

TEST(PrintingTest, LogoPrintKeepsTheLogoOfItsMomentAndTheMode) {
    // An 8-dot black logo is stored, printed in mode 3, then replaced by a blank one: the print
    // keeps its 8 dots while the stored logo has none.
    const auto device = Fed(kHX41, {0x1D, 0x2A, 0x01, 0x01, 0xFF, 0x1D, 0x2F, 0x03, 0x1D, 0x2A, 0x01, 0x01, 0x00});
    const auto prints = ItemsOf<LogoPrint>(device->Engine().Items());
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_EQ(prints[0].mode, 3);
    EXPECT_EQ(prints[0].logo.BlackCount(), 8);
    EXPECT_EQ(device->Engine().StoredLogo().BlackCount(), 0);
    EXPECT_EQ(device->Engine().LastLogoMode(), 3);
}

struct BarcodeCase {
    const char* name;
    Bytes command;
    BarcodeRecord expected;
};

std::vector<BarcodeCase> BarcodeCases() {
    using Kind = BarcodeRecord::Kind;
    // The values the settings stream in the barcode test sets: 1, 3, 2 and 0x7E.
    const BarcodeSettings set{1, 3, 2, 126};
    // Data that looks like commands must stay data.
    Bytes pdfData;
    // 150 ESC Z pairs, 300 bytes that must all land in the record as data.
    for (int i = 0; i < 150; ++i) pdfData.insert(pdfData.end(), {0x1B, 0x5A});
    // 1000 bytes of 0x1D, the count E8 03 in the command read low byte first.
    const Bytes qrData(1000, 0x1D);
    // Lengths come in three forms: a count byte before EAN-13 and Code 128, a terminating 0x00 in
    // the NUL-terminated case, and a two-byte count, low byte first, before the GS Q data.
    return {
        {"EAN-13",
         Concat({{0x1D, 0x6B, 0x43, 0x0D}, Text("4006381333931")}),
         {Kind::kLinear, 0x43, {}, Text("4006381333931"), set}},
        {"Code 128 with code set",
         Concat({{0x1D, 0x6B, 0x49, 0x07}, Text("{B12345")}),
         {Kind::kLinear, 0x49, {}, Text("{B12345"), set}},
        {"NUL-terminated",
         Concat({{0x1D, 0x6B, 0x04}, Text("CODE"), {0x00}}),
         {Kind::kLinear, 4, {}, Text("CODE"), set}},
        {"PDF417 through GS k",
         Concat({{0x1D, 0x6B, 0x4A, 0x00, 0x2C, 0x01, 0x2C}, pdfData}),
         {Kind::kLinear, 0x4A, {}, pdfData, set}},
        {"GS Q PDF417",
         Concat({{0x1D, 0x51, 0x02, 0x01, 0x00, 0x05, 0x0F, 0x03, 0x00}, Text("abc")}),
         {Kind::kPdf417, 2, {1, 0, 5, 15}, Text("abc"), set}},
        {"GS Q QR",
         Concat({{0x1D, 0x51, 0x06, 0x04, 0x02, 0xE8, 0x03}, qrData}),
         {Kind::kQrCode, 6, {4, 2}, qrData, set}},
    };
}

TEST(PrintingTest, BarcodesAreRecordedWithTheSettingsInForce) {
    const Bytes settings{0x1B, 0x61, 0x01, 0x1D, 0x77, 0x03, 0x1D, 0x48, 0x02, 0x1D, 0x68, 0x7E};
    for (const BarcodeCase& c : BarcodeCases()) {
        SCOPED_TRACE(c.name);
        const auto device = Fed(kHX41, Concat({settings, c.command, Text("z")}));
        const auto barcodes = ItemsOf<BarcodeRecord>(device->Engine().Items());
        ASSERT_EQ(barcodes.size(), 1u);
        EXPECT_EQ(barcodes[0], c.expected);
        // With "z" as the only printed text, and no identity request or unknown command noted,
        // each barcode's data was consumed whole, however command-like it looks.
        EXPECT_EQ(device->Printed(), Text("z"));
        EXPECT_EQ(device->IdentityRequests(), 0);
        EXPECT_TRUE(device->Engine().UnknownCommands().empty());
    }
}

TEST(PrintingTest, TextRunsCarryStyleAndPosition) {
    // The line spacing of 32 comes from the first command, and density 3 from the last one in the
    // prelude before "Hi".
    const Bytes stream = Concat({
        {0x1B, 0x33, 0x20},
        {0x1B, 0x21, 0x00, 0x1B, 0x49, 0x00, 0x1D, 0x42, 0x00, 0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x00, 0x1B, 0x59, 0x03},
        Text("Hi"),
        {0x1B, 0x24, 0xC0, 0x00, 0x1B, 0x24, 0x7F, 0x01, 0x0D, 0x0A},
        {0x1B, 0x21, 0x09},
        Text("A"),  // small font, bold
        {0x1B, 0x24, 0x40, 0x00, 0x1B, 0x49, 0x01},
        Text("B"),  // italic at dot 64
        {0x1B, 0x56, 0x01, 0x1D, 0x42, 0x01},
        Text("CD"),  // turned, reverse: 16-dot cells
        {0x0A},
    });
    const auto device = Fed(kHX41, stream);
    const auto runs = ItemsOf<TextRun>(device->Engine().Items());
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Hi");
    EXPECT_EQ(runs[0].style, TextStyle{});
    // The default style uses font 4, and the small-font print mode further down selects font 0.
    EXPECT_EQ(runs[0].style.Font(), 4);
    EXPECT_EQ(runs[0].line, 0);
    EXPECT_EQ(runs[0].x, 0);
    EXPECT_EQ(runs[0].lineSpacing, 32);

    EXPECT_EQ(runs[1].text, "A");
    EXPECT_EQ(runs[1].style.Font(), 0);
    EXPECT_TRUE(runs[1].style.Bold());
    EXPECT_EQ(runs[1].line, 1);

    EXPECT_EQ(runs[2].text, "B");
    EXPECT_EQ(runs[2].x, 64);
    EXPECT_TRUE(runs[2].style.italic);

    EXPECT_EQ(runs[3].text, "CD");
    // B, one character at dot 64, took 9 dots, so CD starts right after it.
    EXPECT_EQ(runs[3].x, 64 + 9);
    EXPECT_TRUE(runs[3].style.rotated && runs[3].style.reverse);
    EXPECT_EQ(runs[3].style.CellWidth(), 16);

    // Two line feeds, the CR LF and the closing LF, each at the 32-dot spacing; the two absolute
    // positions before the CR LF add none.
    EXPECT_EQ(ItemsOf<LineFeed>(device->Engine().Items()), (std::vector<LineFeed>{{32}, {32}}));
    EXPECT_EQ(device->Engine().Density(), 3);
}

TEST(PrintingTest, FeedsCutsAndCodePages) {
    // Feeds of FF and 5A (255 and 90 dots), ESC i giving a cut of 0 and the other cut carrying E0
    // (224), then ESC u 13 overridden by ESC t 9, and density 5.
    const auto device = Fed(kHX41, {0x1B, 0x4A, 0xFF, 0x1B, 0x4A, 0x5A, 0x1B, 0x69, 0x1D, 0x56, 0x42,
                                    0xE0, 0x1B, 0x75, 0x0D, 0x1B, 0x74, 0x09, 0x1B, 0x59, 0x05});
    const auto& items = device->Engine().Items();
    // Only feeds and cuts become items; the code page and density commands change state alone.
    EXPECT_EQ(items, (std::vector<PageItem>{PaperFeed{255}, PaperFeed{90}, PaperCut{0}, PaperCut{224}}));
    EXPECT_EQ(device->Engine().CodePage(), 9);
    EXPECT_EQ(device->Engine().CodePageCommand(), 't');
    EXPECT_EQ(device->Engine().Density(), 5);
}

TEST(PrintingTest, TextBeforeAnyCodePageCommandIsInTheStoredPositionOfTheModelsTable) {
    // Position 2 is a different code page in the two tables (860 for ESC u,
    // 850 for ESC t), so the table decides which characters print.
    const struct {
        const char* model;
        char command;
    } cases[] = {{"RQ-8", 'u'}, {"HX-41", 'u'}, {"ZL-72", 'u'}, {"MQ-21", 't'}, {"ZL-12", 't'}};
    for (const auto& c : cases) {
        Options options;
        // With stored position 2 and no code page command in the stream, each run takes position 2
        // with the command letter of its model's table.
        options.model = ModelIndexByName(c.model);
        options.framed = false;
        options.settings["Print:CodePage"] = "2";
        PrinterDevice device(options, kRawChannel);
        // A byte above 0x7F, whose character depends on the code page.
        device.Deliver(kRawChannel, Text("\x82\n"));
        const auto runs = ItemsOf<TextRun>(device.Engine().Items());
        ASSERT_EQ(runs.size(), 1u) << c.model;
        EXPECT_EQ(runs[0].codePage, 2) << c.model;
        EXPECT_EQ(runs[0].codePageCommand, c.command) << c.model;
    }
}

TEST(PrintingTest, UnknownSequencesAreNotedAndOnlyTheirTwoBytesSkipped) {
    // ESC p, ESC * with a mode the printer lacks, GS k with an unknown symbology.
    const auto device = Fed(kHX41, Concat({{0x1B, 0x70}, Text("A"), {0x1B, 0x2A, 0x21}, {0x1D, 0x6B, 0x60}}));
    EXPECT_EQ(device->Engine().UnknownCommands(), (std::vector<std::string>{"ESC 70", "ESC 2A", "GS 6B"}));
    // Each unknown prefix is skipped by two bytes, so its third byte, 0x21 after ESC * and 0x60
    // after GS k, prints as text.
    EXPECT_EQ(device->Printed(), Text("A!`"));
}

TEST(PrintingTest, AFloodOfUnknownSequencesKeepsACountAndTheLatestNotes) {
    // Half a million unknown sequences: every one is counted, only the
    // latest few are held.
    constexpr std::size_t kFlood = 500'000;
    Bytes flood;
    for (std::size_t i = 0; i < kFlood; ++i) {
        flood.push_back(0x1B);
        // Only the last sequence differs: back() being it shows the kept notes are the latest, and
        // front() being ESC 70 shows the oldest were dropped.
        flood.push_back(i + 1 == kFlood ? 0x71 : 0x70);
    }
    auto device = Fed(kHX41, flood);
    const auto notes = device->Engine().UnknownCommands();
    ASSERT_EQ(notes.size(), PrintEngine::kKeptUnknownCommands);
    EXPECT_EQ(notes.front(), "ESC 70");
    EXPECT_EQ(notes.back(), "ESC 71");
    EXPECT_EQ(device->Engine().UnknownCommandCount(), kFlood);
    // ClearLog resets the kept notes and the count together.
    device->ClearLog();
    EXPECT_TRUE(device->Engine().UnknownCommands().empty());
    EXPECT_EQ(device->Engine().UnknownCommandCount(), 0u);
}

// One model's self-test: the model and name lines it must print and the item that ends its page.
struct SelfTestCase {
    const char* name;
    int model;
    const char* modelLine;
    const char* nameLine;
    PageItem last;  // a knife cuts the page off, a tear-off model feeds it to the edge
};

class SelfTestPage : public ::testing::TestWithParam<SelfTestCase> {};

TEST_P(SelfTestPage, PrintsWhoThePrinterIsAndEndsThePage) {
    const auto& c = GetParam();
    // Bold and centred are in force before the self-test and after it.
    const auto device =
        Fed(c.model, Concat({{0x1B, 0x21, 0x08, 0x1B, 0x61, 0x01}, Text("A"), {0x1B, 0x2E}, Text("B")}));
    const auto& items = device->Engine().Items();
    std::vector<std::string> texts;
    for (const TextRun& run : ItemsOf<TextRun>(items)) texts.push_back(run.text);
    // At least "A", the five header lines, the line of printable characters and "B".
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(texts.front(), "A");
    EXPECT_EQ(
        std::vector<std::string>(texts.begin() + 1, texts.begin() + 6),
        (std::vector<std::string>{"SELF-TEST", c.modelLine, c.nameLine, "Firmware: 100", "Protocol: raw ESC/POS"}));
    EXPECT_EQ(texts.back(), "B");
    const auto runs = ItemsOf<TextRun>(items);
    EXPECT_EQ(runs.front().style.printMode, 0x08);
    EXPECT_EQ(runs.back().style.printMode, 0x08);
    EXPECT_EQ(runs.back().alignment, 1);
    // The self-test prints in plain mode, left aligned, and the host's bold, centred style is back
    // for "B".
    EXPECT_EQ(runs[1].style.printMode, 0);
    EXPECT_EQ(runs[1].alignment, 0);
    EXPECT_TRUE(std::ranges::any_of(texts, [](const std::string& text) { return text.starts_with(" !\"#$%&'()*+"); }));
    // The page ends right before the host's "B".
    const auto page = std::find(items.begin(), items.end(), c.last);
    ASSERT_NE(page, items.end());
    EXPECT_EQ(std::get<TextRun>(*(page + 1)).text, "B");
    // The self-test's cut is a page item, but Cuts does not count it.
    EXPECT_EQ(device->Engine().Cuts(), 0);  // the host cut nothing
    // The self-test's lines are items only; Printed holds just the host's text.
    EXPECT_EQ(device->Printed(), Text("AB"));
    const int width = Models()[static_cast<std::size_t>(c.model)].paperWidth;
    // Rendering the items before the page end at the model's paper width must give more than 5000
    // black dots, a page that really prints.
    EXPECT_GT(RenderPage(std::span(items.begin(), page), width).BlackCount(), 5000);
}

// Model 7 is the ZL-12, which has a knife; the ZL-11 feeds to the tear-off edge.
INSTANTIATE_TEST_SUITE_P(Models, SelfTestPage,
                         ::testing::Values(SelfTestCase{"Knife", 7, "Model: ZL-12", "Name: ZL-12", PaperCut{96}},
                                           SelfTestCase{"TearOff", kZL11, "Model: ZL-11", "Name: ZL11H",
                                                        PaperFeed{96}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PrintingTest, TruncatedCommandWaitsForTheRest) {
    auto device = DeviceFor(kHX41);
    // The QR command announces 3 bytes, 03 00, but only 'a' arrives, so nothing is recorded or
    // printed yet.
    device->Deliver(kRawChannel, Bytes{0x1D, 0x51, 0x06, 0x04, 0x02, 0x03, 0x00, 'a'});
    EXPECT_TRUE(device->Engine().Items().empty());
    EXPECT_TRUE(device->Printed().empty());
    device->Deliver(kRawChannel, Text("bcd"));
    const auto barcodes = ItemsOf<BarcodeRecord>(device->Engine().Items());
    ASSERT_EQ(barcodes.size(), 1u);
    // 'b' and 'c' complete the data, and 'd' is text after it.
    EXPECT_EQ(barcodes[0].data, Text("abc"));
    EXPECT_EQ(device->Printed(), Text("d"));
}

TEST(PrintingTest, FramesCutAnywhereGiveTheSamePage) {
    // Every command kind from above plus one unknown ESC p.
    const Bytes stream = Concat({
        {0x1B, 0x21, 0x08},
        Text("Total"),
        {0x1B, 0x24, 0x00, 0x01},
        Text("9.99\r\n"),
        {0x1D, 0x4C, 0x10, 0x00},
        kSmallBand,
        {0x0A},
        kBlackBand,
        {0x0A},
        {0x1D, 0x2A, 0x02, 0x02, 0x80, 0x01, 0x00, 0x40, 0x1D, 0x2F, 0x00},
        {0x1D, 0x6B, 0x49, 0x07},
        Text("{B12345"),
        {0x1D, 0x51, 0x06, 0x04, 0x02, 0x02, 0x00},
        Text("QR"),
        {0x1B, 0x70},
        {0x1B, 0x4A, 0x5A, 0x1B, 0x69},
    });
    const auto whole = Fed(kHX41, stream);
    // The twelve items of the whole stream are the reference each chunked run must match.
    ASSERT_EQ(whole->Engine().Items().size(), 12u);
    // Chunk sizes of 1 and several primes put frame boundaries inside commands and their length
    // fields at many different points.
    for (const std::size_t chunk : {1, 2, 3, 5, 7, 11}) {
        SCOPED_TRACE(::testing::Message() << "frames of " << chunk);
        Options options;
        options.model = kHX41;
        PrinterDevice device(options, 1);
        // A framed device on channel 1, fed through FramedTransport the way the line would feed
        // it.
        FramedTransport transport(device);
        for (std::size_t pos = 0; pos < stream.size(); pos += chunk) {
            const auto part = std::span(stream).subspan(pos, std::min(chunk, stream.size() - pos));
            // Each chunk goes in its own data frame; the last may be shorter.
            transport.Consume(Frame(1, 2, Bytes(part.begin(), part.end())));
        }
        EXPECT_EQ(device.Engine().Items(), whole->Engine().Items());
        EXPECT_EQ(device.Engine().StoredLogo(), whole->Engine().StoredLogo());
        EXPECT_EQ(device.Engine().UnknownCommands(), std::vector<std::string>{"ESC 70"});
        // The text plus the line feed after each band; the rest of the stream prints nothing.
        EXPECT_EQ(device.Printed(), Text("Total9.99\r\n\n\n"));
    }
}

// The same through a real pty and the public accessors.
TEST(PrintingTest, PrinterOnTheLineReportsWhatItPrinted) {
    Options options;
    options.model = 7;  // ZL-12: 576 dots, logo with the least significant bit leftmost
    VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start());
    testing::HostLine host(printer.DevicePath());
    ASSERT_TRUE(host.IsOpen());
    const Bytes first{0x1B, 0x74, 0x02, 0x1B, 0x4A, 0x20, 0x1D, 0x4C, 0x10};  // the margin cut in half
    // Starts with the margin's missing high byte 00, completing the 16-dot margin.
    const Bytes second = Concat({{0x00},
                                 kSmallBand,
                                 {0x0A, 0x1D, 0x2A, 0x01, 0x01, 0x01, 0x1D, 0x2F, 0x00},
                                 {0x1D, 0x6B, 0x41, 0x02},
                                 Text("12"),
                                 Text("ok\n")});
    ASSERT_TRUE(host.Write(Frame(1, 2, first)));
    // Each frame is answered with four bytes; only their count is checked.
    ASSERT_EQ(host.Read(4).size(), 4u);
    ASSERT_TRUE(host.Write(Frame(1, 2, second)));
    ASSERT_EQ(host.Read(4).size(), 4u);

    const Bitmap picture = printer.Inspect(&PrinterView::Picture);
    EXPECT_EQ(picture.width, 576);
    // The same small-band dots as the HX-41 picture: the band, unlike the logo, decodes the same
    // on this model, with the same 16-dot margin.
    EXPECT_EQ(BlackDots(picture), (Dots{{16, 0}, {24, 0}, {26, 0}, {30, 0}, {31, 0}, {39, 0}}));
    // The 1-byte logo 01 on a model with the least significant bit leftmost is dot 0.
    EXPECT_EQ(BlackDots(printer.Inspect(&PrinterView::StoredLogo)), (Dots{{0, 0}}));
    EXPECT_EQ(printer.Inspect(&PrinterView::LogoPrints), 1);
    EXPECT_EQ(printer.Inspect(&PrinterView::LastLogoMode), 0);
    // The one feed, 32 dots, comes from the first frame.
    EXPECT_EQ(printer.Inspect(&PrinterView::Feeds), std::vector<int>{32});
    EXPECT_EQ(printer.Inspect(&PrinterView::Cuts), 0);
    ASSERT_EQ(printer.Inspect(&PrinterView::Barcodes).size(), 1u);
    EXPECT_EQ(printer.Inspect(&PrinterView::Barcodes)[0].data, Text("12"));
    ASSERT_EQ(printer.Inspect(&PrinterView::TextRuns).size(), 1u);
    EXPECT_EQ(printer.Inspect(&PrinterView::TextRuns)[0].text, "ok");
    // The margin assembled across the two frames applies to the text.
    EXPECT_EQ(printer.Inspect(&PrinterView::TextRuns)[0].leftMargin, 16);
    // Code page 2 comes from the ESC t at the start of the first frame.
    EXPECT_EQ(printer.Inspect(&PrinterView::TextRuns)[0].codePage, 2);
    EXPECT_TRUE(printer.Inspect(&PrinterView::UnknownCommands).empty());

    // The cut ends the receipt, whose items are then let go; the counts stay.
    ASSERT_TRUE(host.Write(Frame(1, 2, {0x1B, 0x69})));
    ASSERT_EQ(host.Read(4).size(), 4u);
    EXPECT_EQ(printer.Inspect(&PrinterView::Cuts), 1);
    EXPECT_TRUE(printer.Inspect(&PrinterView::PageItems).empty());
    EXPECT_EQ(printer.Inspect(&PrinterView::LogoPrints), 1);

    // Clearing the log empties the page; what the printer holds stays.
    printer.ClearLog();
    EXPECT_TRUE(printer.Inspect(&PrinterView::PageItems).empty());
    EXPECT_EQ(printer.Inspect(&PrinterView::Picture).height, 0);
    EXPECT_EQ(printer.Inspect(&PrinterView::LogoPrints), 0);
    EXPECT_EQ(printer.Inspect(&PrinterView::LastLogoMode), -1);
    // The stored 8-dot-wide logo and the code page outlive ClearLog.
    EXPECT_EQ(printer.Inspect(&PrinterView::StoredLogo).width, 8);
    EXPECT_EQ(printer.Inspect(&PrinterView::CodePage), 2);
    EXPECT_EQ(printer.Inspect(&PrinterView::CodePageCommand), 't');
}

}  // namespace
}  // namespace morvane::virtualprinter
