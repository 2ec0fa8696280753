/*
 * Holds the fixed table of printer models and their capabilities, finds a model by name, and
 * builds the 32-byte identity reply. Models builds the table on its first call and returns the
 * same vector afterwards; ModelIndexByName scans it in order and returns a position in it.
 * IdentityReply puts a name, three firmware characters and two two-byte fields at fixed offsets.
 * The option-string arrays and the shared speed and interface values are defined once and
 * referenced by several rows.
 */
#include <algorithm>
#include <cctype>

#include "morvane/printer_models.h"

namespace morvane::virtualprinter {
namespace {

// Reply layout: bytes 0 to 21 hold the name, 22 to 24 the firmware, 27 and 28 the capability, 30
// and 31 the config. Bytes 25, 26 and 29 stay zero.
constexpr std::size_t kNameBytes = 22;
constexpr std::size_t kFirmwareBytes = 3;
constexpr std::size_t kReplyBytes = 32;

// std::ranges::equal also requires equal lengths, so "ZL13" does not match "ZL1". Casting to
// unsigned char keeps tolower's argument valid for bytes above 0x7F.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The option-flag strings. The identity reply mirrors their first ten
// positions; the blanks are positions the printers ignore.
constexpr const char* kTenOptions[] = {"Sound:PowerOn",   "Print:CRasLF",
                                       "Print:DisableLF", "Print:DisableLFAfterCR",
                                       "Print:Font",      "General:DisableCoverOpen",
                                       nullptr,           "Bluetooth:Discoverable",
                                       "USBA:Enabled",    "USBA:SlaveMode"};
// Each string's index is its position among the flags, and nullptr marks an unused position.
// Removing an entry would shift every later flag to the wrong position, so the lengths stay at 10,
// 15 and 13.
constexpr const char* kFifteenOptions[] = {"Sound:PowerOn",
                                           "Print:CRasLF",
                                           "Print:DisableLF",
                                           "Print:DisableLFAfterCR",
                                           "Print:Font",
                                           "General:DisableCoverOpen",
                                           "General:BlackMarkMode",
                                           "General:XonXoff",
                                           "USBA:Enabled",
                                           "USBA:SlaveMode",
                                           "General:ProtocolMode",
                                           "Bluetooth:Enabled",
                                           nullptr,
                                           "Bluetooth:Discoverable",
                                           nullptr};
// Positions 5 and 11 here carry flags that the ten- and fifteen-entry lists do not have, and
// position 9 is unused.
constexpr const char* kThirteenOptions[] = {
    "Sound:PowerOn",        "Print:CRasLF",          "Print:DisableLF",       "Print:DisableLFAfterCR", "Print:Font",
    "General:SmallRoll",    "General:BlackMarkMode", "General:XonXoff",       "USBA:Enabled",           nullptr,
    "General:ProtocolMode", "General:DisableCutter", "General:DefaultDisplay"};

// Short aliases keep the rows below compact.
constexpr auto kMsb = LogoFormat::kRowsMsbLeft;
constexpr auto kLsb = LogoFormat::kRowsLsbLeft;
// Four speed values shared by MQ-23, HX-41 and HX-43. The ZL rows and HX-44 give their own.
constexpr std::array<int, 4> kHxSpeeds{60, 50, 37, 25};
// The mobile models with WiFi, USB and Bluetooth share these.
constexpr Interfaces kWifiUsbBluetooth{.wifi = true, .usb = true, .bluetooth = true};

}  // namespace

// The table is a function-local static, built once on first use, so the vector and any reference
// or index handed out stay valid for the program's life. Members a row leaves out take ModelRow's
// defaults. Row order matters, because ModelIndexByName returns the first match and its indices
// count from the top of this list.
const std::vector<ModelRow>& Models() {
    // Identity names are what the printers really report; several differ from
    // the marketing name (no hyphen, or a suffix). Models without a knife
    // feed the paper to the tear-off edge instead of cutting.
    static const std::vector<ModelRow> models = {
        {
            .modelName = "MQ-21",
            .identityName = "MQ-21",
            .paperWidth = 384,
            .logoFormat = kLsb,
            .tearOff = true,
            .battery = Battery::kFull,
            .serialNumber = true,
            .clock = true,
            .optionString = kTenOptions,
            .paren = ParenCommand::kOptionString,
        },
        {
            .modelName = "MQ-22",
            .identityName = "MQ-22",
            .paperWidth = 384,
            .logoFormat = kLsb,
            .tearOff = true,
            .soundParameter = true,
            .battery = Battery::kFull,
            .serialNumber = true,
            .clock = true,
            .optionString = kTenOptions,
            .paren = ParenCommand::kTextParameters,
        },
        {
            .modelName = "MQ-23",
            .identityName = "MQ-23",
            .paperWidth = 384,
            .logoFormat = kMsb,
            .tearOff = true,
            .codePageCommand = 'u',
            .interfaces = kWifiUsbBluetooth,
            .flagsLayout = FlagsLayout::kPlain,
            .identityOptions = IdentityOptions::kTen,
            .battery = Battery::kFull,
            .serialNumber = true,
            .clock = true,
            .optionString = kTenOptions,
            .paren = ParenCommand::kOptionString,
            .speeds = kHxSpeeds,
        },
        {
            .modelName = "RQ-8",
            .identityName = "RQ-8",
            .paperWidth = 384,
            .logoFormat = kLsb,
            .tearOff = true,
            .codePageCommand = 'u',
            .battery = Battery::kFull,
            .serialNumber = true,
            .paren = ParenCommand::kBinaryParameters,
        },
        {
            .modelName = "HX-41",
            .identityName = "HX-41",
            .paperWidth = 384,
            .logoFormat = kMsb,
            .tearOff = true,
            .codePageCommand = 'u',
            .interfaces = kWifiUsbBluetooth,
            .flagsLayout = FlagsLayout::kPlain,
            .identityOptions = IdentityOptions::kTen,
            .battery = Battery::kFull,
            .serialNumber = true,
            .clock = true,
            .optionString = kTenOptions,
            .paren = ParenCommand::kOptionString,
            .speeds = kHxSpeeds,
        },
        {
            .modelName = "HX-43",
            .identityName = "HX-43",
            .paperWidth = 576,
            .logoFormat = kMsb,
            .tearOff = true,
            .codePageCommand = 'u',
            .interfaces = kWifiUsbBluetooth,
            .flagsLayout = FlagsLayout::kOptionsField1,
            .battery = Battery::kFull,
            .serialNumber = true,
            .clock = true,
            .optionString = kTenOptions,
            .paren = ParenCommand::kOptionString,
            .speeds = kHxSpeeds,
        },
        {
            .modelName = "ZL-11",
            .identityName = "ZL11H",
            .paperWidth = 384,
            .logoFormat = kLsb,
            .tearOff = true,
            .battery = Battery::kTemperature,
            .serialNumber = true,
            .clock = true,
            .speeds = {50, 42, 33, 25},
        },
        {
            .modelName = "ZL-12",
            .identityName = "ZL-12",
            .paperWidth = 576,
            .logoFormat = kLsb,
            .serialNumber = true,
            .clock = true,
            .optionString = kTenOptions,
            .paren = ParenCommand::kOptionString,
        },
        {
            .modelName = "ZL-13",
            .identityName = "ZL13",
            .paperWidth = 432,
            .logoFormat = kLsb,
            .serialNumber = true,
            .clock = true,
            .speeds = {130, 118, 106, 94},
        },
        {
            .modelName = "ZL-31",
            .identityName = "ZL31",
            .paperWidth = 576,
            .logoFormat = kLsb,
            .battery = Battery::kTemperature,
            .serialNumber = true,
            .clock = true,
            .paren = ParenCommand::kBinaryParameters,
            .speeds = {100, 83, 66, 50},
        },
        {
            .modelName = "ZL-71",
            .identityName = "ZL71",
            .paperWidth = 608,
            .logoFormat = LogoFormat::kColumns,
            .battery = Battery::kTemperature,
            .clock = true,
        },
        {
            .modelName = "ZL-72",
            .identityName = "ZL-72",
            .paperWidth = 576,
            .logoFormat = kMsb,
            .codePageCommand = 'u',
            .interfaces = {.wifi = true, .lan = true, .usb = true, .bluetooth = true},
            .flagsLayout = FlagsLayout::kOptionsField0,
            .battery = Battery::kTemperature,
            .serialNumber = true,
            .clock = true,
            .optionString = kThirteenOptions,
            .paren = ParenCommand::kOptionString,
            .speeds = {220, 150, 100, 50},
        },
        {
            .modelName = "HX-44",
            .identityName = "HX-44",
            .paperWidth = 832,
            .logoFormat = kMsb,
            .tearOff = true,
            .codePageCommand = 'u',
            .interfaces = kWifiUsbBluetooth,
            .flagsLayout = FlagsLayout::kDiscoverableByte13,
            .identityOptions = IdentityOptions::kFifteen,
            .battery = Battery::kFull,
            .serialNumber = true,
            .clock = true,
            .optionString = kFifteenOptions,
            .paren = ParenCommand::kOptionString,
            .speeds = {154, 120, 80, 50},
        },
    };
    // Callers receive a reference to the one shared table, not a copy.
    return models;
}

// Matches either the model name or the identity name, ignoring case: "zl13" and "ZL-13" both give
// 8, "hx-44" gives 12, and an unknown name gives -1.
int ModelIndexByName(std::string_view name) {
    const auto& models = Models();
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (EqualIgnoringCase(name, models[i].modelName) || EqualIgnoringCase(name, models[i].identityName)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A name longer than 22 bytes is cut, and a shorter one is padded with spaces. Firmware is cut to
// three bytes or padded with '0'. Name "ZL13" with firmware "12" gives "ZL13", 18 spaces, then
// "120".
std::vector<uint8_t> IdentityReply(std::string_view name, std::string_view firmware, const uint8_t (&capability)[2],
                                   const uint8_t (&config)[2]) {
    // Starting from zeros is what leaves bytes 25, 26 and 29 empty.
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
