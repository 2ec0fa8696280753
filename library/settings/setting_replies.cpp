/*
 * Turns the printer's replies to the settings queries into fills, pairs of an entry and its value
 * text, and formats the identity and capability values. Fixed-size binary replies (battery, clock)
 * are decoded byte by byte, and the comma-separated configuration reply is read by field position.
 * In interface replies, each tag byte is looked up through InterfaceItem and its value converted
 * by the entry's WireForm in ReplyValue, the reverse of the forms the set commands send. A value
 * that does not convert is left out of the fills, and serial-number or Bluetooth replies too short
 * to read give none.
 */
#include "settings/setting_replies.h"

#include <cstdio>
#include <cstring>

#include "settings/settings_codec.h"

namespace morvane::settings {
namespace {

// Density codes 0 to 6 as percentages; the caller checks the range before indexing.
constexpr int kDensityPercent[] = {60, 75, 90, 100, 120, 140, 160};
// A network name or password the printer keeps holds at most 99 characters.
constexpr std::size_t kMaxNetworkText = 99;
constexpr int kAddressDigits = 8;
constexpr int kPortDigits = 4;
constexpr std::string_view kDefaultPort = "9100";
constexpr std::string_view kDefaultUsbClass = "P";
constexpr std::size_t kSerialNumberChars = 13;

std::string Flag(bool set) { return set ? "1" : "0"; }

// "%d.%d" of tenths, with the sign in front for a negative reading.
std::string Tenths(int value) {
    // For example, 78 gives "7.8" and -5 gives "-0.5"; the sign is added by hand because -5 / 10
    // is 0 and would lose it.
    char text[32];
    const int magnitude = value < 0 ? -value : value;
    std::snprintf(text, sizeof text, "%s%d.%d", value < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    return text;
}

// One option character or identity flag: "Bluetooth:Discoverable" is
// carried inverted.
Fill OptionFill(int id, char option) {
    const auto setting = static_cast<SettingId>(id);
    // A '0' from the printer means discoverable, so '0' becomes "1".
    if (setting == kBluetoothDiscoverable) return {setting, Flag(option == '0')};
    return {setting, std::string(1, option)};
}

// Each separator ends a field, so "a,,b" gives a, an empty field and b; a trailing comma gives a
// last empty field, and empty text gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        fields.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return fields;
        at = end + 1;
    }
}

// ---- tagged interface replies

struct Item {
    std::uint8_t tag;
    std::string_view value;
};

// Tags are control bytes; bytes from 0x80 up are value characters, as the
// set commands send them (network and device names are often UTF-8).
bool IsTag(std::uint8_t byte) { return byte < 0x20; }

// Items: a tag byte, then the run of value characters after it.
std::vector<Item> TaggedItems(std::string_view reply, std::uint8_t lowestValueChar) {
    // Bytes before the first tag are skipped. A value runs until a byte below lowestValueChar;
    // that byte is not consumed, so when it is a tag it starts the next item. With 0x0A, bytes
    // 0x0A to 0x1F inside a value stay part of it; with 0x20, every control byte ends the value.
    std::vector<Item> items;
    std::size_t at = 0;
    while (at < reply.size()) {
        const auto byte = static_cast<std::uint8_t>(reply[at++]);
        if (!IsTag(byte)) continue;  // outside any item
        const std::size_t start = at;
        while (at < reply.size()) {
            const auto c = static_cast<std::uint8_t>(reply[at]);
            if (c < lowestValueChar) break;
            ++at;
        }
        // A tag with no value characters after it gives an empty value.
        items.push_back({byte, reply.substr(start, at - start)});
    }
    return items;
}

// 8 hexadecimal digits to a dotted address; empty stays empty.
bool AddressValue(std::string_view value, std::string& out) {
    if (value.empty()) {
        out.clear();
        return true;
    }
    // Anything other than exactly 8 hex digits is refused; the four bytes print as decimal numbers
    // joined by dots.
    if (value.size() != kAddressDigits) return false;
    const auto bytes = HexToBytes(value);
    if (!bytes) return false;
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]);
    out = text;
    return true;
}

// 4 hexadecimal digits, high byte first, to a decimal port; empty: 9100.
bool PortValue(std::string_view value, std::string& out) {
    if (value.empty()) {
        out = kDefaultPort;
        return true;
    }
    if (value.size() != kPortDigits) return false;
    const auto bytes = HexToBytes(value);
    if (!bytes) return false;
    // High byte first: "238C" gives 0x23 << 8 | 0x8C = 9100.
    out = std::to_string((*bytes)[0] << 8 | (*bytes)[1]);
    return true;
}

