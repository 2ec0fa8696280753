#include <gtest/gtest.h>

#include <string>

#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

TEST(ModelsTest, NamesByIndex) {
  const char* const names[][2] = {
      {"MQ-21", "MQ-21"}, {"MQ-22", "MQ-22"}, {"MQ-23", "MQ-23"}, {"RQ-8", "RQ-8"}, {"HX-41", "HX-41"},
      {"HX-43", "HX-43"}, {"ZL-11", "ZL11H"}, {"ZL-12", "ZL-12"}, {"ZL-13", "ZL13"}, {"ZL-31", "ZL31"},
      {"ZL-71", "ZL71"},  {"ZL-72", "ZL-72"}, {"HX-44", "HX-44"},
  };
  ASSERT_EQ(Models().size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_STREQ(Models()[i].modelName, names[i][0]) << "index " << i;
    EXPECT_STREQ(Models()[i].identityName, names[i][1]) << "index " << i;
  }
}

TEST(ModelsTest, IndexByName) {
  const std::pair<std::string, int> cases[] = {
      {"HX-41", 4}, {"hx-41", 4},  {"ZL-13", 8},  {"zl13", 8},    {"ZL-11", 6},   {"ZL11H", 6},
      {"MQ-21", 0}, {"HX-44", 12}, {"ZL-12", 7},  {"", -1},       {"HX-4", -1},   {"HX-411", -1},
      {"HX41", -1}, {"ZL-11H", -1},
  };
  for (const auto& [name, index] : cases) EXPECT_EQ(ModelIndexByName(name), index) << '"' << name << '"';
}

TEST(ModelsTest, StartRefusesUnknownModelIndex) {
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
