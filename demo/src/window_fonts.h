#pragma once

namespace tarv {

// The windows are laid out for Tahoma. Where the system has no Tahoma of its
// own but Wine's free one is installed (Debian's fonts-wine), the program
// loads that; otherwise the system's substitute is used.
void LoadWindowFonts();

}  // namespace tarv