// Bit 0 of the first character; empty: "0".
std::string BitValue(std::string_view value) { return value.empty() ? "0" : Flag((value[0] & 1) != 0); }

// One hexadecimal digit; empty: "0".
bool DigitValue(std::string_view value, std::string& out) {
    if (value.empty()) {
        out = "0";
        return true;
    }
    const auto c = value[0];
    // Only digits and uppercase A to F are accepted, so "B" gives "11" and a lowercase letter
    // fails.
    if (c >= '0' && c <= '9')
        out = std::to_string(c - '0');
    else if (c >= 'A' && c <= 'F')
        out = std::to_string(c - 'A' + 10);
    else
        return false;
    return true;
}

bool NetworkText(std::string_view value, std::string& out) {
    // A text longer than 99 characters is refused; nothing is cut.
    if (value.size() > kMaxNetworkText) return false;
    out = value;
    return true;
}

// The entry's value from its reply item; false when the item does not
// have the item's form.
bool ReplyValue(WireForm form, std::string_view raw, std::string& out) {
    switch (form) {
        case WireForm::kAddress:
            return AddressValue(raw, out);
        case WireForm::kPort:
            return PortValue(raw, out);
        case WireForm::kDhcp:
            // Only a leading D reads as DHCP on.
            out = Flag(!raw.empty() && raw[0] == 'D');
            return true;
        case WireForm::kBit:
            out = BitValue(raw);
            return true;
        case WireForm::kHexDigit:
            return DigitValue(raw, out);
        case WireForm::kNetworkText:
            return NetworkText(raw, out);
        case WireForm::kUsbClass:
            // An empty USB class reads as "P"; otherwise only its first character is kept.
            out = raw.empty() ? std::string(kDefaultUsbClass) : std::string(1, raw[0]);
            return true;
        case WireForm::kFirstCharacter:
            out = raw.substr(0, 1);
            return true;
        case WireForm::kPlain:
            break;
    }
    // kPlain keeps the raw value as it is.
    out = raw;
    return true;
}

// Adds the entry when the reply's value converts.
void AddItem(Fills& fills, SettingId id, std::string_view raw) {
    std::string value;
    // A value that does not convert adds nothing for that entry.
    if (ReplyValue(kSettingDefinitions[id].wire, raw, value)) fills.push_back({id, std::move(value)});
}

// The interface's entries from the tagged items of its query reply.
Fills TaggedFills(Interface interface, std::string_view reply, std::uint8_t lowestValueChar, Fills fills) {
    // Tags that have no entry for this interface (InterfaceItem below 0) are skipped; fills passed
    // in, such as an enabled flag, come first.
    for (const Item& item : TaggedItems(reply, lowestValueChar))
        if (const int id = InterfaceItem(interface, item.tag); id >= 0)
            AddItem(fills, static_cast<SettingId>(id), item.value);
    return fills;
}

}  // namespace

// Prints key="value" through TraceableValue, the same shown form that the Set trace uses.
void PrintTo(const Fill& fill, std::ostream* out) {
    *out << kSettingDefinitions[fill.id].key << "=\"" << TraceableValue(fill.id, fill.value) << '"';
}

std::string FirmwareText(int firmwareVersion) {
    // Version 123 reads "1.23": the hundreds, a dot, then the remainder.
    return std::to_string(firmwareVersion / 100) + "." + std::to_string(firmwareVersion % 100);
}

Fills ParseBatteryReply(std::span<const std::uint8_t, kBatteryReplySize> reply, const BatteryTable& table) {
    const bool isSigned = table.reading != BatteryReading::kUnsigned;
    // Each byte is offset by 32; signed tables read the result as a two's-complement byte, so 0x10
    // gives -16 instead of 240.
    const auto reading = [&](std::uint8_t byte) {
        const auto shifted = static_cast<std::uint8_t>(byte - 32);
        return isSigned ? static_cast<int>(static_cast<std::int8_t>(shifted)) : static_cast<int>(shifted);
    };
    // Byte 1 is the head temperature, and the temperature-only table reads nothing else; byte 0 is
    // the voltage, shown in tenths.
    const std::string temperature = std::to_string(reading(reply[1]));
    if (table.reading == BatteryReading::kTemperatureOnly) return {{kIdentificationHeadTemperature, temperature}};
    const int voltage = reading(reply[0]);
    int charge = 0;
    // The highest k whose threshold the voltage reaches gives 10k percent: reaching thresholds[6]
    // but none above gives 70, and a voltage below thresholds[0] gives 0.
    for (int k = 10; k >= 1; --k) {
        if (voltage >= table.thresholds[static_cast<std::size_t>(k - 1)]) {
            charge = 10 * k;
            break;
        }
    }
    return {{kIdentificationBatteryLevel, Tenths(voltage)},
            {kIdentificationBatteryLevelPercent, std::to_string(charge)},
            {kIdentificationHeadTemperature, temperature}};
}

