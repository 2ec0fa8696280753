// morvane-picture-reference DIR: writes the pictures of
// picture_reference_cases.h into DIR, each with the dots the Linux loader
// makes of it (<name>.dots: "width height\n" then one byte a dot, 0 black,
// 255 white; "fails\n" for a file that must not load).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "picture_files.h"
#include "picture_reference_cases.h"
#include "print/picture/monochrome.h"

namespace {

using morvane::picture::testing::BmpOptions;
using morvane::picture::testing::Bytes;
using morvane::picture::testing::GifOptions;
using morvane::picture::testing::IndexedPicture;
using morvane::picture::testing::PngOptions;
namespace pt = morvane::picture::testing;

// PNG colour type numbers: 6 is RGBA, 3 is palette, 0 is greyscale; Png(2) below is plain RGB.
constexpr int kPngRgba = 6;
constexpr int kPngPalette = 3;
constexpr int kPngGrey = 0;

// Soft shapes in every grey level, in colour with a steady tint. Decoders
// differ in how they widen subsampled colour (smooth or block-wise), and
// error diffusion turns any such difference into many moved dots, so the
// colour picture keeps its chroma even and its detail in the brightness.
Bytes PhotoSamples(int width, int height, int components) {
    // Rings around the centre (sin of distance over 7), shaded across by cos(x / 23). The value
    // stays within 140 ± 100, and the ±12 tint for colour keeps every channel between 28 and 252.
    // At the centre, d = 0 gives RGB 152, 140, 128.
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - width / 2.0, y - height / 2.0);
            const double wave = 140.0 + 100.0 * std::sin(d / 7.0) * std::cos(x / 23.0);
            for (int c = 0; c < components; ++c)
                samples.push_back(static_cast<std::uint8_t>(wave + (components == 3 ? (1 - c) * 12.0 : 0.0)));
        }
    return samples;
}

// Builders that set only the fields the cases vary; the other fields keep their defaults.
PngOptions Png(int colorType, bool interlaced = false) {
    PngOptions options;
    options.colorType = colorType;
    options.interlaced = interlaced;
    return options;
}
BmpOptions Bmp(int bitsPerPixel, bool topDown = false) {
    BmpOptions options;
    options.bitsPerPixel = bitsPerPixel;
    options.topDown = topDown;
    return options;
}
GifOptions Gif(int transparentIndex, bool interlaced = false) {
    GifOptions options;
    options.transparentIndex = transparentIndex;
    options.interlaced = interlaced;
    return options;
}
pt::JpegOptions Jpeg(int components, int quality) {
    pt::JpegOptions options;
    options.components = components;
    options.quality = quality;
    return options;
}

// Colour channels ramp in x, y and x + y and wrap past 255 through the uint8 cast (x = 60 gives
// 300, stored as 44). The alpha formula cycles through all 256 coverages.
Bytes AlphaPng(int width, int height) {
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            row.push_back(static_cast<std::uint8_t>(x * 5));
            row.push_back(static_cast<std::uint8_t>(y * 7));
            row.push_back(static_cast<std::uint8_t>((x + y) * 3));
            row.push_back(static_cast<std::uint8_t>((x * 11 + y * 13) % 256));  // every coverage
        }
        rows.push_back(row);
    }
    return pt::EncodePngRows(width, height, Png(kPngRgba), rows);
}

// Builds the file bytes for a case by its name; a name not listed gives an empty file.
Bytes PictureBytes(std::string_view name) {
    const IndexedPicture colours = pt::MakePattern(97, 61, 16, 3);
    const IndexedPicture wide = pt::MakePattern(500, 45, 16, 2);
    if (name == "PngRgb") return pt::EncodePng(colours, Png(2));
    if (name == "PngGrey") return pt::EncodePng(pt::MakeGreyPattern(90, 50), Png(kPngGrey));
    if (name == "PngAlpha") return AlphaPng(80, 60);
    if (name == "PngPaletteTransparency") {
        PngOptions options = Png(kPngPalette);
        // Sixteen palette alphas from 0 to 255 in steps of 17, from fully transparent to opaque.
        for (int i = 0; i < 16; ++i) options.paletteAlpha.push_back(static_cast<std::uint8_t>(i * 17));
        return pt::EncodePng(colours, options);
    }
    if (name == "PngInterlaced") return pt::EncodePng(colours, Png(2, true));
    if (name == "PngCroppedToThePaper") return pt::EncodePng(wide, Png(2));
    if (name == "GifPalette") return pt::EncodeGif(colours);
    if (name == "GifTransparent") return pt::EncodeGif(colours, Gif(5));
    if (name == "GifInterlaced") return pt::EncodeGif(colours, Gif(-1, true));
    if (name == "Bmp24BottomUp") return pt::EncodeBmp(colours, Bmp(24));
    if (name == "Bmp24TopDown") return pt::EncodeBmp(colours, Bmp(24, true));
    if (name == "Bmp8Palette") return pt::EncodeBmp(colours, Bmp(8));
    if (name == "Bmp4Palette") return pt::EncodeBmp(colours, Bmp(4));
    if (name == "Bmp1Palette") return pt::EncodeBmp(pt::MakePattern(61, 33, 2, 1), Bmp(1));
    if (name == "BmpCroppedToThePaper") return pt::EncodeBmp(wide, Bmp(24));
    if (name == "JpegPhoto") return pt::EncodeJpeg(200, 120, PhotoSamples(200, 120, 3), Jpeg(3, 90));
    if (name == "JpegGrey") return pt::EncodeJpeg(150, 90, PhotoSamples(150, 90, 1), Jpeg(1, 100));
    if (name == "BrokenTruncatedPng") {
        Bytes bytes = pt::EncodePng(pt::MakeNoise(120, 80, 16), Png(2));
        // Half the file: the header survives, but the image data is cut off.
        bytes.resize(bytes.size() / 2);
        return bytes;
    }
    if (name == "BrokenNotAPicture") return {'h', 'e', 'l', 'l', 'o', '\n'};
    if (name == "BrokenEmptyFile") return {};
    if (name == "BrokenTruncatedGifHeader") return {'G', 'I', 'F', '8', '9', 'a', 10, 0};
    return {};
}

}  // namespace

// Needs exactly one argument, the output directory; a wrong count exits with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: morvane-picture-reference DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const auto& c : morvane::wine::kPictureCases) {
        const std::filesystem::path file = dir / (std::string(c.name) + "." + c.extension);
        const Bytes bytes = PictureBytes(c.name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is loaded back below.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Width and height go in as the case's limits and come back as the size of the loaded
        // dots.
        int width = c.maxWidth;
        int height = c.maxHeight;
        const auto dots = morvane::picture::LoadMonochromeImage(file.u16string().c_str(), &width, &height);
        std::ofstream out(dir / (std::string(c.name) + ".dots"), std::ios::binary);
        // A failed load is recorded in either case; the warning appears only when the case expects
        // the file to load, and the run still exits 0.
        if (!dots) {
            out << "fails\n";
            if (c.loads) std::cerr << c.name << ": the Linux decoders do not load it\n";
            continue;
        }
        out << width << ' ' << height << '\n';
        // One byte per dot, width × height in all; width is widened first so the product is
        // computed in streamsize.
        out.write(reinterpret_cast<const char*>(dots.get()), static_cast<std::streamsize>(width) * height);
    }
    return 0;
}
