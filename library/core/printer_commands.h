#pragma once

// The printer's command bytes, named once. A command is an introducer (ESC
// or GS) and a code byte, then its parameters; commands without parameters
// are whole byte sequences here.

#include <cstdint>

namespace morvane::printer::command {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kGs = 0x1D;

// -- whole commands
inline constexpr std::uint8_t kReset[] = {kEsc, 0x40};                // ESC @
inline constexpr std::uint8_t kLeftMarginZero[] = {kGs, 0x4C, 0, 0};  // GS L 0 0
inline constexpr std::uint8_t kIdentityQuery[] = {kEsc, 0x5A};        // ESC Z
inline constexpr std::uint8_t kSensorQuery[] = {kEsc, 0x76};          // ESC v
inline constexpr std::uint8_t kSelfTest[] = {kEsc, 0x2E};             // ESC .
inline constexpr std::uint8_t kCutWithKnife[] = {kEsc, 0x69};         // ESC i

// -- code bytes after ESC
inline constexpr std::uint8_t kPrintMode = 0x21;         // ESC ! n: font, bold, underline
inline constexpr std::uint8_t kEuroCode = 0x23;          // ESC # n: position of the euro sign
inline constexpr std::uint8_t kAbsolutePosition = 0x24;  // ESC $ nL nH
inline constexpr std::uint8_t kBitImage = 0x2A;          // ESC * m nL nH ...
inline constexpr std::uint8_t kLineSpacing = 0x33;       // ESC 3 n
inline constexpr std::uint8_t kItalic = 0x49;            // ESC I n
inline constexpr std::uint8_t kFeed = 0x4A;              // ESC J n: feed n dots
inline constexpr std::uint8_t kTurn90 = 0x56;            // ESC V n
inline constexpr std::uint8_t kModeSelect = 0x58;        // ESC X n
inline constexpr std::uint8_t kDensity = 0x59;           // ESC Y n
inline constexpr std::uint8_t kAlign = 0x61;             // ESC a n
inline constexpr std::uint8_t kSelectCodepageZL = 0x74;  // ESC t n
inline constexpr std::uint8_t kSelectCodepageHX = 0x75;  // ESC u n
inline constexpr std::uint8_t kUpsideDown = 0x7B;        // ESC { n

// -- code bytes after GS
inline constexpr std::uint8_t kDefineLogo = 0x2A;           // GS * ...
inline constexpr std::uint8_t kPrintLogo = 0x2F;            // GS / m
inline constexpr std::uint8_t kReverse = 0x42;              // GS B n
inline constexpr std::uint8_t kBarcodeTextPosition = 0x48;  // GS H n
inline constexpr std::uint8_t kLeftMargin = 0x4C;           // GS L nL nH
inline constexpr std::uint8_t kTwoDimensionalCode = 0x51;   // GS Q ...
inline constexpr std::uint8_t kCut = 0x56;                  // GS V m n
inline constexpr std::uint8_t kBarcodeHeight = 0x68;        // GS h n
inline constexpr std::uint8_t kBarcode = 0x6B;              // GS k m ...
inline constexpr std::uint8_t kBarcodeModuleWidth = 0x77;   // GS w n

// GS V mode: feed by n dots, then cut.
inline constexpr std::uint8_t kCutAfterFeed = 0x42;

}  // namespace morvane::printer::command
