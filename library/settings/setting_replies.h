#pragma once

// The settings readers as pure functions: from the bytes of a printer reply
// (or the identity record) to the entries they fill. A value that does not
// have the form the printer is meant to send is skipped, so its entry stays
// unavailable rather than holding garbage.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/model_settings.h"
#include "settings/settings_table.h"
#include "tarvPPMorvane.h"

namespace morvane::settings {

struct Fill {
    SettingId id;
    std::string value;
    bool operator==(const Fill&) const = default;
};
using Fills = std::vector<Fill>;

// Readable test output.
void PrintTo(const Fill& fill, std::ostream* out);

inline constexpr int kBatteryReplySize = 2;
inline constexpr int kClockReplySize = 21;

// ESC ` reply: battery reading and head temperature.
Fills ParseBatteryReply(std::span<const std::uint8_t, kBatteryReplySize> reply, const BatteryTable& table);
// GS C reply: "yy?mm?dd?ww?hh?mm?ss\0".
Fills ParseClockReply(std::span<const std::uint8_t, kClockReplySize> reply);
// ESC N reply text: at least 13 characters.
Fills ParseSerialNumberReply(std::string_view reply);
// The capability list, given what the interface readers left in the two
// interface switches.
std::string CapabilitiesText(const PrinterInfo& info, std::string_view wifiEnabled, std::string_view lanEnabled);
// Name, firmware version and the model's defaults for entries still unavailable.
Fills IdentityFills(const PrinterInfo& info, const IdentityDefaults& defaults, const SettingsTable& table);
// ESC s 0 reply text (without its terminator).
Fills ParsePrinterFlagsReply(std::string_view reply, PrinterFlagsLayout layout, OptionLayout options,
                             const SpeedTable* speeds);
// The configuration flags of a fresh identity record.
Fills IdentityFlagFills(const PrinterInfo& info, OptionLayout layout);
// Parameter 0: the four sound switches in bits 1-4.
Fills SoundParameterFills(int value);

// Interface replies (text without the terminator).
Fills ParseWifiReply(std::string_view reply);
Fills ParseLanReply(std::string_view reply);
Fills ParseUsbReply(std::string_view reply);
Fills ParseBluetoothReply(std::string_view reply);
// "Bluetooth:Enabled" follows the identity's Bluetooth capability.
Fill BluetoothEnabledFill(const PrinterInfo& info);

// "%d.%d" of a version such as 141 (1.41) or 105 (1.5).
std::string FirmwareText(int firmwareVersion);

}  // namespace morvane::settings
