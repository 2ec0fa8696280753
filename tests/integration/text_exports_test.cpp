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
