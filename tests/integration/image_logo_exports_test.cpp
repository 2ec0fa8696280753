/*
 * Tests picture printing and stored-logo exports end to end against a virtual printer, driving
 * both the older Prn* exports and the newer quil_* exports, including the 16-bit-name variants.
 * Each test writes a BMP of a pure black-and-white pattern into a temporary directory and connects
 * a named model. It then calls an export and checks either the exact bytes the printer logged or
 * the bitmap the printer rebuilt, compared dot by dot with the pattern through Mismatches. Sent
 * relies on SyncWithPrinter leaving kSensorQuery as the last logged bytes, so it must follow the
 * calls whose output it measures.
 */
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/temp_dir.h"
#include "support/bmp_file.h"
#include "vp_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

namespace fs = std::filesystem;

// Bytes the sync query leaves at the end of the printer log; Sent cuts exactly this many bytes
// off.
const Bytes kSensorQuery{0x1B, 0x76};

// A black-and-white picture: error diffusion leaves pure black and white
// pixels as they are, so the loaded picture is exactly this pattern.
struct Pattern {
    int width;
    int height;
    std::function<bool(int, int)> black;
};

// Asymmetric, with long runs and lone dots, black in the top-left corner.
bool Mixed(int x, int y) { return (x == 0 && y == 0) || (y % 7 == 0 && x < 60) || (x * 5 + y * 3) % 13 < 3; }
// Sparse dots where x + 2y is a multiple of 9, for example (0,0), (9,0) and (1,4).
bool Diagonal(int x, int y) { return (x + 2 * y) % 9 == 0; }

// A 24-bit bottom-up Windows bitmap of the pattern.
Bytes EncodeBmp(const Pattern& p) {
    // Black maps to level 0 and white to 255, the two levels a dither keeps unchanged.
    return morvane::test::EncodeGreyBmp(p.width, p.height, [&p](int x, int y) { return p.black(x, y) ? 0 : 255; });
}

// Each byte becomes one code unit unchanged, so the wide name matches the narrow one only for
// ASCII paths.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }
// The pointer borrows the string's buffer, so `name` must outlive the export call that reads it.
const std::uint16_t* Units(const std::u16string& name) { return reinterpret_cast<const std::uint16_t*>(name.c_str()); }

// Dots of `bitmap` that differ from the pattern placed at (left, 0); the
// rest of the bitmap must be white.
int Mismatches(const vp::Bitmap& bitmap, const Pattern& p, int left) {
    // Every dot of the bitmap is visited, so black dots left of `left`, right of the pattern or
    // below its last row each count as one mismatch.
    int wrong = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = 0; x < bitmap.width; ++x) {
            const int px = x - left;
            const bool expected = px >= 0 && px < p.width && y < p.height && p.black(px, y);
            if (bitmap.Black(x, y) != expected) ++wrong;
        }
    return wrong;
}

class ImageLogoExports : public VirtualPrinterTest {
protected:
    // The log is cleared after the open and sync, so Sent reports only what the test's own calls
    // produced.
    vp::VirtualPrinter& Connect(const char* model, bool framed = false) {
        auto& printer = StartPrinter(model, framed);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function and this
        // one returns a reference.
        EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
        SyncWithPrinter();
        printer.ClearLog();
        return printer;
    }
    // What the printer received since the log was cleared, once everything
    // sent has arrived (the sync query itself stripped).
    Bytes Sent() {
        // The sync must come first: only once its answer is back is everything sent earlier sure
        // to be in the log.
        SyncWithPrinter();
        Bytes bytes = PrinterBytes();
        EXPECT_GE(bytes.size(), kSensorQuery.size());
        bytes.resize(bytes.size() - kSensorQuery.size());
        return bytes;
    }

    // Holds the pictures each test writes; their paths are what the exports receive.
    TempDir dir;
};

