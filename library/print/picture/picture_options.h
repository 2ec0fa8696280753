#pragma once

// How a picture becomes dots: whether a picture wider than the paper is
// scaled down to it or cropped, and how grey levels become black and white.

namespace morvane::picture {

enum class Dither {
    kFloydSteinberg,  // error diffusion to four neighbours, all of the error
    kAtkinson,        // error diffusion to six neighbours, 6/8 of the error
    kOrdered,         // Bayer 8 x 8 threshold matrix
    kThreshold,       // one fixed level
};

struct PictureOptions {
    bool fit = false;  // scale down to the width limit (area averaging) instead of cropping
    Dither dither = Dither::kFloydSteinberg;
    int level = 128;  // kThreshold: a grey below it is a dot (1-255)
};

}  // namespace morvane::picture
