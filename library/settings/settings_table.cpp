/*
 * Keeps the printer object's fixed table of settings entries, allocated zeroed, with keys copied
 * in definition order. Lookup by key is a case-insensitive linear search over the definitions.
 * Fill stores a value and marks the entry available, and BeginConnection resets the flags at the
 * start of a connection.
 */
#include "settings/settings_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace morvane::settings {

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast to unsigned char keeps tolower defined for bytes above 127.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

SettingsTable::SettingsTable() : entries_(new SettingEntry[kCount]()) {
    for (int i = 0; i < kCount; ++i) {
        const auto key = kSettingDefinitions[i].key;
        // At most 49 characters are copied. The last key byte keeps the zero from the
        // value-initialised allocation, so it acts as the terminator.
        std::memcpy(entries_[i].key, key.data(), std::min(key.size(), sizeof entries_[i].key - 1));
    }
}

int SettingsTable::IndexOf(std::string_view key) {
    for (int i = 0; i < kCount; ++i)
        if (EqualIgnoringCase(kSettingDefinitions[i].key, key)) return i;
    return -1;
}

SettingEntry* SettingsTable::Find(std::string_view key) {
    const int index = IndexOf(key);
    return index < 0 ? nullptr : &entries_[index];
}

void SettingsTable::Fill(SettingId id, std::string_view value) {
    // The changed flag is not touched.
    StoreValue(entries_[id], value);
    entries_[id].available = 1;
}

void SettingsTable::StoreValue(SettingEntry& entry, std::string_view value) {
    const std::size_t length = std::min<std::size_t>(value.size(), kMaxValueLength);
    // Zeroing first clears any tail of a longer old value. Because the length is capped at 199,
    // the final byte always stays NUL.
    std::memset(entry.value, 0, sizeof entry.value);
    std::memcpy(entry.value, value.data(), length);
}

void SettingsTable::ApplyInitializeDefaults() {
    // The values become "0", but the entries are not marked available.
    for (const SettingId id : {kBluetoothEnabled, kWiFiEnabled, kLANEnabled}) StoreValue(entries_[id], "0");
}

void SettingsTable::BeginConnection(int lineSpeed) {
    // Values are kept and only the flags are reset. After the port speed is filled, it is the only
    // available entry.
    for (int i = 0; i < kCount; ++i) entries_[i].available = entries_[i].changed = 0;
    ClearUnsent();
    Fill(kGeneralPortSpeed, std::to_string(lineSpeed));
}

}  // namespace morvane::settings