// No Connect here, so nothing is open: the older family answers GENERAL, the newer TIMEOUT. A null
// logo name fails the same way.
TEST_F(ImageLogoExports, EveryExportReportsAMissingPrinter) {
    const std::string file = dir.Write("p.bmp", EncodeBmp({8, 8, Diagonal}));
    const std::u16string wide = Utf16(file);
    EXPECT_EQ(PrnImage(file.c_str(), 0), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_PrintImage(file.c_str(), 0), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_PrintImage16(Units(wide), 0), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(PrnSetLogo(file.c_str()), MORVANE_ERR_GENERAL);
    EXPECT_EQ(PrnSetLogo(nullptr), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_SetLogo(file.c_str()), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_SetLogo16(Units(wide)), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(PrnLogo(), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_PrintLogo(), MORVANE_ERR_TIMEOUT);
}

// Three names that cannot load: an absent file, a file of text bytes, and a 309-character path.
// The older family reports PORT where the newer reports ARGUMENT.
TEST_F(ImageLogoExports, PicturesThatDoNotLoadSendNothing) {
    Connect("HX-41");
    const std::string missing = dir.PathOf("missing.png");
    const std::string notAPicture = dir.Write("text.png", {'h', 'e', 'l', 'l', 'o'});
    const std::string tooLong = "/tmp/" + std::string(300, 'a') + ".png";
    for (const std::string& name : {missing, notAPicture, tooLong}) {
        // Trimmed to 60 characters so the long name stays readable in a failure report.
        SCOPED_TRACE(name.substr(0, 60));
        const std::u16string wide = Utf16(name);
        EXPECT_EQ(PrnImage(name.c_str(), 1), MORVANE_ERR_PORT);
        EXPECT_EQ(quil_PrintImage(name.c_str(), 1), MORVANE_ERR_ARGUMENT);
        EXPECT_EQ(quil_PrintImage16(Units(wide), 1), MORVANE_ERR_ARGUMENT);
        EXPECT_EQ(PrnSetLogo(name.c_str()), MORVANE_ERR_PORT);
        EXPECT_EQ(quil_SetLogo(name.c_str()), MORVANE_ERR_ARGUMENT);
        EXPECT_EQ(quil_SetLogo16(Units(wide)), MORVANE_ERR_ARGUMENT);
    }
    EXPECT_EQ(PrnImage(nullptr, 0), MORVANE_ERR_PORT);
    EXPECT_EQ(quil_PrintImage(nullptr, 0), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_PrintImage16(nullptr, 0), MORVANE_ERR_ARGUMENT);
    // One check covers every call above: none of them put a byte on the line.
    EXPECT_TRUE(Sent().empty());
}

struct ImageCase {
    const char* name;
    const char* model;
    bool framed;
    int family;  // 0 PrnImage, 1 quil_PrintImage, 2 quil_PrintImage16
    int width;
    int height;
    // In the cases, 0 pairs with margin 0 and 2 with margin 472; 1 gives the centred margins.
    int alignment;
    int left;  // expected margin in dots
};

class PrintedPictures : public ImageLogoExports, public ::testing::WithParamInterface<ImageCase> {};

// Checks the framing bytes, then the picture the printer rebuilt: full paper width, one row per
// picture row, and every dot equal to the pattern.
TEST_P(PrintedPictures, EveryDotMatchesTheLoadedPicture) {
    const auto& c = GetParam();
    auto& printer = Connect(c.model, c.framed);
    const Pattern pattern{c.width, c.height, Mixed};
    const std::string file = dir.Write("picture.bmp", EncodeBmp(pattern));
    const std::u16string wide = Utf16(file);
    switch (c.family) {
        case 0:
            ASSERT_EQ(PrnImage(file.c_str(), c.alignment), MORVANE_OK);
            break;
        case 1:
            ASSERT_EQ(quil_PrintImage(file.c_str(), c.alignment), MORVANE_OK);
            break;
        default:
            ASSERT_EQ(quil_PrintImage16(Units(wide), c.alignment), MORVANE_OK);
            break;
    }
    const Bytes sent = Sent();
    const Bytes end{0x1D, 0x4C, 0x00, 0x00};
    // At least seven bytes, so the three-byte opening and four-byte closing checks cannot overlap.
    ASSERT_GE(sent.size(), 7u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 3), (Bytes{0x1B, 0x33, 0x01}));
    EXPECT_EQ(Bytes(sent.end() - 4, sent.end()), end);

    const vp::Bitmap picture = printer.Inspect(&vp::PrinterView::Picture);
    EXPECT_EQ(picture.width, quil_GetPaperWidth());
    EXPECT_EQ(picture.height, c.height);
    // For the 500-column case only columns 0 to 383 exist in the bitmap, so the cropped pattern
    // columns are never compared.
    EXPECT_EQ(Mismatches(picture, pattern, c.left), 0);
}

// 472 is 576 - 104: the 100 columns rounded up to 13 whole bytes, placed against the right edge of
// the 576-dot paper.
INSTANTIATE_TEST_SUITE_P(Families, PrintedPictures,
                         ::testing::Values(ImageCase{"OlderCentredRawHX41", "HX-41", false, 0, 100, 50, 1, 140},
                                           ImageCase{"NewerRightFramedZL72", "ZL-72", true, 1, 100, 30, 2, 472},
                                           ImageCase{"Utf16LeftRawZL31", "ZL-31", false, 2, 61, 48, 0, 0},
                                           // Wider than the paper: cropped to its left 384 columns.
                                           ImageCase{"CroppedToThePaper", "MQ-21", false, 1, 500, 25, 1, 0}),
                         CaseName());

struct LogoCase {
    const char* name;
    const char* model;
    int width;
    int height;
    int storedHeight;  // after cropping to the model's logo height
};

class StoredLogos : public ImageLogoExports, public ::testing::WithParamInterface<LogoCase> {};

// Loads a logo through quil_SetLogo, checks the stored bitmap, then prints it once through each
// family.
TEST_P(StoredLogos, TheDownloadedLogoIsTheLoadedPicture) {
    const auto& c = GetParam();
    auto& printer = Connect(c.model);
    const Pattern pattern{c.width, c.height, Mixed};
    const std::string file = dir.Write("logo.bmp", EncodeBmp(pattern));
    ASSERT_EQ(quil_SetLogo(file.c_str()), MORVANE_OK);
    SyncWithPrinter();
    const vp::Bitmap logo = printer.Inspect(&vp::PrinterView::StoredLogo);
    // Width is rounded up to whole bytes: 37 becomes 40 and 16 stays 16.
    EXPECT_EQ(logo.width, (c.width + 7) / 8 * 8);
    // Height may be padded by up to 7 rows: 20 allows 20 to 27, and 247 allows 247 to 254.
    // Mismatches then requires any padding rows to be white.
    EXPECT_GE(logo.height, c.storedHeight);
    EXPECT_LT(logo.height, c.storedHeight + 8);
    EXPECT_EQ(Mismatches(logo, {c.width, c.storedHeight, Mixed}, 0), 0);

    ASSERT_EQ(PrnLogo(), MORVANE_OK);
    ASSERT_EQ(quil_PrintLogo(), MORVANE_OK);
    SyncWithPrinter();
    // One print from each family, so the counter reads 2.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::LogoPrints), 2);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::LastLogoMode), 0);
}

// The same 300-row picture is cropped to 247 on HX-41 and kept whole on ZL-11.
INSTANTIATE_TEST_SUITE_P(Formats, StoredLogos,
                         ::testing::Values(LogoCase{"MsbLeftHX41", "HX-41", 37, 20, 20},
                                           LogoCase{"LsbLeftZL11", "ZL-11", 37, 20, 20},
                                           LogoCase{"ColumnsZL71", "ZL-71", 37, 20, 20},
                                           LogoCase{"CroppedTo247RowsHX41", "HX-41", 16, 300, 247},
                                           LogoCase{"TallLogoZL11", "ZL-11", 16, 300, 300}),
                         CaseName());

// 384 columns are 48 bytes a row: 48 × 247 = 11856 exceeds 11850, while 48 × 246 = 11808 fits.
TEST_F(ImageLogoExports, OnlyTheNewerFamilyChecksTheLogoMemory) {
    auto& printer = Connect("RQ-8");  // 11856 bytes of logo memory
    const std::u16string full = Utf16(dir.Write("full.bmp", EncodeBmp({384, 247, Diagonal})));
    const std::u16string fits = Utf16(dir.Write("fits.bmp", EncodeBmp({384, 246, Diagonal})));
    // Narrowing each unit back to a char gives the same path, since the temporary path is ASCII.
    const std::string fullNarrow(full.begin(), full.end());

    EXPECT_EQ(quil_SetLogo16(Units(full)), MORVANE_ERR_ARGUMENT);  // 48 x 247 > 11856 - 6
    EXPECT_EQ(quil_SetLogo(fullNarrow.c_str()), MORVANE_ERR_ARGUMENT);
    EXPECT_TRUE(Sent().empty());

    // Sent does not clear the log, so the sync query it triggered is dropped here before the next
    // call.
    printer.ClearLog();
    ASSERT_EQ(quil_SetLogo16(Units(fits)), MORVANE_OK);
    SyncWithPrinter();
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::StoredLogo).height, 246);

    // The older family sends the 247-row logo without the memory check, and the printer stores all
    // of it.
    ASSERT_EQ(PrnSetLogo(fullNarrow.c_str()), MORVANE_OK);
    SyncWithPrinter();
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::StoredLogo).height, 247);
    EXPECT_EQ(Mismatches(printer.Inspect(&vp::PrinterView::StoredLogo), {384, 247, Diagonal}, 0), 0);
}

