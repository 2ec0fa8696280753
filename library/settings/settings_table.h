#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace morvane::settings {

// One named setting of the printer. The layout is fixed (252 bytes).
struct SettingEntry {
    char key[50];
    char value[200];         // at most 199 meaningful characters, NUL-terminated
    std::uint8_t available;  // known for the connected printer
    std::uint8_t changed;    // changed by the application, not yet sent
};
static_assert(sizeof(SettingEntry) == 252);

// The printer object's table of 75 settings in a fixed order.
class SettingsTable {
public:
    static constexpr int kCount = 75;
    static constexpr int kMaxValueLength = 199;

    // Allocates the table zeroed and writes the keys in table order.
    SettingsTable();

    // Case-insensitive whole-key lookup; nullptr for an unknown key.
    SettingEntry* Find(std::string_view key);
    SettingEntry& At(int index) { return entries_[index]; }
    const SettingEntry& At(int index) const { return entries_[index]; }

    // Stores at most 199 characters of value, zero-padded.
    static void StoreValue(SettingEntry& entry, std::string_view value);

    // What a freshly initialised printer object holds: the three interface
    // switches read "0" (not yet available).
    void ApplyInitializeDefaults();
    // Start of a connection: nothing is known but the line speed.
    void BeginConnection(int lineSpeed);

private:
    std::unique_ptr<SettingEntry[]> entries_;
};

// Keys in table order.
extern const std::string_view kSettingKeys[SettingsTable::kCount];

}  // namespace morvane::settings
