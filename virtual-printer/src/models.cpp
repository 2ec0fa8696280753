#include <algorithm>
#include <cctype>

#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

constexpr std::size_t kNameBytes = 22;
constexpr std::size_t kFirmwareBytes = 3;
constexpr std::size_t kReplyBytes = 32;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const std::vector<ModelSpec>& Models() {
    // Identity names are what the printers really report; several differ from
    // the marketing name (no hyphen, or a suffix).
    constexpr auto kMsb = LogoFormat::kRowsMsbLeft;
    constexpr auto kLsb = LogoFormat::kRowsLsbLeft;
    // Models without a knife feed the paper to the tear-off edge instead of cutting.
    constexpr bool kTear = true;
    static const std::vector<ModelSpec> models = {
        {"MQ-21", "MQ-21", 384, kLsb, kTear},
        {"MQ-22", "MQ-22", 384, kLsb, kTear},
        {"MQ-23", "MQ-23", 384, kMsb, kTear, 'u'},
        {"RQ-8", "RQ-8", 384, kLsb, kTear},
        {"HX-41", "HX-41", 384, kMsb, kTear, 'u'},
        {"HX-43", "HX-43", 576, kMsb, kTear, 'u'},
        {"ZL-11", "ZL11H", 384, kLsb, kTear},
        {"ZL-12", "ZL-12", 576, kLsb},
        {"ZL-13", "ZL13", 432, kLsb},
        {"ZL-31", "ZL31", 576, kLsb},
        {"ZL-71", "ZL71", 608, LogoFormat::kColumns},
        {"ZL-72", "ZL-72", 576, kMsb, false, 'u'},
        {"HX-44", "HX-44", 832, kMsb, kTear, 'u'},
    };
    return models;
}

int ModelIndexByName(std::string_view name) {
    const auto& models = Models();
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (EqualIgnoringCase(name, models[i].modelName) || EqualIgnoringCase(name, models[i].identityName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<uint8_t> IdentityReply(std::string_view name, std::string_view firmware, const uint8_t (&capability)[2],
                                   const uint8_t (&config)[2]) {
    std::vector<uint8_t> reply(kReplyBytes, 0);
    std::fill_n(reply.begin(), kNameBytes, static_cast<uint8_t>(' '));
    std::copy_n(name.begin(), std::min(name.size(), kNameBytes), reply.begin());
    for (std::size_t i = 0; i < kFirmwareBytes; ++i) {
        reply[kNameBytes + i] = static_cast<uint8_t>(i < firmware.size() ? firmware[i] : '0');
    }
    reply[27] = capability[0];
    reply[28] = capability[1];
    reply[30] = config[0];
    reply[31] = config[1];
    return reply;
}

}  // namespace morvane::virtualprinter
