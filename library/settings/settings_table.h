#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string_view>

#include "settings/settings_vocabulary.h"

namespace morvane::settings {

// One named setting of the printer. The layout is fixed (252 bytes).
struct SettingEntry {
    char key[kSettingKeySize];
    char value[200];         // at most 199 meaningful characters, NUL-terminated
    std::uint8_t available;  // known for the connected printer
    std::uint8_t changed;    // changed by the application, not yet sent
};
static_assert(sizeof(SettingEntry) == 252);

// The printer object's table of 75 settings in a fixed order.
class SettingsTable {
public:
    static constexpr int kCount = kSettingCount;
    static constexpr int kMaxValueLength = 199;

    // Allocates the table zeroed and writes the keys in table order.
    SettingsTable();

    // Case-insensitive whole-key lookup; nullptr for an unknown key.
    SettingEntry* Find(std::string_view key);
    // Position of a key as Find() looks it up; -1 for an unknown key.
    static int IndexOf(std::string_view key);
    SettingEntry& At(int index) { return entries_[index]; }
    const SettingEntry& At(int index) const { return entries_[index]; }
    SettingEntry& operator[](SettingId id) { return entries_[id]; }
    const SettingEntry& operator[](SettingId id) const { return entries_[id]; }

    // Writes the value and marks the entry available (what a reader does).
    void Fill(SettingId id, std::string_view value);

    // Stores at most 199 characters of value, zero-padded.
    static void StoreValue(SettingEntry& entry, std::string_view value);

    // What a freshly initialised printer object holds: the three interface
    // switches read "0" (not yet available).
    void ApplyInitializeDefaults();
    // Start of a connection: nothing is known but the line speed.
    void BeginConnection(int lineSpeed);

    // Changed entries the last commit could not send (they stay changed).
    void MarkUnsent(SettingId id) { unsent_.set(static_cast<std::size_t>(id)); }
    bool Unsent(SettingId id) const { return unsent_.test(static_cast<std::size_t>(id)); }
    bool AnyUnsent() const { return unsent_.any(); }
    void ClearUnsent() { unsent_.reset(); }

private:
    std::unique_ptr<SettingEntry[]> entries_;
    std::bitset<kSettingCount> unsent_;
};

}  // namespace morvane::settings
