// Files that must not load: missing, truncated, corrupted, empty or
// claiming absurd sizes. Each fails cleanly both from memory and from a file
// (the suite also runs under AddressSanitizer, which catches leaks and
// overruns on these paths).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>

#include <png.h>
#include <zlib.h>

#include "picture_files.h"
#include "print/picture/default_picture_decoder.h"
#include "print/picture/monochrome.h"
#include "support/test_names.h"

namespace morvane::picture {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using testing::BmpOptions;
using testing::Bytes;

Bytes Truncated(Bytes bytes, std::size_t keep) {
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

// Offset of the first JPEG marker FF <code>.
std::size_t FindJpegMarker(const Bytes& jpeg, std::uint8_t code) {
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
    }
    throw std::runtime_error("marker not found");
}

Bytes NoisyJpeg() {
    const auto noise = testing::MakeNoise(64, 64, 256);
    Bytes samples;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto c = noise.Colour(x, y);
            samples.insert(samples.end(), c.begin(), c.end());
        }
    }
    return testing::EncodeJpeg(64, 64, samples, {3, false, 95});
}

Bytes JpegWithSize(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = NoisyJpeg();
    const std::size_t sof = FindJpegMarker(jpeg, 0xC0);
    jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<std::uint8_t>(height);
    jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

Bytes WhiteJpeg() { return testing::EncodeJpeg(64, 64, Bytes(64 * 64 * 3, 255), {3, false, 95}); }

// The entropy-coded data cut after a few bytes, the end marker kept: the
// decoder meets the marker where it expects image data.
Bytes JpegDataEndsBeforeEndMarker(Bytes jpeg) {
    const std::size_t sos = FindJpegMarker(jpeg, 0xDA);
    const std::size_t data = sos + 2 + (static_cast<std::size_t>(jpeg[sos + 2]) << 8 | jpeg[sos + 3]);
    jpeg.resize(data + 2);
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

Bytes WithJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    const std::size_t sof = FindJpegMarker(jpeg, 0xC0);
    jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<std::uint8_t>(height);
    jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

Bytes JpegBadHuffmanTable() {
    // Code counts that add up to more than 256 codes.
    Bytes jpeg = NoisyJpeg();
    const std::size_t dht = FindJpegMarker(jpeg, 0xC4);
    std::fill_n(jpeg.begin() + static_cast<std::ptrdiff_t>(dht + 5), 16, 0xFF);
    return jpeg;
}

Bytes NoisyPng() { return testing::EncodePng(testing::MakeNoise(64, 64, 256), {}); }

Bytes PngWithSize(std::uint32_t width, std::uint32_t height) {
    // IHDR data starts at 16; its CRC (over type and data) at 29.
    Bytes png = NoisyPng();
    for (int i = 0; i < 4; ++i) {
        png[static_cast<std::size_t>(16 + i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[static_cast<std::size_t>(20 + i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const auto crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i) png[static_cast<std::size_t>(29 + i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

Bytes PngCorruptedData() {
    Bytes png = NoisyPng();
    png[png.size() / 2] ^= 0x55;  // inside IDAT: its CRC no longer matches
    return png;
}

Bytes NoisyGif() { return testing::EncodeGif(testing::MakeNoise(64, 64, 256)); }

Bytes GifWithSize(std::uint16_t width, std::uint16_t height) {
    // Screen size at 6; the first frame's descriptor follows the global
    // colour table (768 bytes), its size at 5 bytes in.
    Bytes gif = NoisyGif();
    const std::size_t frame = 13 + 768;
    for (std::size_t at : {std::size_t{6}, frame + 5}) {
        gif[at] = static_cast<std::uint8_t>(width);
        gif[at + 1] = static_cast<std::uint8_t>(width >> 8);
        gif[at + 2] = static_cast<std::uint8_t>(height);
        gif[at + 3] = static_cast<std::uint8_t>(height >> 8);
    }
    return gif;
}

Bytes GifBadCodeSize() {
    Bytes gif = NoisyGif();
    gif[13 + 768 + 10] = 13;  // LZW minimum code size byte after the descriptor
    return gif;
}

Bytes NoisyBmp(int bpp = 8, std::uint32_t compression = 0) {
    BmpOptions options;
    options.bitsPerPixel = bpp;
    options.compression = compression;
    return testing::EncodeBmp(testing::MakeNoise(64, 64, 256), options);
}

Bytes BmpWithSize(std::int32_t width, std::int32_t height) {
    BmpOptions options;
    options.bitsPerPixel = 24;
    return testing::MakeBmp(width, height, options, {}, Bytes(64, 0));
}

// Overwrites a little-endian 16-bit field of an 8-bit bitmap's headers.
Bytes BmpPatched(std::size_t offset, std::uint16_t value) {
    Bytes bmp = NoisyBmp();
    bmp[offset] = static_cast<std::uint8_t>(value);
    bmp[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return bmp;
}

struct BrokenCase {
    std::string name;
    Bytes file;
};
std::vector<BrokenCase> BrokenCases() {
    const Bytes jpeg = NoisyJpeg();
    const Bytes png = NoisyPng();
    const Bytes gif = NoisyGif();
    const Bytes bmp = NoisyBmp();
    const Bytes rle = NoisyBmp(8, 1);
    return {
        {"Empty", {}},
        {"UnknownFormat", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"JpegOnlyMagic", Truncated(jpeg, 3)},
        {"JpegTruncatedHeader", Truncated(jpeg, 120)},
        {"JpegTruncatedData", Truncated(jpeg, jpeg.size() * 6 / 10)},
        {"JpegDataEndsBeforeEndMarker", JpegDataEndsBeforeEndMarker(WhiteJpeg())},
        {"JpegHugeClaimWithoutData", WithJpegSize(JpegDataEndsBeforeEndMarker(WhiteJpeg()), 16384, 16384)},
        {"JpegBadHuffmanTable", JpegBadHuffmanTable()},
        {"JpegZeroHeight", JpegWithSize(64, 0)},
        {"JpegAbsurdSize", JpegWithSize(40000, 40000)},
        {"PngOnlyMagic", Truncated(png, 8)},
        {"PngTruncatedHeader", Truncated(png, 20)},
        {"PngTruncatedData", Truncated(png, png.size() * 6 / 10)},
        {"PngCorruptedData", PngCorruptedData()},
        {"PngZeroWidth", PngWithSize(0, 64)},
        {"PngTooWide", PngWithSize(70000, 1)},
        {"PngAbsurdArea", PngWithSize(60000, 60000)},
        {"GifOnlyMagic", Truncated(gif, 6)},
        {"GifTruncatedPalette", Truncated(gif, 200)},
        {"GifTruncatedData", Truncated(gif, gif.size() * 6 / 10)},
        {"GifBadCodeSize", GifBadCodeSize()},
        {"GifZeroSize", GifWithSize(0, 0)},
        {"GifAbsurdArea", GifWithSize(65535, 65535)},
        {"BmpOnlyMagic", Truncated(bmp, 2)},
        {"BmpTruncatedHeader", Truncated(bmp, 30)},
        {"BmpTruncatedPalette", Truncated(bmp, 14 + 40 + 100)},
        {"BmpTruncatedData", Truncated(bmp, bmp.size() - 1)},
        {"BmpRleWithoutEnd", Truncated(rle, rle.size() - 2)},
        {"BmpBadHeaderSize", BmpPatched(14, 41)},
        {"BmpBadDepth", BmpPatched(28, 7)},
        {"BmpTwoPlanes", BmpPatched(26, 2)},
        {"BmpRleWrongDepth", BmpPatched(30, 2)},  // RLE4 on an 8-bit picture
        {"BmpPixelsInsideHeader", BmpPatched(10, 20)},
        {"BmpZeroWidth", BmpWithSize(0, 4)},
        {"BmpZeroHeight", BmpWithSize(4, 0)},
        {"BmpNegativeWidth", BmpWithSize(-5, 4)},
        {"BmpMostNegativeHeight", BmpWithSize(4, INT32_MIN)},
        {"BmpTooWide", BmpWithSize(70000, 1)},
        {"BmpAbsurdArea", BmpWithSize(60000, 60000)},
    };
}

class BrokenInput : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenInput, FailsFromMemory) {
    DefaultPictureDecoder decoder;
    RgbPictureSink sink;
    EXPECT_FALSE(decoder.DecodeMemory(GetParam().file, 65535, 65535, sink));
}

TEST_P(BrokenInput, LoadFailsFromFile) {
    testing::TempDir dir;
    const auto path = dir.Write("broken.img", GetParam().file);
    int width = 384;
    int height = 9999999;
    EXPECT_EQ(LoadMonochromeImage(testing::ToU16(path).c_str(), &width, &height), nullptr);
    EXPECT_EQ(width, 384);  // limits untouched on failure
    EXPECT_EQ(height, 9999999);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenInput, ::testing::ValuesIn(BrokenCases()), CaseName());

// The sound files these cases were cut from do load, so the failures above
// are down to the damage.
TEST(BrokenInput, UndamagedOriginalsLoad) {
    DefaultPictureDecoder decoder;
    for (const Bytes& file : {NoisyJpeg(), WhiteJpeg(), NoisyPng(), NoisyGif(), NoisyBmp(), NoisyBmp(8, 1),
                              JpegWithSize(64, 64), PngWithSize(64, 64), GifWithSize(64, 64)}) {
        RgbPictureSink sink;
        EXPECT_TRUE(decoder.DecodeMemory(file, 65535, 65535, sink));
    }
}

TEST(BrokenInput, MissingFileAndNullNameFail) {
    testing::TempDir dir;
    int width = 384;
    int height = 100;
    EXPECT_EQ(LoadMonochromeImage(testing::ToU16(dir.Path() / "absent.png").c_str(), &width, &height), nullptr);
    EXPECT_EQ(LoadMonochromeImage(testing::ToU16(dir.Path()).c_str(), &width, &height), nullptr);
    EXPECT_EQ(LoadMonochromeImage(nullptr, &width, &height), nullptr);
    EXPECT_EQ(width, 384);
    EXPECT_EQ(height, 100);
}

TEST(BrokenInput, FifoFailsAtOnceAsAFileThatCannotBeLoaded) {
    testing::TempDir dir;
    const auto fifo = dir.Path() / "picture.jpg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&] {
        int width = 384;
        int height = 9999999;
        return LoadMonochromeImage(testing::ToU16(fifo).c_str(), &width, &height) == nullptr;
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Blocked waiting for a writer: give it one that closes at once so
        // that the load can end and the test report the fault.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
        load.wait();
        FAIL() << "loading a FIFO blocked";
    }
    EXPECT_TRUE(load.get());
}

TEST(BrokenInput, SizeLimitsAreConfigurable) {
    // A 64 x 64 picture is refused once the decoder allows fewer pixels.
    DefaultPictureDecoder strict({.maxSide = 65535, .maxPixels = 64 * 63, .maxJpegScans = 1000});
    for (const Bytes& file : {NoisyJpeg(), WhiteJpeg(), NoisyPng(), NoisyGif(), NoisyBmp()}) {
        RgbPictureSink sink;
        EXPECT_FALSE(strict.DecodeMemory(file, 100, 100, sink));
    }
}

}  // namespace
}  // namespace morvane::picture
