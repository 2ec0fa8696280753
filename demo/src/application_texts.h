#pragma once

// Texts the program shows in more than one place.
namespace tarv {

// The main window's title and the application's name on the taskbar.
inline constexpr const char* kApplicationTitle = "tarv® - Morvane POS Printer Demo";
// The application identifier and build kind the About and update windows get.
inline constexpr const char* kApplicationId = "QRDM";
inline constexpr const char* kApplicationType = "x32";

}  // namespace tarv
