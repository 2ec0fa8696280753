// The tool keeps no list of setting names: it takes them, with their flags
// and value forms, from the library's exports. What it shows must say what
// the library's own table says, or the tool would set, back up and restore
// values the library never sends.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "setting_keys.h"
#include "settings/settings_table.h"
#include "tarvPPMorvane.h"

namespace morvane::test {
namespace {

TEST(ToolSettingKeys, AgreeWithTheLibrarysTable) {
    // The tool's key list must have one entry per library setting, in the library's order: the
    // pointer FindSettingKey returns must be the element at the library's id.
    ASSERT_EQ(cli::SettingKeys().size(), static_cast<std::size_t>(settings::kSettingCount));
    for (int id = 0; id < settings::kSettingCount; ++id) {
        const auto setting = static_cast<settings::SettingId>(id);
        const settings::SettingDefinition& definition = settings::kSettingDefinitions[id];
        const std::string name(definition.key);
        SCOPED_TRACE(name);
        const cli::SettingKey* key = cli::FindSettingKey(name);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key, &cli::SettingKeys()[static_cast<std::size_t>(id)]);
        EXPECT_EQ(key->name, name);
        // Each flag, the value form and the number range must match the library's definition, so
        // the tool refuses, masks and restores exactly what the library does.
        EXPECT_EQ(key->readOnly, settings::IsReadOnly(setting));
        EXPECT_EQ(key->secret, settings::IsSecret(setting));
        EXPECT_EQ(key->live, settings::IsLive(setting));
        EXPECT_EQ(key->deviceSpecific, (definition.flags & settings::kDeviceSpecific) != 0);
        EXPECT_EQ(static_cast<int>(key->form), static_cast<int>(definition.value.form));
        EXPECT_EQ(key->minimum, definition.value.minimum);
        EXPECT_EQ(key->maximum, definition.value.maximum);
    }
}

// What `settings keys` lists is what the exports hand out, in their order.
TEST(ToolSettingKeys, ListedAsTheExportsHandThemOut) {
    // The JSON listing is compared with the C exports rather than with the internal table, entry
    // by entry in index order.
    const CliResult result = RunCli({"settings", "keys", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto listed = nlohmann::json::parse(result.out);
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(quil_GetSettingCount()));
    // Names for form codes 0 to 5, in the exports' numbering; the form code returned must fall in
    // this range.
    const char* const kForms[] = {"text", "character", "on/off", "number", "address", "clock"};
    for (int32_t index = 0; index < quil_GetSettingCount(); ++index) {
        char name[MORVANE_SETTING_KEY_SIZE] = {};
        int32_t flags = 0;
        int32_t minimum = 0;
        int32_t maximum = 0;
        ASSERT_GE(quil_GetSettingKey(index, name, sizeof name, &flags), 0);
        const int32_t form = quil_GetSettingForm(index, &minimum, &maximum);
        ASSERT_GE(form, 0);
        ASSERT_LT(form, 6);
        const auto& entry = listed[static_cast<std::size_t>(index)];
        SCOPED_TRACE(name);
        EXPECT_EQ(entry["name"], name);
        EXPECT_EQ(entry["form"], kForms[form]);
        EXPECT_EQ(entry["readOnly"], (flags & MORVANE_SETTING_READ_ONLY) != 0);
        EXPECT_EQ(entry["secret"], (flags & MORVANE_SETTING_SECRET) != 0);
        EXPECT_EQ(entry["live"], (flags & MORVANE_SETTING_LIVE) != 0);
        EXPECT_EQ(entry["deviceSpecific"], (flags & MORVANE_SETTING_DEVICE_SPECIFIC) != 0);
        // Only number settings carry a range; other forms must not list a minimum.
        if (form == MORVANE_SETTING_FORM_NUMBER) {
            EXPECT_EQ(entry["minimum"], minimum);
            EXPECT_EQ(entry["maximum"], maximum);
        } else {
            EXPECT_FALSE(entry.contains("minimum"));
        }
    }
}

TEST(ToolSettingKeys, TextListingMarksWhatTheToolWillNotSet) {
    const CliResult result = RunCli({"settings", "keys"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Each text line holds the padded name, the form, the range for numbers and the flags in
    // parentheses. The newline count equals the setting count, so the listing has no header line.
    EXPECT_NE(result.out.find("\nPrint:Density                        number 1-1000\n"), std::string::npos);
    EXPECT_NE(result.out.find("\nGeneral:RTC                          clock  (live)\n"), std::string::npos);
    EXPECT_NE(result.out.find("\nWiFi:Password                        text  (secret)\n"), std::string::npos);
    EXPECT_NE(result.out.find("\nLAN:EnableDHCP                       text  (read-only)\n"), std::string::npos);
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), quil_GetSettingCount());
}

// The tool's own sources name at most one setting, model or result text
// (an example in a help text): two would be the start of a copied list.
TEST(ToolSettingKeys, ToolSourcesHoldNoListOfTheLibrarysNames) {
    // Gathers every setting name, every model name, and the result texts for codes -30 to 0 from
    // the exports.
    std::vector<std::string> settingNames, modelNames, resultTexts;
    for (int32_t index = 0; index < quil_GetSettingCount(); ++index) {
        char name[MORVANE_SETTING_KEY_SIZE] = {};
        ASSERT_GE(quil_GetSettingKey(index, name, sizeof name, nullptr), 0);
        settingNames.emplace_back(name);
    }
    for (int32_t model = 0; model < quil_GetModelCount(); ++model) {
        char name[16] = {};
        ASSERT_GE(quil_GetModelName(model, name, sizeof name), 0);
        modelNames.emplace_back(name);
    }
    for (int32_t code = -30; code <= 0; ++code) resultTexts.emplace_back(quil_GetResultText(code));
    // Each file in tools/morvane is searched for each name, either in quotes or after a space and
    // before a closing quote, as in a help text. Two or more names from one list in one file fail
    // the test.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(MORVANE_SOURCE_DIR) / "tools" / "morvane")) {
        const std::string source = ReadAll(entry.path());
        for (const auto* names : {&settingNames, &modelNames, &resultTexts}) {
            std::set<std::string> found;
            for (const std::string& name : *names)
                if (source.find('"' + name + '"') != std::string::npos ||
                    source.find(' ' + name + '"') != std::string::npos)
                    found.insert(name);
            EXPECT_LT(found.size(), 2u) << entry.path() << " names " << ::testing::PrintToString(found);
        }
    }
}

}  // namespace
}  // namespace morvane::test
