// The tool keeps its own list of setting names (it sees the library only
// through the C interface); the list must say what the library's table
// says, or the tool would set, back up and restore values the library
// never sends.
#include <gtest/gtest.h>

#include <string>

#include "setting_keys.h"
#include "settings/settings_table.h"

namespace morvane::test {
namespace {

TEST(ToolSettingKeys, AgreeWithTheLibrarysTable) {
    ASSERT_EQ(cli::SettingKeys().size(), static_cast<std::size_t>(settings::kSettingCount));
    for (int id = 0; id < settings::kSettingCount; ++id) {
        const auto setting = static_cast<settings::SettingId>(id);
        const std::string name(settings::kSettingDefinitions[id].key);
        SCOPED_TRACE(name);
        const cli::SettingKey* key = cli::FindSettingKey(name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->name, name);
        EXPECT_EQ(key->readOnly, settings::IsReadOnly(setting));
        EXPECT_EQ(key->secret, settings::IsSecret(setting));
    }
}

}  // namespace
}  // namespace morvane::test
