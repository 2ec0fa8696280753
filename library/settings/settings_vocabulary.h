#pragma once

// The settings' vocabulary, made from the one list in
// settings_vocabulary.def: the ids, the key table with each entry's flags
// and value form, and the items of the interface commands. Checked while
// compiling, so that a row added, moved or mistyped cannot leave the parts
// disagreeing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace morvane::settings {

// The 75 settings by their position in the table.
enum SettingId : int {
#define MORVANE_SETTING(name, key, flags, value, interface, tag, wire) k##name,
#include "settings/settings_vocabulary.def"
#undef MORVANE_SETTING
};

// What kind of value an entry holds.
enum SettingFlag : std::uint8_t {
    // Never written to a trace line, standard error or a log: shown as ***.
    kSecret = 1,
    // No model sends it back to the printer: a change stays in the table.
    kReadOnly = 2,
    // Changes by itself: read from the printer again on every get.
    kLive = 4,
    // Belongs to one printer: copied to another it would be wrong.
    kDeviceSpecific = 8,
};

// What an application may write into an entry.
enum class ValueForm : std::uint8_t {
    kText,       // any text
    kCharacter,  // one character
    kOnOff,      // "0" or "1"
    kNumber,     // decimal, within the entry's minimum and maximum
    kAddress,    // dotted IPv4 address, or empty
    kClock,      // "YYYY/MM/DD hh:mm:ss"
};

struct ValueRule {
    ValueForm form;
    std::int32_t minimum;
    std::int32_t maximum;
};

// The interface whose query reply and set command carry an entry.
enum class Interface : std::uint8_t { kNone, kWifi, kLan, kUsb, kBluetooth };

// How an interface item's value looks inside the printer's commands.
enum class WireForm : std::uint8_t {
    kPlain,           // the text as it is
    kFirstCharacter,  // one character of the reply
    kUsbClass,        // one character; an empty reply item means "P"
    kAddress,         // eight hexadecimal digits, or empty
    kPort,            // four hexadecimal digits, high byte first; empty reads 9100
    kDhcp,            // "D" on, "F" off
    kBit,             // bit 0 of the reply's character
    kHexDigit,        // one hexadecimal digit in the reply
    kNetworkText,     // text of at most 99 characters in the reply
};

struct SettingDefinition {
    std::string_view key;
    std::uint8_t flags;
    ValueRule value;
    Interface interface;
    std::uint8_t tag;
    WireForm wire;
};

namespace vocabulary {

constexpr ValueRule Text{ValueForm::kText, 0, 0};
constexpr ValueRule Character{ValueForm::kCharacter, 0, 0};
constexpr ValueRule OnOff{ValueForm::kOnOff, 0, 0};
constexpr ValueRule Address{ValueForm::kAddress, 0, 0};
constexpr ValueRule Clock{ValueForm::kClock, 0, 0};
constexpr ValueRule Number(std::int32_t minimum, std::int32_t maximum) {
    return {ValueForm::kNumber, minimum, maximum};
}

}  // namespace vocabulary