struct ClearCase {
    const char* name;
    const char* model;
    // The exact bytes one clearing call sends to this model.
    Bytes blank;
};

class ClearedLogos : public ImageLogoExports, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(ClearedLogos, ANullNameSendsTheBlankLogoInEveryExport) {
    const auto& c = GetParam();
    auto& printer = Connect(c.model);
    EXPECT_EQ(PrnSetLogo(nullptr), MORVANE_OK);
    EXPECT_EQ(quil_SetLogo(nullptr), MORVANE_OK);
    EXPECT_EQ(quil_SetLogo16(nullptr), MORVANE_OK);
    EXPECT_EQ(quil_PrintLogo(), MORVANE_OK);
    // Three identical blanks, one from each family, then the print-logo export's own three bytes.
    EXPECT_EQ(Sent(), Concat({c.blank, c.blank, c.blank, {0x1D, 0x2F, 0x00}}));
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::StoredLogo).BlackCount(), 0);
}

// Both row-format models expect the same blank. The column-format model's blank ends in eight zero
// bytes instead of one.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClearedLogos,
    ::testing::Values(ClearCase{"RowsHX43", "HX-43", {0x1D, 0x2A, 0x01, 0x01, 0x00}},
                      ClearCase{"RowsMQ22", "MQ-22", {0x1D, 0x2A, 0x01, 0x01, 0x00}},
                      ClearCase{"ColumnsZL71", "ZL-71", {0x1D, 0x2A, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0}}),
    CaseName());

}  // namespace
}  // namespace morvane::test
