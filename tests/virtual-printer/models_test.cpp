/*
 * Pins the model table the virtual printer serves: the name, identity name, paper width and logo
 * format at each index, the lookup from a name to its index, and Start refusing an index outside
 * the table.
 */
#include <gtest/gtest.h>

#include <string>

#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

TEST(ModelsTest, ModelsByIndex) {
    constexpr auto kMsb = LogoFormat::kRowsMsbLeft;
    constexpr auto kLsb = LogoFormat::kRowsLsbLeft;
    // Expected rows in index order; the identity name differs from the model name for some models,
    // such as ZL-11 reporting ZL11H.
    const struct {
        const char* modelName;
        const char* identityName;
        int paperWidth;
        LogoFormat logoFormat;
    } models[] = {
        {"MQ-21", "MQ-21", 384, kLsb},
        {"MQ-22", "MQ-22", 384, kLsb},
        {"MQ-23", "MQ-23", 384, kMsb},
        {"RQ-8", "RQ-8", 384, kLsb},
        {"HX-41", "HX-41", 384, kMsb},
        {"HX-43", "HX-43", 576, kMsb},
        {"ZL-11", "ZL11H", 384, kLsb},
        {"ZL-12", "ZL-12", 576, kLsb},
        {"ZL-13", "ZL13", 432, kLsb},
        {"ZL-31", "ZL31", 576, kLsb},
        {"ZL-71", "ZL71", 608, LogoFormat::kColumns},
        {"ZL-72", "ZL-72", 576, kMsb},
        {"HX-44", "HX-44", 832, kMsb},
    };
    ASSERT_EQ(Models().size(), std::size(models));
    for (std::size_t i = 0; i < std::size(models); ++i) {
        EXPECT_STREQ(Models()[i].modelName, models[i].modelName) << "index " << i;
        EXPECT_STREQ(Models()[i].identityName, models[i].identityName) << "index " << i;
        EXPECT_EQ(Models()[i].paperWidth, models[i].paperWidth) << "index " << i;
        EXPECT_EQ(Models()[i].logoFormat, models[i].logoFormat) << "index " << i;
    }
}

TEST(ModelsTest, IndexByName) {
    // Lookup ignores case and takes either the model name or the identity name, so "zl13" and
    // "ZL11H" match; a shorter, longer or hyphen-dropped name, a mix such as "ZL-11H", and "" give
    // -1.
    const std::pair<std::string, int> cases[] = {
        {"HX-41", 4},  {"hx-41", 4}, {"ZL-13", 8}, {"zl13", 8},  {"ZL-11", 6},   {"ZL11H", 6}, {"MQ-21", 0},
        {"HX-44", 12}, {"ZL-12", 7}, {"", -1},     {"HX-4", -1}, {"HX-411", -1}, {"HX41", -1}, {"ZL-11H", -1},
    };
    for (const auto& [name, index] : cases) EXPECT_EQ(ModelIndexByName(name), index) << '"' << name << '"';
}

TEST(ModelsTest, StartRefusesUnknownModelIndex) {
    // -1 and 13 lie just outside indices 0 to 12 of the table above.
    for (const int model : {-1, 13}) {
        Options options;
        options.model = model;
        VirtualPrinter printer(options);
        EXPECT_FALSE(printer.Start()) << "model " << model;
        EXPECT_FALSE(printer.Running());
    }
}

}  // namespace
}  // namespace morvane::virtualprinter
