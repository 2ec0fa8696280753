// Pictures from memory, from pixels and with options, through the exports
// over the pseudo-terminal: the same picture prints the same bytes whichever
// way it comes, fitting scales it to the paper, and arguments that mean
// nothing are refused before anything is sent.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_names.h"
#include "support/bmp_file.h"
#include "vp_fixture.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

const Bytes kSensorQuery{0x1B, 0x76};

// Grey levels of a picture, rows top to bottom.
struct Grey {
    int width = 0;
    int height = 0;
    Bytes levels;
    std::uint8_t At(int x, int y) const { return levels[static_cast<std::size_t>(y * width + x)]; }
};

// Shades and edges: every dither leaves its own mark on them.
Grey Shades(int width, int height) {
    Grey grey{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.levels.push_back(
                static_cast<std::uint8_t>(x < width / 3 ? (x * 7 + y * 3) % 256 : (y % 5 == 0 ? 0 : 200)));
    return grey;
}

// A 24-bit bottom-up Windows bitmap of the grey picture.
Bytes EncodeBmp(const Grey& g) {
    return morvane::test::EncodeGreyBmp(g.width, g.height, [&g](int x, int y) { return g.At(x, y); });
}

// The start of a PNG: signature and the first bytes of its header chunk.
const Bytes kTruncatedPng{0x89, 'P',  'N',  'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00,
                          0x00, 0x00, 0x0D, 'I', 'H',  'D',  'R',  0x00};

class PictureOptionsExports : public VirtualPrinterTest {
protected:
    vp::VirtualPrinter& Connect(const char* model = "ZL-72", bool framed = false) {
        auto& printer = StartPrinter(model, framed);
        EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
        SyncWithPrinter();
        printer.ClearLog();
        return printer;
    }
    // What the printer received since the log was last cleared, once all of
    // it has arrived; the log is cleared again.
    Bytes Sent(vp::VirtualPrinter& printer) {
        SyncWithPrinter();
        Bytes bytes = PrinterBytes();
        EXPECT_GE(bytes.size(), kSensorQuery.size());
        bytes.resize(bytes.size() - std::min(bytes.size(), kSensorQuery.size()));
        printer.ClearLog();
        return bytes;
    }

    TempDir dir;
};

TEST_F(PictureOptionsExports, EveryExportReportsAMissingPrinter) {
    const Bytes bmp = EncodeBmp(Shades(8, 8));
    const std::string file = dir.Write("p.bmp", bmp);
    const Bytes grey(64, 0);
    EXPECT_EQ(quil_PrintImageEx(file.c_str(), 0, 0), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_PrintImageBuffer(bmp.data(), static_cast<int32_t>(bmp.size()), 0, 0), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_PrintRaster(grey.data(), 8, 8, 8, MORVANE_RASTER_GREY8, 0, 0), MORVANE_ERR_TIMEOUT);
}

// Without options, the new exports print what quil_PrintImage prints, to
// the byte; with options, a picture from memory prints what the same file
// prints, and pixels what the same picture as a file prints.
TEST_F(PictureOptionsExports, TheSamePictureSendsTheSameBytesWhicheverWayItComes) {
    auto& printer = Connect();
    const Grey grey = Shades(700, 50);  // wider than the 576-dot paper
    const Bytes bmp = EncodeBmp(grey);
    const std::string file = dir.Write("shades.bmp", bmp);
    const auto length = static_cast<int32_t>(bmp.size());

    ASSERT_EQ(quil_PrintImage(file.c_str(), 1), MORVANE_OK);
    const Bytes reference = Sent(printer);
    ASSERT_GT(reference.size(), 100u);
    ASSERT_EQ(quil_PrintImageEx(file.c_str(), 1, 0), MORVANE_OK);
    EXPECT_EQ(Sent(printer), reference);
    ASSERT_EQ(quil_PrintImageBuffer(bmp.data(), length, 1, 0), MORVANE_OK);
    EXPECT_EQ(Sent(printer), reference);
    ASSERT_EQ(quil_PrintRaster(grey.levels.data(), grey.width, grey.height, grey.width, MORVANE_RASTER_GREY8, 1, 0),
              MORVANE_OK);
    EXPECT_EQ(Sent(printer), reference);

    const int32_t optionSets[] = {MORVANE_IMAGE_FIT, MORVANE_DITHER_ATKINSON,
                                  MORVANE_IMAGE_FIT | MORVANE_DITHER_ORDERED,
                                  MORVANE_DITHER_THRESHOLD | MORVANE_THRESHOLD_LEVEL(90)};
    std::vector<Bytes> seen{reference};
    for (const int32_t options : optionSets) {
        SCOPED_TRACE(options);
        ASSERT_EQ(quil_PrintImageEx(file.c_str(), 2, options), MORVANE_OK);
        const Bytes fromFile = Sent(printer);
        ASSERT_EQ(quil_PrintImageBuffer(bmp.data(), length, 2, options), MORVANE_OK);
        EXPECT_EQ(Sent(printer), fromFile);
        ASSERT_EQ(
            quil_PrintRaster(grey.levels.data(), grey.width, grey.height, grey.width, MORVANE_RASTER_GREY8, 2, options),
            MORVANE_OK);
        EXPECT_EQ(Sent(printer), fromFile);
        // Each option changes what is printed.
        for (const Bytes& earlier : seen) EXPECT_NE(fromFile, earlier);
        seen.push_back(fromFile);
    }
}

TEST_F(PictureOptionsExports, FitScalesAWidePictureToThePaper) {
    auto& printer = Connect();
    // 1152 x 48, the left half black: fitted, 576 x 24 with the edge at 288;
    // cropped, the paper would be all black.
    Grey halves{1152, 48, {}};
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 1152; ++x) halves.levels.push_back(x < 576 ? 0 : 255);
    const Bytes bmp = EncodeBmp(halves);
    ASSERT_EQ(quil_PrintImageBuffer(bmp.data(), static_cast<int32_t>(bmp.size()), 0, MORVANE_IMAGE_FIT), MORVANE_OK);
    SyncWithPrinter();
    const vp::Bitmap picture = printer.Inspect(&vp::PrinterView::Picture);
    ASSERT_EQ(picture.width, 576);
    ASSERT_EQ(picture.height, 24);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 576; ++x)
            if (picture.Black(x, y) != (x < 288)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(PictureOptionsExports, RgbaPixelsAreLaidOverWhite) {
    auto& printer = Connect();
    // 16 x 2 RGBA: black opaque, black transparent, black half covering
    // (127 over white: a dot at the default threshold) and white.
    Bytes rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            const std::uint8_t alpha = x < 4 ? 255 : x < 8 ? 0 : x < 12 ? 128 : 255;
            const std::uint8_t level = x < 12 ? 0 : 255;
            rgba.insert(rgba.end(), {level, level, level, alpha});
        }
    ASSERT_EQ(quil_PrintRaster(rgba.data(), 16, 2, 64, MORVANE_RASTER_RGBA32, 0, MORVANE_DITHER_THRESHOLD), MORVANE_OK);
    SyncWithPrinter();
    const vp::Bitmap picture = printer.Inspect(&vp::PrinterView::Picture);
    ASSERT_EQ(picture.height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(picture.Black(x, y), x < 4 || (x >= 8 && x < 12)) << x << "," << y;
}

struct BadCall {
    const char* name;
    int32_t (*call)(const Bytes& bmp, const std::string& file);
};

const Bytes kGrey(16 * 16 * 4, 0);

const BadCall kBadCalls[] = {
    {"BufferNull", [](const Bytes&, const std::string&) { return quil_PrintImageBuffer(nullptr, 10, 0, 0); }},
    {"BufferEmpty", [](const Bytes& b, const std::string&) { return quil_PrintImageBuffer(b.data(), 0, 0, 0); }},
    {"BufferNegativeLength",
     [](const Bytes& b, const std::string&) { return quil_PrintImageBuffer(b.data(), -5, 0, 0); }},
    {"BufferCutShort",  // the bitmap's header, without its pixels
     [](const Bytes& b, const std::string&) { return quil_PrintImageBuffer(b.data(), 60, 0, 0); }},
    {"BufferTruncatedPng",
     [](const Bytes&, const std::string&) {
         return quil_PrintImageBuffer(kTruncatedPng.data(), static_cast<int32_t>(kTruncatedPng.size()), 0, 0);
     }},
    {"BufferNotAPicture",
     [](const Bytes&, const std::string&) {
         const std::uint8_t text[] = {'h', 'e', 'l', 'l', 'o'};
         return quil_PrintImageBuffer(text, 5, 0, 0);
     }},
    {"BufferUnknownOptionBit",
     [](const Bytes& b, const std::string&) {
         return quil_PrintImageBuffer(b.data(), static_cast<int32_t>(b.size()), 0, 0x200);
     }},
    {"BufferUnknownDither",
     [](const Bytes& b, const std::string&) {
         return quil_PrintImageBuffer(b.data(), static_cast<int32_t>(b.size()), 0, 0x4);
     }},
    {"BufferTopBit",
     [](const Bytes& b, const std::string&) {
         return quil_PrintImageBuffer(b.data(), static_cast<int32_t>(b.size()), 0, INT32_MIN);
     }},
    {"FileUnknownOptionBit",
     [](const Bytes&, const std::string& f) { return quil_PrintImageEx(f.c_str(), 0, 0x1000000); }},
    {"FileUnknownDither", [](const Bytes&, const std::string& f) { return quil_PrintImageEx(f.c_str(), 0, 0xF); }},
    {"FileNullName", [](const Bytes&, const std::string&) { return quil_PrintImageEx(nullptr, 0, 0); }},
    {"FileMissing",
     [](const Bytes&, const std::string& f) { return quil_PrintImageEx((f + ".missing").c_str(), 0, 0); }},
    {"RasterNull",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(nullptr, 16, 16, 16, MORVANE_RASTER_GREY8, 0, 0);
     }},
    {"RasterNoWidth",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 0, 16, 16, MORVANE_RASTER_GREY8, 0, 0);
     }},
    {"RasterNegativeHeight",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 16, -1, 16, MORVANE_RASTER_GREY8, 0, 0);
     }},
    {"RasterStrideShorterThanARow",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 16, 16, 15, MORVANE_RASTER_GREY8, 0, 0);
     }},
    {"RasterStrideShorterThanAnRgbaRow",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 16, 16, 32, MORVANE_RASTER_RGBA32, 0, 0);
     }},
    {"RasterNegativeStride",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 16, 16, -16, MORVANE_RASTER_GREY8, 0, 0);
     }},
    {"RasterTooWide",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 65536, 1, 65536, MORVANE_RASTER_GREY8, 0, 0);
     }},
    {"RasterFormatZero",
     [](const Bytes&, const std::string&) { return quil_PrintRaster(kGrey.data(), 16, 16, 16, 0, 0, 0); }},
    {"RasterUnknownFormat",
     [](const Bytes&, const std::string&) { return quil_PrintRaster(kGrey.data(), 16, 16, 64, 3, 0, 0); }},
    {"RasterUnknownOptionBit",
     [](const Bytes&, const std::string&) {
         return quil_PrintRaster(kGrey.data(), 16, 16, 16, MORVANE_RASTER_GREY8, 0, 0x10);
     }},
};

class BadPictureCalls : public PictureOptionsExports, public ::testing::WithParamInterface<BadCall> {};

TEST_P(BadPictureCalls, AreRefusedWithNothingSent) {
    auto& printer = Connect();
    const Bytes bmp = EncodeBmp(Shades(40, 30));
    const std::string file = dir.Write("sound.bmp", bmp);
    EXPECT_EQ(GetParam().call(bmp, file), MORVANE_ERR_ARGUMENT);
    EXPECT_TRUE(Sent(printer).empty());
    // The same printer prints the sound picture afterwards.
    ASSERT_EQ(quil_PrintImageBuffer(bmp.data(), static_cast<int32_t>(bmp.size()), 0, 0), MORVANE_OK);
    EXPECT_FALSE(Sent(printer).empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, BadPictureCalls, ::testing::ValuesIn(kBadCalls), CaseName());

}  // namespace
}  // namespace morvane::test
