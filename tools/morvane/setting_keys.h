#pragma once

// The printers' settings as the library hands them out: every name, the
// form of its value, and how the tool treats it.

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
    std::string name;
    ValueForm form = ValueForm::kText;
    long minimum = 0;
    long maximum = 0;
    bool readOnly = false;        // reported by the printer, never sent back
    bool secret = false;          // shown as *** unless asked for
    bool live = false;            // changes by itself (clock, battery)
    bool deviceSpecific = false;  // belongs to one printer (its MAC address)
};

// Every setting, in the library's table order.
const std::vector<SettingKey>& SettingKeys();

// A value worth backing up and restoring: one the printer takes back and
// that means the same on another printer of the model.
inline bool Copyable(const SettingKey& key) { return !key.readOnly && !key.live && !key.deviceSpecific; }

// The form's name as the tool shows it ("on/off", "number", ...).
std::string_view FormName(ValueForm form);

// The key by name, compared without regard to case.
const SettingKey* FindSettingKey(std::string_view name);

// The value as the printer takes it, or nothing with the reason it is refused.
std::optional<std::string> NormalisedValue(const SettingKey& key, const std::string& value, std::string& reason);

}  // namespace morvane::cli