Fills ParseClockReply(std::span<const std::uint8_t, kClockReplySize> reply) {
    int field[7];
    // Field i is the two ASCII digits at 3i and 3i+1, with the byte after them skipped; any
    // non-digit gives no fills.
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t tens = reply[static_cast<std::size_t>(3 * i)];
        const std::uint8_t ones = reply[static_cast<std::size_t>(3 * i + 1)];
        if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return {};
        field[i] = (tens - '0') * 10 + (ones - '0');
    }
    char text[96];
    // Field 3 is not used; the text has the yyyy/mm/dd hh:mm:ss form that ClockPlan accepts, with
    // the year counted from 2000.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", 2000 + field[0], field[1], field[2], field[4],
                  field[5], field[6]);
    return {{kGeneralRTC, text}};
}

Fills ParseSerialNumberReply(std::string_view reply) {
    // Fewer than 13 characters give no fill; any characters past the 13th are ignored.
    if (reply.size() < kSerialNumberChars) return {};
    std::string text;
    // The 13 characters are grouped 3-6-2-2, so "abcdefghijklm" becomes "abc-defghi-jk-lm".
    text.append(reply.substr(0, 3)).append("-").append(reply.substr(3, 6)).append("-");
    text.append(reply.substr(9, 2)).append("-").append(reply.substr(11, 2));
    return {{kIdentificationSerialNumber, text}};
}

std::string CapabilitiesText(const PrinterInfo& info, std::string_view wifiEnabled, std::string_view lanEnabled) {
    // Item index -> capability flag; items 12 and 13 are the interfaces.
    constexpr int kFlagOfItem[12] = {1, 2, 10, 7, 0, 6, 11, 12, 3, 8, 5, 9};
    // Any enabled text other than exactly "0", empty included, counts as 1.
    const auto on = [](std::string_view value) { return value == "0" ? 0 : 1; };
    std::string text;
    // The result is item:value pairs joined by commas, such as "0:1,1:0"; item 0 reads flag 1 and
    // item 4 reads flag 0.
    for (int item = 0; item < 14; ++item) {
        const int value =
            item < 12 ? info.capabilityFlags[kFlagOfItem[item]] : on(item == 12 ? wifiEnabled : lanEnabled);
        if (!text.empty()) text += ',';
        text += std::to_string(item) + ':' + std::to_string(value);
    }
    return text;
}

Fills IdentityFills(const PrinterInfo& info, const IdentityDefaults& defaults, const SettingsTable& table) {
    // strnlen bounds the name by its array, so a name that fills the array without a terminator is
    // still read whole.
    Fills fills{{kIdentificationName, std::string(info.name, strnlen(info.name, sizeof info.name))}};
    // A firmware version of 0 or below adds no fill.
    if (info.firmwareVersion > 0) fills.push_back({kIdentificationFirmwareVersion, FirmwareText(info.firmwareVersion)});
    for (const Default& entry : defaults.values)
        if (!table[entry.id].available) fills.push_back({entry.id, std::string(entry.value)});
    if (!defaults.availablePrintSpeeds.empty())
        fills.push_back({kIdentificationAvailablePrintSpeeds, std::string(defaults.availablePrintSpeeds)});
    return fills;
}

