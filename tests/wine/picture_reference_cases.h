#pragma once

// The pictures compared between the Linux decoders and the Windows Imaging
// Component: morvane-picture-reference writes each file and the dots the
// Linux loader makes of it; wic_picture_test loads the same file under Wine.

#include <string_view>

namespace morvane::wine {

struct PictureCase {
    const char* name;  // file <name>.<extension>, dots in <name>.dots
    const char* extension;
    // Dots per thousand that may differ: 0 for the lossless formats; JPEG
    // decoders may round their colour conversion differently.
    int toleratedPerMille;
    int maxWidth;
    int maxHeight;
    bool loads;  // false: a broken file that must fail to load
};

inline constexpr PictureCase kPictureCases[] = {
    {"PngRgb", "png", 0, 384, 9999999, true},
    {"PngGrey", "png", 0, 384, 9999999, true},
    {"PngAlpha", "png", 0, 384, 9999999, true},
    {"PngPaletteTransparency", "png", 0, 384, 9999999, true},
    {"PngInterlaced", "png", 0, 384, 9999999, true},
    {"PngCroppedToThePaper", "png", 0, 384, 40, true},
    {"GifPalette", "gif", 0, 384, 9999999, true},
    {"GifTransparent", "gif", 0, 384, 9999999, true},
    {"GifInterlaced", "gif", 0, 384, 9999999, true},
    {"Bmp24BottomUp", "bmp", 0, 384, 9999999, true},
    {"Bmp24TopDown", "bmp", 0, 384, 9999999, true},
    {"Bmp8Palette", "bmp", 0, 384, 9999999, true},
    {"Bmp4Palette", "bmp", 0, 384, 9999999, true},
    {"Bmp1Palette", "bmp", 0, 384, 9999999, true},
    {"BmpCroppedToThePaper", "bmp", 0, 384, 9999999, true},
    {"JpegPhoto", "jpg", 20, 384, 9999999, true},
    {"JpegGrey", "jpg", 20, 384, 9999999, true},
    {"BrokenTruncatedPng", "png", 0, 384, 9999999, false},
    {"BrokenNotAPicture", "png", 0, 384, 9999999, false},
    {"BrokenEmptyFile", "bmp", 0, 384, 9999999, false},
    {"BrokenTruncatedGifHeader", "gif", 0, 384, 9999999, false},
};

}  // namespace morvane::wine
