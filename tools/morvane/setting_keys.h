#pragma once

// The printers' settings as the tool knows them: every name, the form of
// its value, and how the tool treats it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::cli {

enum class ValueForm {
    kText,       // free text
    kCharacter,  // one character
    kOnOff,      // "0" or "1"; on/off, yes/no, true/false accepted
    kNumber,     // decimal, within [minimum, maximum]
    kAddress,    // dotted IPv4 address, or empty
    kClock,      // YYYY/MM/DD hh:mm:ss
};

struct SettingKey {
    std::string_view name;
    ValueForm form;
    long minimum = 0;
    long maximum = 0;
    bool readOnly = false;  // reported by the printer, never sent back (as the library marks it)
    bool secret = false;    // shown as *** unless asked for
    // Changes by itself (clock, battery) or belongs to one printer (its MAC
    // address): not backed up, not restored.
    bool volatileValue = false;
};

const std::vector<SettingKey>& SettingKeys();

// The key by name, compared without regard to case.
const SettingKey* FindSettingKey(std::string_view name);

// The value as the printer takes it, or nothing with the reason it is refused.
std::optional<std::string> NormalisedValue(const SettingKey& key, const std::string& value, std::string& reason);

}  // namespace morvane::cli
