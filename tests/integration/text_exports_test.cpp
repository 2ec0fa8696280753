#include <string>
#include <string_view>

#include "vp_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

const Bytes kState{0x1B, 0x21, 0x00, 0x1B, 0x49, 0x00, 0x1D, 0x42, 0x00,
                   0x1B, 0x7B, 0x00, 0x1B, 0x56, 0x00, 0x1B, 0x59, 0x03};
const Bytes kSpacing{0x1B, 0x33, 0x20};  // font 4: 24 dots and 8 between lines
const Bytes kCrLf{0x0D, 0x0A};
const Bytes kSensorQuery{0x1B, 0x76};

enum class Family { kOld, kNew };

struct TextCase {
    const char* name;
    const char* model;
    bool framed;
    Family family;
};

class TextExports : public VirtualPrinterTest, public ::testing::WithParamInterface<TextCase> {
protected:
    int32_t Open() {
        return GetParam().family == Family::kOld ? PrnOpen(kPort, kSpeed, 0) : quil_OpenPrinter(kPort, kSpeed, 0);
    }
    int32_t PrintText(const char* text) {
        return GetParam().family == Family::kOld ? PrnText(text) : quil_PrintText(text);
    }
    int32_t PrintNumbered(const char* name, int number) {
        return GetParam().family == Family::kOld ? PrnTextf("%s-%03d", name, number)
                                                 : quil_PrintTextf("%s-%03d", name, number);
    }
};

TEST_P(TextExports, TaggedAndFormattedTextReachThePrinterLaidOut) {
    const auto& c = GetParam();
    auto& printer = StartPrinter(c.model, c.framed);
    ASSERT_EQ(Open(), MORVANE_OK);
    SyncWithPrinter();
    printer.ClearLog();
    const int width = quil_GetPaperWidth();

    // A null text sends nothing.
    EXPECT_EQ(PrintText(nullptr), c.family == Family::kOld ? MORVANE_ERR_PORT : MORVANE_ERR_ARGUMENT);
    ASSERT_EQ(PrintText("{=C}{+B}Hi{-B}\nok"), MORVANE_OK);
    ASSERT_EQ(PrintNumbered("No", 5), MORVANE_OK);
    SyncWithPrinter();

    const Bytes centred = At((width - 24) / 2);
    const Bytes rightEdge = At(width - 1);
    EXPECT_EQ(PrinterBytes(),
              Concat({// both lines centred, bold only around "Hi"
                      kSpacing,
                      centred,
                      kState,
                      {0x1B, 0x21, 0x08},
                      Text("Hi"),
                      {0x1B, 0x21, 0x00},
                      rightEdge,
                      kCrLf,
                      kSpacing,
                      centred,
                      Text("ok"),
                      rightEdge,
                      kCrLf,
                      // the next call starts again from the left
                      kSpacing,
                      kState,
                      Text("No-005"),
                      At(width / 2),
                      rightEdge,
                      kCrLf,
                      kSensorQuery}));
}

INSTANTIATE_TEST_SUITE_P(Families, TextExports,
                         ::testing::Values(TextCase{"OlderFramedHX41", "HX-41", true, Family::kOld},
                                           TextCase{"NewerRawZL31", "ZL-31", false, Family::kNew}),
                         CaseName());

TEST_F(VirtualPrinterTest, TextWithoutAPrinter) {
    EXPECT_EQ(PrnText("Hi"), -1);
    EXPECT_EQ(PrnTextf("%d", 1), -1);
    EXPECT_EQ(quil_PrintText("Hi"), -6);
    EXPECT_EQ(quil_PrintTextf("%d", 1), -6);
}

// After PrnClose the object stays but every write fails at the closed port:
// the text must not be reported as printed.
TEST_F(VirtualPrinterTest, TextOnAClosedPortReportsTheFailedWrite) {
    StartPrinter("HX-41", false);
    ASSERT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_OK);
    ASSERT_EQ(PrnClose(), 0);
    EXPECT_EQ(PrnText("Hi"), -1);
    EXPECT_EQ(PrnTextf("%d", 1), -1);
    EXPECT_LT(quil_PrintText("Hi"), 0);
    EXPECT_LT(quil_PrintTextf("%d", 1), 0);
}

}  // namespace
}  // namespace morvane::test

namespace morvane::test {
namespace {

// A framed text job of many lines reaches the printer in full data frames,
// and a query right after it is answered with its own reply.
TEST_F(VirtualPrinterTest, ALongFramedTextGoesOutInFullFramesAndAQueryAfterItGetsItsOwnReply) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.sensor = 0x5A;
    auto& printer = StartPrinter(options);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    printer.ClearLog();

    std::string text = "{+W}";
    for (int line = 1; line <= 400; ++line)
        text += "{=C}a centred line of words, number " + std::to_string(line) + "\n";
    ASSERT_EQ(quil_PrintText(text.c_str()), MORVANE_OK);
    EXPECT_EQ(quil_GetPrinterSensors(), 0x5A);

    std::vector<std::size_t> dataFrames;
    for (const Bytes& frame : printer.Inspect(&vp::PrinterView::Frames))
        if (frame.size() >= 4 && frame[0] == 1 && frame[1] == 2) dataFrames.push_back(frame.size() - 4);
    const Bytes received = printer.Inspect(&vp::PrinterView::Received, 1);
    ASSERT_GE(dataFrames.size(), 3u);
    // The text in full frames, its last one partly filled, then the query.
    for (std::size_t i = 0; i + 2 < dataFrames.size(); ++i) EXPECT_EQ(dataFrames[i], 2048u) << i;
    EXPECT_EQ(dataFrames.back(), 2u);
    EXPECT_EQ(dataFrames.size(), (received.size() - 2 + 2047) / 2048 + 1);
    EXPECT_EQ(Bytes(received.end() - 2, received.end()), (Bytes{0x1B, 0x76}));
}

}  // namespace
}  // namespace morvane::test

namespace morvane::test {
namespace {

// A settings query right after a long text: the text has gone out before
// the query, and the answers are the printer's configuration, not a reply
// meant for something else.
TEST_F(VirtualPrinterTest, ASettingsQueryAfterPrintingGetsItsOwnReply) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.firmware = "170";
    options.settings["WiFi:NetworkSSID"] = "Shop floor";
    StartPrinter(options);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);

    std::string text;
    for (int line = 1; line <= 300; ++line) text += "{=R}item " + std::to_string(line) + "  4.50\n";
    ASSERT_EQ(quil_PrintText(text.c_str()), MORVANE_OK);
    char value[64] = {};
    ASSERT_EQ(quil_GetPrinterSetting("WiFi:NetworkSSID", value, sizeof value), MORVANE_OK);
    EXPECT_STREQ(value, "Shop floor");
}

}  // namespace
}  // namespace morvane::test