Fills ParsePrinterFlagsReply(std::string_view reply, PrinterFlagsLayout layout, OptionLayout options,
                             const SpeedTable* speeds) {
    if (layout == PrinterFlagsLayout::kNone) return {};
    const auto fields = SplitFields(reply, ',');
    // The country is field 3 for the plain and options-in-field-1 layouts and field 2 otherwise;
    // the five fields after it follow in fixed order, and each is skipped when the reply is too
    // short.
    const bool fromField3 = layout == PrinterFlagsLayout::kPlain || layout == PrinterFlagsLayout::kOptionsField1;
    const std::size_t first = fromField3 ? 3 : 2;
    const auto field = [&](std::size_t i) -> const std::string_view* {
        return i < fields.size() ? &fields[i] : nullptr;
    };
    Fills fills;
    if (const auto* f = field(first)) fills.push_back({kPrintCountry, std::string(*f)});
    if (const auto* f = field(first + 1)) fills.push_back({kPrintCodePage, std::string(*f)});
    if (const auto* f = field(first + 2)) {
        const int code = LeadingNumber(*f);
        // A density code outside 0 to 6 adds no fill.
        if (code >= 0 && code < 7) fills.push_back({kPrintDensity, std::to_string(kDensityPercent[code])});
    }
    if (const auto* f = field(first + 3); f != nullptr && speeds != nullptr) {
        const int code = LeadingNumber(*f);
        // Speed codes 0 to 3 index the model's speed table; other codes add no fill.
        if (code >= 0 && code < 4) fills.push_back({kPrintSpeed, std::to_string(speeds->speeds[code])});
    }
    if (const auto* f = field(first + 4)) fills.push_back({kGeneralTimeout, std::string(*f)});
    if (const auto* f = field(first + 5)) fills.push_back({kPrintEuroPosition, std::string(*f)});
    if (speeds != nullptr) fills.push_back({kIdentificationAvailablePrintSpeeds, std::string(speeds->availableText)});

    std::string_view optionChars;
    // The option characters come from field 1 or field 0, depending on the layout; layout position
    // i maps character i, and unused positions are skipped.
    if (layout == PrinterFlagsLayout::kOptionsField1 && fields.size() > 1) optionChars = fields[1];
    if (layout == PrinterFlagsLayout::kOptionsField0) optionChars = fields[0];
    for (std::size_t i = 0; i < options.size() && i < optionChars.size(); ++i)
        if (options[i] != kUnused) fills.push_back(OptionFill(options[i], optionChars[i]));
    if (layout == PrinterFlagsLayout::kDiscoverableByte13 && reply.size() > 13)
        fills.push_back({kBluetoothDiscoverable, Flag(reply[13] != '1')});
    return fills;
}

Fills IdentityFlagFills(const PrinterInfo& info, OptionLayout layout) {
    Fills fills;
    // The loop is bounded by both the layout and the configFlags array; any non-zero flag becomes
    // '1' before OptionFill.
    for (std::size_t flag = 0; flag < layout.size() && flag < sizeof info.configFlags; ++flag)
        if (layout[flag] != kUnused) fills.push_back(OptionFill(layout[flag], info.configFlags[flag] != 0 ? '1' : '0'));
    return fills;
}

Fills SoundParameterFills(int value) {
    // The reverse of SoundParameterPlan: bit 0 is not read, so 19 gives power-on and bell on, with
    // MSR and barcode off.
    return {{kSoundPowerOn, Flag((value & 2) != 0)},
            {kSoundMSR, Flag((value & 4) != 0)},
            {kSoundBarcode, Flag((value & 8) != 0)},
            {kSoundBell, Flag((value & 16) != 0)}};
}

Fills ParseWifiReply(std::string_view reply) {
    // An answer to the query marks WiFi enabled; here any control byte ends a value, while LAN and
    // USB values may hold bytes 0x0A to 0x1F.
    return TaggedFills(Interface::kWifi, reply, 0x20, {{kWiFiEnabled, "1"}});
}

Fills ParseLanReply(std::string_view reply) { return TaggedFills(Interface::kLan, reply, 0x0A, {{kLANEnabled, "1"}}); }

// USB has no enabled entry to fill.
Fills ParseUsbReply(std::string_view reply) { return TaggedFills(Interface::kUsb, reply, 0x0A, {}); }

Fills ParseBluetoothReply(std::string_view reply) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t at = 0; at < reply.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(reply[at]);
        // Any byte below 0x0A separates fields, so two such bytes in a row give an empty field.
        if (byte < 0x0A) {
            fields.push_back(reply.substr(start, at - start));
            start = at + 1;
        }
    }
    fields.push_back(reply.substr(start));
    // The reply's fields stand where the set command's tags do.
    const auto items = InterfaceItems(Interface::kBluetooth);
    // Each entry's tag is its field index; a reply with no field for the last item gives no fills
    // at all.
    if (fields.size() <= kSettingDefinitions[items.back()].tag) return {};
    Fills fills;
    for (const SettingId id : items) AddItem(fills, id, fields[kSettingDefinitions[id].tag]);
    return fills;
}

// Capability flag 6 gives the Bluetooth enabled entry.
Fill BluetoothEnabledFill(const PrinterInfo& info) { return {kBluetoothEnabled, Flag(info.capabilityFlags[6] != 0)}; }

}  // namespace morvane::settings
