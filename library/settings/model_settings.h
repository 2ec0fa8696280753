#pragma once

// How each model loads and commits its settings, as data: the steps of its
// load and commit sequences and the variants of the readers and writers it
// uses. Hung off the model's row of the model table; one runner
// (settings_runner.h) does the talking.

#include <array>
#include <span>
#include <string_view>

#include "settings/settings_table.h"

namespace morvane::settings {

enum class LoadStep {
    kReadWifi,
    kReadLan,
    kReadUsb,
    kReadBluetooth,
    kReadPrinterFlags,
    kReadIdentityFlags,
    kReadClock,
    kReadSerialNumber,
    kReadCapabilities,
    kReadBattery,
    kReadIdentity,
    kReadSoundParameter,
    kWithdrawPortSpeed,
};

enum class CommitStep {
    kResetPrinter,
    kWriteWifi,
    kWriteLan,
    kWriteUsb,
    kWriteBluetooth,
    kWriteTimeout,
    kWriteGeneral,
    kWriteClock,
    kWritePortSpeed,
    kWriteDensity,
    kWriteCountry,
    kWriteCodePage,
    kWriteEuroPosition,
    kWriteLineSpace,
    kWritePrintSpeed,
    kWriteCrAsLf,
    kWriteFont,
    kWriteXonXoff,
    kWriteExtendedCommands,
    kWriteDisableEscT,
    kWriteDisableCutter,
    kWriteSmallRoll,
    kWriteSoundParameter,
    kStore,
};

// What the battery query's two reply bytes mean on the model.
enum class BatteryReading { kNone, kTemperatureOnly, kSigned, kUnsigned };

struct BatteryTable {
    BatteryReading reading;
    // Lowest reading, in tenths of a volt, for a charge of 10 %, 20 %, ... 100 %.
    std::array<int, 10> thresholds;
};

// Print speeds by the code the printer reports and accepts.
struct SpeedTable {
    std::array<int, 4> speeds;
    std::string_view availableText;
};

// Where the print-configuration reply (ESC s 0) keeps its values.
enum class PrinterFlagsLayout { kNone, kPlain, kOptionsField1, kDiscoverableByte13, kOptionsField0 };

// Option characters and flags by position: the setting each position
// carries, or kUnused (a reader skips it, the option-flag string sends
// "."). "Bluetooth:Discoverable" is carried inverted wherever it appears.
inline constexpr int kUnused = -1;
using OptionLayout = std::span<const int>;

struct Default {
    SettingId id;
    std::string_view value;
};

struct IdentityDefaults {
    std::span<const Default> values;
    // Written whether or not the entry is available.
    std::string_view availablePrintSpeeds;
};

enum class StoreCommand { kEscCaret, kEscGreater };
enum class PortSpeedCommand { kEscS, kThreeParameters };

struct ModelSettings {
    std::span<const LoadStep> load;
    std::span<const CommitStep> commit;
    const BatteryTable* battery;  // nullptr: no battery query
    const SpeedTable* speeds;     // nullptr: no print speeds
    PrinterFlagsLayout printerFlags;
    OptionLayout printerFlagOptions;  // option characters of ESC s 0; empty: none
    OptionLayout identityFlags;       // configuration flags of ESC Z; empty: not read
    OptionLayout optionString;        // the option-flag string; empty: not sent
    bool optionStringAlwaysSent;      // sent even when nothing it carries changed
    IdentityDefaults defaults;
    StoreCommand store;
    PortSpeedCommand portSpeed;
};

// Each model's settings behaviour.
extern const ModelSettings kSettingsMQ21;
extern const ModelSettings kSettingsMQ22;
extern const ModelSettings kSettingsMQ23;
extern const ModelSettings kSettingsRQ8;
extern const ModelSettings kSettingsHX41;
extern const ModelSettings kSettingsHX43;
extern const ModelSettings kSettingsZL11;
extern const ModelSettings kSettingsZL12;
extern const ModelSettings kSettingsZL13;
extern const ModelSettings kSettingsZL31;
extern const ModelSettings kSettingsZL71;
extern const ModelSettings kSettingsZL72;
extern const ModelSettings kSettingsHX44;

// The settings behaviour of a model by its index (MorvaneModel); null for
// an index out of range.
const ModelSettings* SettingsOfModel(int model);

// Firmware versions from which the printer answers a query.
inline constexpr int kPrinterFlagsFirmware = 141;
inline constexpr int kWifiFirmware = 167;
inline constexpr int kLanFirmware = 154;
// Firmware 141 answers the USB query in a form whose segments cannot be
// told apart, so its USB entries stay unavailable.
inline constexpr int kUsbFirmware = 142;
inline constexpr int kUsbWriteFirmware = 141;
inline constexpr int kBluetoothFirmware = 154;

}  // namespace morvane::settings
