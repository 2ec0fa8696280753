/*
 * Tests the paper, code page, euro, text-metric and barcode exports of both families against a
 * virtual printer. Each test connects a model, calls an older Prn* export beside its newer quil_*
 * counterpart, and compares return codes and the exact bytes the printer logged. Received syncs,
 * drops the trailing sensor query and clears the log, so each check sees only the bytes since the
 * previous one. Disconnect closes the port and drops the printer, so one test can run Connect
 * again for another model.
 */
#include <cstring>
#include <functional>

#include "vp_fixture.h"

namespace morvane::test {
namespace {

const Bytes kSensorQuery{0x1B, 0x76};

class PaperAndBarcodeExports : public VirtualPrinterTest {
protected:
    // Framed by default, unlike the picture fixture. ASSERT works here because the function
    // returns void.
    void Connect(const char* model, bool framed = true) {
        StartPrinter(model, framed);
        ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK) << model;
        SyncWithPrinter();
        printer_->ClearLog();
    }
    // The port is closed before the printer object is dropped.
    void Disconnect() {
        quil_ClosePrinter();
        printer_.reset();
    }
    // What the printer received since the last look, without the query that
    // proved it had all arrived.
    Bytes Received() {
        SyncWithPrinter();
        Bytes bytes = PrinterBytes();
        // Clearing here keeps consecutive checks from seeing each other's bytes.
        printer_->ClearLog();
        // The query is stripped only when it really ends the log, so an empty log stays empty.
        if (bytes.size() >= 2 && Bytes(bytes.end() - 2, bytes.end()) == kSensorQuery) bytes.resize(bytes.size() - 2);
        return bytes;
    }
};

struct NoPrinterCase {
    const char* name;
    std::function<int32_t()> older;
    std::function<int32_t()> newer;
};

// Without Connect, every pair splits the same way: GENERAL from the older family, TIMEOUT from the
// newer.
TEST_F(PaperAndBarcodeExports, WithoutAPrinterOlderGivesMinusOneNewerMinusSix) {
    // Captured by reference in the barcode lambdas, so it must outlive the loop.
    const std::uint8_t data[] = {'1', '2'};
    const NoPrinterCase cases[] = {
        {"cut", [] { return PrnPaperCut(); }, [] { return quil_CutPaper(); }},
        {"feed", [] { return PrnPaperFeed(10); }, [] { return quil_FeedPaper(10); }},
        {"delimiter", [] { return PrnDelimiter('-', 4); }, [] { return quil_PrintDelimiter('-', 4); }},
        {"density", [] { return PrnDensity(100); }, [] { return quil_SetDensity(100); }},
        {"codepage", [] { return PrnCodepage(437); }, [] { return quil_SetCodepage(437); }},
        {"euro", [] { return PrnSetEuroCode(0x80); }, [] { return quil_SetEuroCode(0x80); }},
        {"char width", [] { return PrnGetCharWidth(4); }, [] { return quil_GetPrinterCharWidth(4); }},
        {"char height", [] { return PrnGetCharHeight(4); }, [] { return quil_GetPrinterCharHeight(4); }},
        {"text width", [] { return PrnGetTextWidth("abc", 4); }, [] { return quil_GetTextWidth("abc", 4); }},
        {"barcode settings", [] { return PrnBarcodeSettings(0, 3, 0, 126); },
         [] { return quil_SetBarcodePrintSettings(0, 3, 0, 126); }},
        {"barcode", [&] { return PrnBarcode(0, data, 2); }, [&] { return quil_PrintBarcode(0, data, 2); }},
        {"pdf417", [&] { return PrnBarcodePDF417(0, 0, 0, 0, data, 2); },
         [&] { return quil_PrintBarcodePDF417(0, 0, 0, 0, data, 2); }},
        {"qr", [&] { return PrnBarcodeQRCode(0, 0, data, 2); }, [&] { return quil_PrintBarcodeQRCode(0, 0, data, 2); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.older(), MORVANE_ERR_GENERAL) << c.name;
        EXPECT_EQ(c.newer(), MORVANE_ERR_TIMEOUT) << c.name;
    }
}

class PaperOnBothLines : public PaperAndBarcodeExports, public ::testing::WithParamInterface<bool> {};

TEST_P(PaperOnBothLines, PaperCommandsReachThePrinter) {
    Connect("HX-41", GetParam());

    // A 300-dot feed goes out as two feeds, 0xFF then 0x2D (255 + 45), and a zero feed is still
    // sent.
    EXPECT_EQ(PrnPaperFeed(300), MORVANE_OK);
    EXPECT_EQ(quil_FeedPaper(0), MORVANE_OK);
    EXPECT_EQ(Received(), (Bytes{0x1B, 0x4A, 0xFF, 0x1B, 0x4A, 0x2D, 0x1B, 0x4A, 0x00}));

    // Five calls checked as one stream, in call order, to prove that none of them is held back or
    // reordered.
    EXPECT_EQ(PrnDensity(150), MORVANE_OK);
    EXPECT_EQ(quil_SetDensity(70), MORVANE_OK);
    EXPECT_EQ(PrnCodepage(1252), MORVANE_OK);
    EXPECT_EQ(quil_SetCodepage(866), MORVANE_OK);
    EXPECT_EQ(PrnPaperCut(), MORVANE_OK);
    EXPECT_EQ(Received(),
              (Bytes{0x1B, 0x59, 0x05, 0x1B, 0x59, 0x00, 0x1B, 0x75, 0x0D, 0x1B, 0x75, 0x09, 0x1B, 0x4A, 0x5A}));

    EXPECT_EQ(quil_PrintDelimiter('-', 4), MORVANE_OK);
    // ESC ! 0, 32 dashes, a line feed.
    Bytes line(3 + 32 + 1, '-');
    line[0] = 0x1B;
    line[1] = 0x21;
    line[2] = 0x00;
    line.back() = 0x0A;
    EXPECT_EQ(Received(), line);
}

// Names each instance by its framing, Framed or Raw.
INSTANTIATE_TEST_SUITE_P(FramedAndRaw, PaperOnBothLines, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Framed" : "Raw"; });

// Each refusal sends nothing. A delimiter width of 8 fails for the older family where width 4
// works.
TEST_F(PaperAndBarcodeExports, PaperFailuresFoldForTheOlderFamily) {
    Connect("HX-41");
    EXPECT_EQ(PrnCodepage(1258), MORVANE_ERR_UNSUPPORTED_OLD);
    EXPECT_EQ(quil_SetCodepage(1258), MORVANE_ERR_NOT_SUPPORTED);
    EXPECT_EQ(PrnPaperFeed(-1), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_FeedPaper(-1), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(PrnDelimiter('-', 8), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_PrintDelimiter('-', -1), MORVANE_ERR_ARGUMENT);
    EXPECT_TRUE(Received().empty());
}

// 54 is three characters at 18 dots each. Width code 8 and a null text both give 0.
TEST_F(PaperAndBarcodeExports, MetricsAnswerWithoutTalkingToThePrinter) {
    Connect("ZL-31");
    EXPECT_EQ(PrnGetCharWidth(4), 12);
    EXPECT_EQ(quil_GetPrinterCharWidth(8), 0);
    EXPECT_EQ(PrnGetCharHeight(4), 24);
    EXPECT_EQ(quil_GetPrinterCharHeight(7), 48);
    EXPECT_EQ(PrnGetTextWidth("abc", 1), 54);
    EXPECT_EQ(quil_GetTextWidth(nullptr, 4), 0);
    EXPECT_TRUE(Received().empty());
}

struct EuroCase {
    const char* model;
    int32_t code;
    int32_t older;
    int32_t newer;
    Bytes sent;  // by both calls together
};

// Each case starts its own printer and closes it again, since the model differs from case to case.
TEST_F(PaperAndBarcodeExports, EuroCodeFolding) {
    const EuroCase cases[] = {
        {"HX-41", 0x80, MORVANE_OK, MORVANE_OK, {0x1B, 0x23, 0x80, 0x1B, 0x23, 0x80}},
        {"HX-41", 256, MORVANE_ERR_PORT, MORVANE_ERR_ARGUMENT, {}},
        {"ZL-11", -1, MORVANE_ERR_PORT, MORVANE_ERR_ARGUMENT, {}},
        {"RQ-8", 0x80, MORVANE_ERR_UNSUPPORTED_OLD, MORVANE_ERR_NOT_SUPPORTED, {}},
        {"ZL-13", 999, MORVANE_ERR_UNSUPPORTED_OLD, MORVANE_ERR_NOT_SUPPORTED, {}},
    };
    for (const auto& c : cases) {
        Connect(c.model);
        EXPECT_EQ(PrnSetEuroCode(c.code), c.older) << c.model << "/" << c.code;
        EXPECT_EQ(quil_SetEuroCode(c.code), c.newer) << c.model << "/" << c.code;
        EXPECT_EQ(Received(), c.sent) << c.model << "/" << c.code;
        Disconnect();
    }
}

TEST_F(PaperAndBarcodeExports, TheOtherFamilyAndACutterOfItsOwn) {
    Connect("ZL-72");
    EXPECT_EQ(quil_CutPaper(), MORVANE_OK);
    EXPECT_EQ(Received(), (Bytes{0x1D, 0x56, 0x42, 0xE0}));
    Disconnect();

    Connect("ZL-13");
    // Code page 866 goes out here as 0x07, where HX-41 sent 0x09 for it.
    EXPECT_EQ(PrnCodepage(866), MORVANE_OK);
    EXPECT_EQ(PrnPaperCut(), MORVANE_OK);
    EXPECT_EQ(Received(), (Bytes{0x1B, 0x74, 0x07, 0x1B, 0x69}));
}

TEST_F(PaperAndBarcodeExports, LinearBarcodes) {
    Connect("HX-41");
    const Bytes ean = Text("4006381333931");
    EXPECT_EQ(PrnBarcodeSettings(1, 3, 2, 126), MORVANE_OK);
    EXPECT_EQ(PrnBarcode(2, ean.data(), 13), MORVANE_OK);
    // The arguments 1, 3, 2 and 126 appear byte for byte in the prefix, and 0x0D is the 13-digit
    // length.
    EXPECT_EQ(Received(), Concat({{0x1B, 0x61, 0x01, 0x1D, 0x77, 0x03, 0x1D, 0x48, 0x02, 0x1D, 0x68, 0x7E},
                                  {0x1D, 0x6B, 0x43, 0x0D},
                                  ean}));

    const Bytes code128 = Text("12345");
    EXPECT_EQ(quil_SetBarcodePrintSettings(0, 2, 0, 80), MORVANE_OK);
    EXPECT_EQ(quil_PrintBarcode(8, code128.data(), 5), MORVANE_OK);
    // The length byte 7 counts the two-byte prefix 0x7B 0x42 plus the five digits.
    EXPECT_EQ(Received(), Concat({{0x1B, 0x61, 0x00, 0x1D, 0x77, 0x02, 0x1D, 0x48, 0x00, 0x1D, 0x68, 0x50},
                                  {0x1D, 0x6B, 0x49, 0x07, 0x7B, 0x42},
                                  code128}));

    // 256 bytes cannot be given in a one-byte length.
    const Bytes tooLong(256, '1');
    EXPECT_EQ(PrnBarcode(10, ean.data(), 13), MORVANE_ERR_PORT);
    EXPECT_EQ(quil_PrintBarcode(-1, ean.data(), 13), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(PrnBarcode(2, nullptr, 13), MORVANE_ERR_PORT);
    EXPECT_EQ(PrnBarcode(0, tooLong.data(), 256), MORVANE_ERR_PORT);
    EXPECT_TRUE(Received().empty());

    // A height of 256 would go out as 0: refused, and the settings in force stay.
    EXPECT_EQ(PrnBarcodeSettings(1, 3, 2, 256), MORVANE_ERR_PORT);
    EXPECT_EQ(quil_SetBarcodePrintSettings(1, 300, 2, 126), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(PrnBarcodeQRCode(0x103, 1, code128.data(), 5), MORVANE_ERR_PORT);
    EXPECT_EQ(quil_PrintBarcodeQRCode(3, 256, code128.data(), 5), MORVANE_ERR_ARGUMENT);
    EXPECT_TRUE(Received().empty());
    // Only the barcode call runs here, yet the settings prefix appears again: settings are stored
    // and sent with each barcode.
    EXPECT_EQ(quil_PrintBarcode(8, code128.data(), 5), MORVANE_OK);
    EXPECT_EQ(Received(), Concat({{0x1B, 0x61, 0x00, 0x1D, 0x77, 0x02, 0x1D, 0x48, 0x00, 0x1D, 0x68, 0x50},
                                  {0x1D, 0x6B, 0x49, 0x07, 0x7B, 0x42},
                                  code128}));
}

TEST_F(PaperAndBarcodeExports, TwoDimensionalSymbolsWhereTheModelHasThem) {
    Connect("HX-41");
    const Bytes text = Text("HELLO");
    EXPECT_EQ(PrnBarcodePDF417(0, 1, 5, 7, text.data(), 5), MORVANE_OK);
    EXPECT_EQ(quil_PrintBarcodeQRCode(3, 4, text.data(), 5), MORVANE_OK);
    // Each symbol's arguments are followed by the data length, 5 as 0x05 0x00, and then the text.
    EXPECT_EQ(Received(), Concat({{0x1D, 0x51, 0x02, 0x00, 0x01, 0x05, 0x07, 0x05, 0x00},
                                  text,
                                  {0x1D, 0x51, 0x06, 0x03, 0x04, 0x05, 0x00},
                                  text}));
    EXPECT_EQ(PrnBarcodePDF417(0, 0, 10, 0, text.data(), 5), MORVANE_ERR_PORT);
    EXPECT_EQ(quil_PrintBarcodePDF417(0, 0, 0, 16, text.data(), 5), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(PrnBarcodeQRCode(3, 4, nullptr, 5), MORVANE_ERR_PORT);
    EXPECT_TRUE(Received().empty());
    Disconnect();

    Connect("ZL-71");
    // ZL-71 has neither symbol: NOT_SUPPORTED from the newer family, GENERAL from the older, and
    // nothing is sent.
    EXPECT_EQ(quil_PrintBarcodeQRCode(3, 4, text.data(), 5), MORVANE_ERR_NOT_SUPPORTED);
    EXPECT_EQ(PrnBarcodeQRCode(3, 4, text.data(), 5), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_PrintBarcodePDF417(0, 1, 5, 7, text.data(), 5), MORVANE_ERR_NOT_SUPPORTED);
    EXPECT_EQ(PrnBarcodePDF417(0, 1, 5, 7, text.data(), 5), MORVANE_ERR_GENERAL);
    EXPECT_TRUE(Received().empty());
}

struct MissingSymbolDataCase {
    const char* name;
    std::function<int32_t()> older;
    std::function<int32_t()> newer;
};

// A zero length is refused even with a valid pointer. The log is checked after each case, so a
// stray byte is traced to its call.
TEST_F(PaperAndBarcodeExports, TwoDimensionalSymbolsWithoutDataAreRefusedAndNothingIsSent) {
    Connect("HX-41");
    const Bytes text = Text("HELLO");
    const MissingSymbolDataCase cases[] = {
        {"pdf417 null data, length 0", [] { return PrnBarcodePDF417(0, 0, 0, 0, nullptr, 0); },
         [] { return quil_PrintBarcodePDF417(0, 0, 0, 0, nullptr, 0); }},
        {"pdf417 length 0", [&] { return PrnBarcodePDF417(0, 0, 0, 0, text.data(), 0); },
         [&] { return quil_PrintBarcodePDF417(0, 0, 0, 0, text.data(), 0); }},
        {"qr null data, length 0", [] { return PrnBarcodeQRCode(1, 2, nullptr, 0); },
         [] { return quil_PrintBarcodeQRCode(1, 2, nullptr, 0); }},
        {"qr length 0", [&] { return PrnBarcodeQRCode(1, 2, text.data(), 0); },
         [&] { return quil_PrintBarcodeQRCode(1, 2, text.data(), 0); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.older(), MORVANE_ERR_PORT) << c.name;
        EXPECT_EQ(c.newer(), MORVANE_ERR_ARGUMENT) << c.name;
        EXPECT_TRUE(Received().empty()) << c.name;
    }
}

}  // namespace
}  // namespace morvane::test
