#include "core/model_table.h"

#include "settings/model_settings.h"

namespace morvane::printer {
namespace {

constexpr std::array<std::uint8_t, 3> kNone{};
constexpr std::array<std::uint8_t, 3> kEscX3{0x1B, 0x58, 0x03};
constexpr std::array<std::uint8_t, 3> kEscX2{0x1B, 0x58, 0x02};

constexpr auto HX = Family::kHX;
constexpr auto ZL = Family::kZL;
constexpr auto A = FlagGroup::kA;
constexpr auto B = FlagGroup::kB;
constexpr auto C = FlagGroup::kC;
constexpr auto D = FlagGroup::kD;

constexpr auto kFeed = CutStyle::kFeedToTearOff;
constexpr auto kEscI = CutStyle::kEscI;
constexpr auto kGsV = CutStyle::kGsV;
constexpr auto kMsb = LogoFormat::kRowsMsbLeft;
constexpr auto kLsb = LogoFormat::kRowsLsbLeft;
constexpr auto kColumns = LogoFormat::kColumns;

constexpr std::array<ModelTraits, kModelCount> kModels{{
    // name   family flags width narrow logoH logoMem cut euro  cut style 2D    logo   legacy open  settings
    {"MQ-21", ZL, A, 384, 0, 247, 11856, 90, false, kFeed, false, kLsb, kNone, 0, &settings::kSettingsMQ21},
    {"MQ-22", ZL, A, 384, 0, 247, 11856, 90, true, kFeed, false, kLsb, kNone, 0, &settings::kSettingsMQ22},
    {"MQ-23", HX, B, 384, 0, 247, 11856, 90, true, kFeed, true, kMsb, kNone, 0, &settings::kSettingsMQ23},
    {"RQ-8", HX, A, 384, 0, 247, 11856, 90, false, kFeed, false, kLsb, kNone, 0, &settings::kSettingsRQ8},
    {"HX-41", HX, B, 384, 0, 247, 16384, 90, true, kFeed, true, kMsb, kNone, 0, &settings::kSettingsHX41},
    {"HX-43", HX, B, 576, 384, 247, 16384, 90, true, kFeed, true, kMsb, kNone, 0, &settings::kSettingsHX43},
    {"ZL-11", ZL, C, 384, 0, 544, 26112, 114, true, kFeed, false, kLsb, kNone, 0, &settings::kSettingsZL11},
    {"ZL-12", ZL, C, 576, 0, 544, 39168, 200, false, kEscI, false, kLsb, kNone, 0, &settings::kSettingsZL12},
    {"ZL-13", ZL, A, 432, 0, 544, 29376, 224, false, kEscI, true, kLsb, kEscX3, 3, &settings::kSettingsZL13},
    {"ZL-31", ZL, C, 576, 0, 272, 19584, 224, true, kEscI, false, kLsb, kNone, 0, &settings::kSettingsZL31},
    {"ZL-71", ZL, C, 608, 0, 272, 20672, 224, true, kEscI, false, kColumns, kEscX2, 3, &settings::kSettingsZL71},
    {"ZL-72", HX, D, 576, 0, 247, 16384, 224, true, kGsV, true, kMsb, kNone, 0, &settings::kSettingsZL72},
    {"HX-44", HX, B, 832, 0, 248, 16384, 90, true, kFeed, true, kMsb, kNone, 0, &settings::kSettingsHX44},
}};

}  // namespace

const ModelTraits& Model(int index) { return kModels.at(static_cast<std::size_t>(index)); }

int ModelIndexByName(std::string_view name) {
    for (int i = 0; i < kModelCount; ++i)
        if (kModels[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

}  // namespace morvane::printer
