/*
 * Decodes the printer's 32-byte identity reply into a PrinterInfo. The space-padded name at the
 * start picks a model through ordered substring rules, and three ASCII digits give the firmware
 * version. The model's flag group then chooses a bit layout that spreads two capability bytes and
 * two config bytes into flag arrays. Paper width and logo limits come from the model's table row.
 * Everything is built in a local record and copied out only once the name is recognised.
 */
#include "core/printer_identity.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/model_table.h"

namespace morvane::printer {
namespace {

constexpr int kNameLength = 22;
constexpr int kFirmwareOffset = 22;
constexpr int kCapabilityOffset = 27;  // bytes 27 and 28
// The reply must hold at least 32 bytes, because the config group reads bytes 30 and 31.
constexpr int kConfigOffset = 30;      // bytes 30 and 31

// Rules are tried in order and a later match replaces an earlier one, so
// the order is part of the data.
struct NameRule {
    std::initializer_list<std::string_view> texts;
    MorvaneModel model;
};

// A rule matches when any of its texts appears anywhere in the name; for example, a name
// containing both "RQ8" and "HX-41" ends as HX-41 because that rule comes later.
const NameRule kNameRules[] = {
    {{"ZL11H"}, MORVANE_MODEL_ZL11},
    {{"ZL13"}, MORVANE_MODEL_ZL13},
    {{"ZL31"}, MORVANE_MODEL_ZL31},
    {{"ZL71"}, MORVANE_MODEL_ZL71},
    {{"MQ21", "MQ-21"}, MORVANE_MODEL_MQ21},
    {{"MQ22", "MQ-22"}, MORVANE_MODEL_MQ22},
    {{"RQ8", "RQ-8", "QV Mobile Printer", "MORVANE Ltd.", "ORLAND SYSTEMS"}, MORVANE_MODEL_RQ8},
    {{"HX-41", "TESRA TK1-31"}, MORVANE_MODEL_HX41},
    {{"HX43", "HX-43", "WNB-70"}, MORVANE_MODEL_HX43},
    {{"ZL-72"}, MORVANE_MODEL_ZL72},
    {{"MQ-23", "MQ23"}, MORVANE_MODEL_MQ23},
    {{"HX-44", "TESRA TK2-51"}, MORVANE_MODEL_HX44},
};

// Where one flag comes from: reply byte offset (relative to the group's
// first byte) and bit, or nothing.
struct Bit {
    std::int8_t byte;  // -1: the flag is always 0
    std::int8_t bit;
};
constexpr Bit kZero{-1, 0};

struct FlagLayout {
    std::array<Bit, 13> capability;
    std::array<Bit, 13> config;
    std::array<Bit, 4> moreConfig;
};

// Bits 0 to 6 of the group's first byte fill flags 0 to 6, and bits 0 to 5 of its second byte fill
// flags 7 to 12.
constexpr std::array<Bit, 13> kCapabilityFull{
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}};
constexpr std::array<Bit, 13> kCapabilityGroupC{
    {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, kZero, {1, 0}, kZero, kZero, kZero, kZero, kZero}};
constexpr std::array<Bit, 13> kNoConfig{
    {kZero, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kZero, kZero}};
constexpr std::array<Bit, 4> kNoMoreConfig{{kZero, kZero, kZero, kZero}};

constexpr FlagLayout kGroupA{kCapabilityFull, kNoConfig, kNoMoreConfig};
// Group B reads its config bits in reverse order, and moreConfig takes bits 6 down to 3 of the
// first config byte, so moreConfig[0] is bit 6 of reply byte 30.
constexpr FlagLayout kGroupB{
    kCapabilityFull,
    {{{0, 2}, {0, 1}, {0, 0}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}, kZero, kZero, kZero}},
    {{{0, 6}, {0, 5}, {0, 4}, {0, 3}}}};
constexpr FlagLayout kGroupC{kCapabilityGroupC, kNoConfig, kNoMoreConfig};
constexpr FlagLayout kGroupD{
    kCapabilityFull,
    {{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, kZero, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}},
    kNoMoreConfig};

const FlagLayout& LayoutFor(FlagGroup group) {
    switch (group) {
        case FlagGroup::kA:
            return kGroupA;
        case FlagGroup::kB:
            return kGroupB;
        case FlagGroup::kC:
            return kGroupC;
        case FlagGroup::kD:
            return kGroupD;
    }
    return kGroupA;
}

template <std::size_t N>
void DecodeFlags(const std::array<Bit, N>& layout, const std::uint8_t* bytes, std::uint8_t* flags) {
    for (std::size_t i = 0; i < N; ++i) {
        const Bit source = layout[i];
        // For example, Bit{1, 3} in the capability layout reads bit 3 of reply byte 28, while a
        // kZero entry yields 0 without touching the bytes.
        flags[i] =
            source.byte < 0 ? std::uint8_t{0} : static_cast<std::uint8_t>((bytes[source.byte] >> source.bit) & 1);
    }
}

}  // namespace

int ModelIndexForName(std::string_view text) {
    int model = -1;
    for (const auto& rule : kNameRules)
        for (const auto candidate : rule.texts)
            if (text.find(candidate) != std::string_view::npos) {
                model = rule.model;
                break;
            }
    return model;
}

bool ParsePrinterInfo(const std::uint8_t* reply, PrinterInfo& info) {
    PrinterInfo record{};
    std::memcpy(record.name, reply, kNameLength);
    // Trailing spaces become NULs, working back from the end; index 0 is never cleared, so an
    // all-space name keeps one space.
    for (int i = kNameLength - 1; i > 0 && record.name[i] == ' '; --i) record.name[i] = '\0';

    const std::uint8_t* digits = reply + kFirmwareOffset;
    // For example, the digits "123" give 1*100 + 2*10 + 3 = 123.
    record.firmwareVersion = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');

    // strnlen keeps the view within the 22 copied bytes even when none of them is NUL.
    record.model = ModelIndexForName(std::string_view(record.name, strnlen(record.name, kNameLength)));
    if (record.model < 0) return false;

    const ModelTraits& model = Model(record.model);
    const FlagLayout& layout = LayoutFor(model.flagGroup);
    DecodeFlags(layout.capability, reply + kCapabilityOffset, record.capabilityFlags);
    DecodeFlags(layout.config, reply + kConfigOffset, record.configFlags);
    DecodeFlags(layout.moreConfig, reply + kConfigOffset, record.moreConfigFlags);

    // For the HX-43 (group B, narrow width 384), a set bit 6 in reply byte 30 gives 384 dots and a
    // clear one gives 576; models with narrowPaperWidth 0 always take paperWidth.
    record.paperWidth =
        model.narrowPaperWidth != 0 && record.moreConfigFlags[0] != 0 ? model.narrowPaperWidth : model.paperWidth;
    record.logoMaxHeight = model.logoMaxHeight;
    record.logoMemory = model.logoMemory;
    record.cutFeed = model.cutFeed;
    info = record;
    return true;
}

}  // namespace morvane::printer
