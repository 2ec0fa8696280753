#pragma once

// The settings writers as pure functions: from the table's changed entries
// to the commands that send them, the waits after them and the entries
// whose change is done once every command went out.

#include <cstdint>
#include <vector>

#include "settings/model_settings.h"
#include "settings/settings_codec.h"
#include "settings/settings_table.h"

namespace morvane::settings {

struct Command {
    Bytes bytes;
    int waitMs = 0;  // after the command
    bool operator==(const Command&) const = default;
};

struct WritePlan {
    std::vector<Command> commands;
    // Entries whose changed flag is cleared once all commands are out.
    std::vector<SettingId> done;
    // Changed entries whose value the command cannot carry: not sent, and
    // left changed.
    std::vector<SettingId> unsent;
};

inline constexpr int kLongWaitMs = 1500;
inline constexpr int kShortWaitMs = 250;

WritePlan ResetPlan();
WritePlan OptionStringPlan(const SettingsTable& table, OptionLayout layout, bool alwaysSent);
// Nothing, and the entry unsent, for a value that is not a valid
// "yyyy/mm/dd hh:mm:ss" time of the years 2000-2099.
WritePlan ClockPlan(const SettingsTable& table);
WritePlan StorePlan(StoreCommand store);
// A speed the command has no code for is unsent.
WritePlan PortSpeedPlan(const SettingsTable& table, PortSpeedCommand form);
WritePlan CodePagePlan(const SettingsTable& table, std::uint8_t select);
WritePlan CountryPlan(const SettingsTable& table);
// Spacing outside 0-255, or a speed not in the model's table: unsent.
WritePlan LineSpacePlan(const SettingsTable& table);
WritePlan PrintSpeedPlan(const SettingsTable& table, const SpeedTable* speeds);
WritePlan TimeoutPlan(const SettingsTable& table);
// GS ) p n for one entry.
WritePlan SingleParameterPlan(const SettingsTable& table, SettingId id, std::uint8_t parameter);
WritePlan SoundParameterPlan(const SettingsTable& table);
// The interface's set command with its changed entries. When one of them
// cannot be carried (an address that is not a dotted quad, a port above
// 65535, a text with a byte below 0x20) nothing is sent for the interface
// and all its changed entries are unsent: half a change (a new password for
// the old network) could lock the printer out.
WritePlan InterfacePlan(const SettingsTable& table, Interface interface, int firmwareVersion);

}  // namespace morvane::settings
