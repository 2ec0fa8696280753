#pragma once

// The command bytes of the settings readers and writers, named once. The
// printing commands keep theirs in core/printer_commands.h; the settings
// commands live here so that the pure settings code needs nothing from the
// printer classes to build its bytes. The identity query is the printer
// object's own and stays there.

#include <cstdint>

namespace morvane::settings::command {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kGs = 0x1D;

// -- queries, whole commands
inline constexpr std::uint8_t kPrinterFlagsQuery[] = {kEsc, 0x73, 0x30};  // ESC s 0: print configuration
inline constexpr std::uint8_t kUsbQuery[] = {kEsc, 0x73, 0x33};           // ESC s 3
inline constexpr std::uint8_t kLanQuery[] = {kEsc, 0x73, 0x34};           // ESC s 4
inline constexpr std::uint8_t kBluetoothQuery[] = {kEsc, 0x73, 0x35};     // ESC s 5
inline constexpr std::uint8_t kWifiQuery[] = {kEsc, 0x73, 0x36};          // ESC s 6
inline constexpr std::uint8_t kSerialNumberQuery[] = {kEsc, 0x4E};        // ESC N
inline constexpr std::uint8_t kBatteryQuery[] = {kEsc, 0x60};             // ESC `
inline constexpr std::uint8_t kClockQuery[] = {kGs, 0x43};                // GS C

// -- whole commands
inline constexpr std::uint8_t kReset[] = {kEsc, 0x40};               // ESC @, the printer's reset
inline constexpr std::uint8_t kStoreCaret[] = {kEsc, 0x5E};          // ESC ^: store the settings
inline constexpr std::uint8_t kStoreGreater[] = {kEsc, 0x3E, 0x00};  // ESC > 0: store the settings
inline constexpr std::uint8_t kEscUnderscore[] = {kEsc, 0x5F};       // ESC _

// -- code bytes after ESC
inline constexpr std::uint8_t kLineSpacing = 0x33;        // ESC 3 n
inline constexpr std::uint8_t kCountry = 0x52;            // ESC R n
inline constexpr std::uint8_t kPortSpeed = 0x53;          // ESC S code
inline constexpr std::uint8_t kPrintSpeed = 0x58;         // ESC X code
inline constexpr std::uint8_t kTimeout = 0x78;            // ESC x n NUL
inline constexpr std::uint8_t kInterfaceSettings = 0x79;  // ESC y, interface name, tagged items, NUL

// -- code bytes after GS
inline constexpr std::uint8_t kParameter = 0x29;  // GS ): option string, parameter query and write
inline constexpr std::uint8_t kSetClock = 0x63;   // GS c text NUL

// -- parameters p of GS ) p n, by model
inline constexpr std::uint8_t kSoundParameter = 0;      // MQ-22: the sounds as bits, read and written as text
inline constexpr std::uint8_t kPortSpeedParameter = 1;  // ZL-31: 1 to 3, one bit each of the line-speed code
inline constexpr std::uint8_t kCrAsLfParameter = 2;     // RQ-8
inline constexpr std::uint8_t kFontParameter = 3;       // RQ-8
inline constexpr std::uint8_t kXonXoffParameter = 4;    // ZL-31, as the four after it
inline constexpr std::uint8_t kExtendedCommandsParameter = 5;
inline constexpr std::uint8_t kDisableEscTParameter = 6;
inline constexpr std::uint8_t kDisableCutterParameter = 7;
inline constexpr std::uint8_t kSmallRollParameter = 8;

}  // namespace morvane::settings::command
