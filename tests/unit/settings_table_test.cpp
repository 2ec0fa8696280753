/*
 * Checks SettingsTable's fixed entries, each a key, a value buffer and available and changed
 * flags, reached by index with At or by key with Find, set up by ApplyInitializeDefaults and
 * written through the static StoreValue.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/settings_table.h"

namespace morvane::test {
namespace {

using settings::SettingsTable;

// Index 74 is the last of kCount's 75 entries. The Find check on every entry also catches a
// repeated key, since for one of the two copies Find would return the other entry.
TEST(SettingsTable, HoldsTheSeventyFiveKeysInOrderWithEmptyValues) {
    SettingsTable table;
    EXPECT_STREQ(table.At(0).key, "Identification:Name");
    EXPECT_STREQ(table.At(13).key, "Print:Density");
    EXPECT_STREQ(table.At(41).key, "General:PortSpeed");
    EXPECT_STREQ(table.At(67).key, "WiFi:Password");
    EXPECT_STREQ(table.At(74).key, "LAN:MACAddress");
    for (int i = 0; i < SettingsTable::kCount; ++i) {
        EXPECT_EQ(table.At(i).value[0], '\0');
        EXPECT_EQ(table.At(i).available, 0);
        EXPECT_EQ(table.At(i).changed, 0);
        EXPECT_EQ(table.Find(table.At(i).key), &table.At(i)) << "duplicate key " << table.At(i).key;
    }
}

TEST(SettingsTable, FindsWholeKeysRegardlessOfCase) {
    SettingsTable table;
    EXPECT_EQ(table.Find("print:density"), &table.At(13));
    EXPECT_EQ(table.Find("PRINT:DENSITY"), &table.At(13));
    // Matching is on whole keys only: a prefix, a trailing space or an empty string finds nothing.
    EXPECT_EQ(table.Find("Print:Dens"), nullptr);
    EXPECT_EQ(table.Find("Print:Density "), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
}

TEST(SettingsTable, InterfaceSwitchesReadZeroAfterInitializeButAreNotAvailable) {
    SettingsTable table;
    table.ApplyInitializeDefaults();
    for (const char* key : {"Bluetooth:Enabled", "WiFi:Enabled", "LAN:Enabled"}) {
        EXPECT_STREQ(table.Find(key)->value, "0");
        EXPECT_EQ(table.Find(key)->available, 0);
    }
}

TEST(SettingsTable, StoredValuesKeepAtMost199Characters) {
    SettingsTable table;
    auto& entry = *table.Find("WiFi:NetworkSSID");
    SettingsTable::StoreValue(entry, std::string(250, 'x'));
    EXPECT_EQ(std::string(entry.value), std::string(199, 'x'));
    SettingsTable::StoreValue(entry, "ab");
    // A 250-character value keeps only its first 199. Reading five raw bytes afterwards shows that
    // storing the shorter "ab" clears the old 'x' bytes after it rather than leaving them behind
    // the terminator.
    EXPECT_EQ(std::string(entry.value, 5), std::string("ab\0\0\0", 5));
}

}  // namespace
}  // namespace morvane::test