// Keys, flags, value forms and interface items in table order.
inline constexpr SettingDefinition kSettingDefinitions[] = {
#define MORVANE_SETTING(name, key, flags, value, interface, tag, wire) \
    {key,                                                              \
     static_cast<std::uint8_t>(flags),                                 \
     vocabulary::value,                                                \
     Interface::k##interface,                                          \
     static_cast<std::uint8_t>(tag),                                   \
     WireForm::k##wire},
#include "settings/settings_vocabulary.def"
#undef MORVANE_SETTING
};

inline constexpr int kSettingCount = static_cast<int>(std::size(kSettingDefinitions));

// A key field of the table holds 49 characters and its terminator.
inline constexpr std::size_t kSettingKeySize = 50;

inline constexpr bool IsSecret(SettingId id) { return (kSettingDefinitions[id].flags & kSecret) != 0; }
inline constexpr bool IsReadOnly(SettingId id) { return (kSettingDefinitions[id].flags & kReadOnly) != 0; }
inline constexpr bool IsLive(SettingId id) { return (kSettingDefinitions[id].flags & kLive) != 0; }

// The value as a trace line may show it.
inline constexpr std::string_view TraceableValue(SettingId id, std::string_view value) {
    return IsSecret(id) ? std::string_view("***") : value;
}

namespace vocabulary {

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The section an interface's entries are named by.
constexpr std::string_view SectionOf(Interface interface) {
    switch (interface) {
        case Interface::kWifi:
            return "WiFi";
        case Interface::kLan:
            return "LAN";
        case Interface::kUsb:
            return "USB";
        case Interface::kBluetooth:
            return "Bluetooth";
        case Interface::kNone:
            break;
    }
    return {};
}

constexpr bool KeysWellFormed() {
    for (const SettingDefinition& entry : kSettingDefinitions) {
        const std::size_t colon = entry.key.find(':');
        if (colon == 0 || colon == std::string_view::npos || colon + 1 == entry.key.size()) return false;
        if (entry.key.size() >= kSettingKeySize) return false;
        for (const char c : entry.key)
            if (c <= ' ' || c > '~') return false;
    }
    return true;
}

// Lookups compare keys without regard to case: two keys that differ only
// in case would make the second unreachable.
constexpr bool KeysDistinct() {
    for (std::size_t i = 0; i < std::size(kSettingDefinitions); ++i)
        for (std::size_t j = i + 1; j < std::size(kSettingDefinitions); ++j)
            if (SameKey(kSettingDefinitions[i].key, kSettingDefinitions[j].key)) return false;
    return true;
}

// An interface's entries are its section's, and only they; each tag names
// one entry of its interface; an entry outside the commands has the plain form.
constexpr bool InterfaceItemsConsistent() {
    for (std::size_t i = 0; i < std::size(kSettingDefinitions); ++i) {
        const SettingDefinition& entry = kSettingDefinitions[i];
        const std::string_view section = entry.key.substr(0, entry.key.find(':'));
        for (const Interface interface : {Interface::kWifi, Interface::kLan, Interface::kUsb, Interface::kBluetooth})
            if ((section == SectionOf(interface)) != (entry.interface == interface)) return false;
        if (entry.interface == Interface::kNone && entry.tag != 0) return false;
        if (entry.tag == 0 && entry.wire != WireForm::kPlain) return false;
        if (entry.tag >= 0x20) return false;  // tags are control bytes: a value character would read as one
        for (std::size_t j = i + 1; j < std::size(kSettingDefinitions); ++j)
            if (entry.tag != 0 && kSettingDefinitions[j].interface == entry.interface &&
                kSettingDefinitions[j].tag == entry.tag)
                return false;
    }
    return true;
}

// What an application may write agrees with how the entry is handled.
constexpr bool ValueRulesConsistent() {
    for (const SettingDefinition& entry : kSettingDefinitions) {
        const ValueRule& rule = entry.value;
        if (rule.form == ValueForm::kNumber ? rule.minimum > rule.maximum : rule.minimum != 0 || rule.maximum != 0)
            return false;
        if (entry.wire == WireForm::kAddress && rule.form != ValueForm::kAddress) return false;
        if (entry.wire == WireForm::kPort && (rule.form != ValueForm::kNumber || rule.maximum > 0xFFFF)) return false;
        if (entry.wire == WireForm::kHexDigit && (rule.form != ValueForm::kNumber || rule.maximum > 0xF)) return false;
    }
    return true;
}

constexpr std::size_t ItemCount(Interface interface) {
    std::size_t count = 0;
    for (const SettingDefinition& entry : kSettingDefinitions)
        if (entry.interface == interface && entry.tag != 0) ++count;
    return count;
}

// The interface's items in the order of their tags, as the set commands send them.
template <Interface kInterface>
constexpr auto ItemsOf() {
    std::array<SettingId, ItemCount(kInterface)> items{};
    std::size_t count = 0;
    for (int id = 0; id < static_cast<int>(std::size(kSettingDefinitions)); ++id) {
        if (kSettingDefinitions[id].interface != kInterface || kSettingDefinitions[id].tag == 0) continue;
        std::size_t at = count++;
        for (; at > 0 && kSettingDefinitions[items[at - 1]].tag > kSettingDefinitions[id].tag; --at)
            items[at] = items[at - 1];
        items[at] = static_cast<SettingId>(id);
    }
    return items;
}

template <Interface kInterface>
inline constexpr auto kItems = ItemsOf<kInterface>();

}  // namespace vocabulary

static_assert(kSettingCount == 75, "every printer's table has 75 entries");
static_assert(vocabulary::KeysWellFormed(), "a key is \"Section:Key\" of at most 49 printable characters");
static_assert(vocabulary::KeysDistinct(), "two keys differ only in letter case");
static_assert(vocabulary::InterfaceItemsConsistent(), "interface items disagree with their sections or tags");
static_assert(vocabulary::ValueRulesConsistent(), "a value form disagrees with its entry's wire form or flags");

// The entries an interface's commands carry, in tag order.
constexpr std::span<const SettingId> InterfaceItems(Interface interface) {
    switch (interface) {
        case Interface::kWifi:
            return vocabulary::kItems<Interface::kWifi>;
        case Interface::kLan:
            return vocabulary::kItems<Interface::kLan>;
        case Interface::kUsb:
            return vocabulary::kItems<Interface::kUsb>;
        case Interface::kBluetooth:
            return vocabulary::kItems<Interface::kBluetooth>;
        case Interface::kNone:
            break;
    }
    return {};
}

// The entry an interface item's tag stands for; -1 when it stands for none.
constexpr int InterfaceItem(Interface interface, int tag) {
    for (const SettingId id : InterfaceItems(interface))
        if (kSettingDefinitions[id].tag == tag) return id;
    return -1;
}

}  // namespace morvane::settings
