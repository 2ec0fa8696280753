#include "core/model_table.h"

#include "core/printer_commands.h"

namespace morvane::printer {
namespace {

// A position of the printer's table that holds no code page.
constexpr int kEmpty = 0;

// The printers select a code page by its position in their own table; the
// two families number their tables differently.
constexpr std::array<int, 21> kHxCodepages{437, 850, 860,  kEmpty, 852,  kEmpty, 857,  775,  856,  866,   kEmpty,
                                           737, 862, 1252, 1250,   1254, 1257,   1251, 1253, 1255, kEmpty};
constexpr std::array<int, 20> kZlCodepages{437, kEmpty, 850, 860, kEmpty, 856,  852,  866,  857,  1252,
                                           775, kEmpty, 737, 862, 1250,   1251, 1253, 1254, 1255, 1257};

constexpr FamilyTraits kHxFamily{command::kSelectCodepageHX, kHxCodepages};
constexpr FamilyTraits kZlFamily{command::kSelectCodepageZL, kZlCodepages};

constexpr std::array<std::uint8_t, 3> kNone{};
constexpr std::array<std::uint8_t, 3> kEscX3{command::kEsc, command::kModeSelect, 0x03};
constexpr std::array<std::uint8_t, 3> kEscX2{command::kEsc, command::kModeSelect, 0x02};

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

// clang-format off
constexpr std::array<ModelTraits, kModelCount> kModels{{
    // model, name, family, flag group, paper width, narrow width, logo height, logo memory, cut feed,
    // euro sign, cut style, 2D codes, logo format, legacy open command and its length
    {MORVANE_MODEL_MQ21, "MQ-21", ZL, A, 384, 0,   247, 11856, 90,  false, kFeed, false, kLsb,     kNone,  0},
    {MORVANE_MODEL_MQ22, "MQ-22", ZL, A, 384, 0,   247, 11856, 90,  true,  kFeed, false, kLsb,     kNone,  0},
    {MORVANE_MODEL_MQ23, "MQ-23", HX, B, 384, 0,   247, 11856, 90,  true,  kFeed, true,  kMsb,     kNone,  0},
    {MORVANE_MODEL_RQ8,  "RQ-8",  HX, A, 384, 0,   247, 11856, 90,  false, kFeed, false, kLsb,     kNone,  0},
    {MORVANE_MODEL_HX41, "HX-41", HX, B, 384, 0,   247, 16384, 90,  true,  kFeed, true,  kMsb,     kNone,  0},
    {MORVANE_MODEL_HX43, "HX-43", HX, B, 576, 384, 247, 16384, 90,  true,  kFeed, true,  kMsb,     kNone,  0},
    {MORVANE_MODEL_ZL11, "ZL-11", ZL, C, 384, 0,   544, 26112, 114, true,  kFeed, false, kLsb,     kNone,  0},
    {MORVANE_MODEL_ZL12, "ZL-12", ZL, C, 576, 0,   544, 39168, 200, false, kEscI, false, kLsb,     kNone,  0},
    {MORVANE_MODEL_ZL13, "ZL-13", ZL, A, 432, 0,   544, 29376, 224, false, kEscI, true,  kLsb,     kEscX3, 3},
    {MORVANE_MODEL_ZL31, "ZL-31", ZL, C, 576, 0,   272, 19584, 224, true,  kEscI, false, kLsb,     kNone,  0},
    {MORVANE_MODEL_ZL71, "ZL-71", ZL, C, 608, 0,   272, 20672, 224, true,  kEscI, false, kColumns, kEscX2, 3},
    {MORVANE_MODEL_ZL72, "ZL-72", HX, D, 576, 0,   247, 16384, 224, true,  kGsV,  true,  kMsb,     kNone,  0},
    {MORVANE_MODEL_HX44, "HX-44", HX, B, 832, 0,   248, 16384, 90,  true,  kFeed, true,  kMsb,     kNone,  0},
}};
// clang-format on

// The table is indexed by the public model numbers.
constexpr bool RowsInModelOrder() {
    for (int i = 0; i < kModelCount; ++i)
        if (kModels[static_cast<std::size_t>(i)].model != i) return false;
    return true;
}
static_assert(RowsInModelOrder());

}  // namespace

const FamilyTraits& FamilyOf(Family family) { return family == Family::kHX ? kHxFamily : kZlFamily; }

const ModelTraits& Model(int index) { return kModels.at(static_cast<std::size_t>(index)); }

int ModelIndexByName(std::string_view name) {
    for (int i = 0; i < kModelCount; ++i)
        if (kModels[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

}  // namespace morvane::printer
