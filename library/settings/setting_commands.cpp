/*
 * Turns changed entries of the settings table into write plans: the command bytes to send, the
 * wait after each command, the entries to mark done once all commands are out, and the changed
 * entries whose values cannot be encoded. Each plan function builds from the table and its own
 * arguments alone, and most return an empty plan when their entry is unchanged. Helpers in the
 * anonymous namespace build one-command plans, map line speeds to their two code forms, check
 * clock values and convert interface values to the form the set command carries.
 */
#include "settings/setting_commands.h"

#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "settings/setting_command_bytes.h"

namespace morvane::settings {
namespace {

using command::kEsc;
using command::kGs;

// Any non-zero flag counts as changed, not only the 1 that Set writes.
bool Changed(const SettingsTable& table, SettingId id) { return table[id].changed != 0; }
std::string_view ValueOf(const SettingsTable& table, SettingId id) { return table[id].value; }
// Keeps the low 8 bits: 0x1234 gives 0x34.
std::uint8_t LowByte(int number) { return static_cast<std::uint8_t>(number & 0xFF); }
// The entry's leading number, as LeadingNumber reads it from the stored text.
int NumberOf(const SettingsTable& table, SettingId id) { return LeadingNumber(ValueOf(table, id)); }

// A plan of one command; done lists the entries whose flags are cleared once the command is out,
// and it is empty unless given.
WritePlan One(Bytes bytes, int waitMs, std::vector<SettingId> done = {}) {
    return {{Command{std::move(bytes), waitMs}}, std::move(done), {}};
}
// Copies a fixed command array, such as kReset, into a one-command plan with no entries done.
WritePlan One(std::span<const std::uint8_t> bytes, int waitMs) {
    return One(Bytes(bytes.begin(), bytes.end()), waitMs);
}

// Nothing to send: the entry's value cannot be carried.
WritePlan Unsent(std::vector<SettingId> ids) { return {{}, {}, std::move(ids)}; }

// Line speeds and their codes in the two command forms.
struct LineSpeed {
    int bitsPerSecond;
    std::uint8_t escSCode;
    std::uint8_t parameterCode;
};
// The parameter code is the row's index, 0 to 7, while the ESC S codes for 38400 and 57600 are 7
// and 5, out of order; lookups go by bitsPerSecond, so a speed must match a row exactly.
constexpr LineSpeed kLineSpeeds[] = {{1200, 0, 0},  {2400, 1, 1},  {4800, 2, 2},  {9600, 3, 3},
                                     {19200, 4, 4}, {38400, 7, 5}, {57600, 5, 6}, {115200, 6, 7}};

// Gregorian rule: a leap year is divisible by 4 and not by 100, or is divisible by 400.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool ValidTime(int year, int month, int day, int hour, int minute, int second) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The years are limited to 2000 to 2099 because the set command carries the year as two digits
    // counted from 2000.
    if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    // February gains its 29th day only in a leap year; the day is then checked against this month
    // length.
    const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    return day <= days && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// The interface's name as its set command spells it.
std::string_view NameOf(Interface interface) {
    switch (interface) {
        case Interface::kWifi:
            return "WIFI:";
        case Interface::kLan:
            return "LAN:";
        case Interface::kUsb:
            return "Usb:";
        case Interface::kBluetooth:
        case Interface::kNone:
            break;
    }
    // Bluetooth and kNone both fall through to the Bluetooth name.
    return "BTH:";
}

// The item's value as sent; false when the value cannot be sent.
bool SentValue(WireForm form, std::string_view value, std::string& out) {
    switch (form) {
        case WireForm::kAddress: {
            if (value.empty()) {
                out.clear();
                return true;
            }
            // A non-empty address must convert through IpToHex; if it does not, the value cannot
            // be sent.
            const auto hex = IpToHex(value);
            if (!hex) return false;
            out = *hex;
            return true;
        }
        case WireForm::kPort: {
            // The port must be plain decimal and at most 65535; it goes as two bytes, high first,
            // so 9100 becomes 0x23 then 0x8C in hex text.
            if (!IsDecimal(value) || LeadingNumber(value) > 0xFFFF) return false;
            const int port = LeadingNumber(value);
            out = BytesToHex(Bytes{LowByte(port >> 8), LowByte(port)});
            return true;
        }
        case WireForm::kDhcp:
            // Only "0" sends F; any other value, empty included, sends D, which the reply parser
            // reads back as "1".
            out = value == "0" ? "F" : "D";
            return true;
        case WireForm::kPlain:
        case WireForm::kFirstCharacter:
        case WireForm::kUsbClass:
        case WireForm::kBit:
        case WireForm::kHexDigit:
        case WireForm::kNetworkText:
            break;
    }
    // A byte below 0x20 would read as the tag of another item or end the
    // command; bytes from 0x80 up go as they are (network names are often UTF-8).
    for (const char c : value)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    out = value;
    return true;
}

}  // namespace

// The printer's reset, with no wait after it and no entries done.
WritePlan ResetPlan() { return One(command::kReset, 0); }

WritePlan OptionStringPlan(const SettingsTable& table, OptionLayout layout, bool alwaysSent) {
    // A model with no option layout sends no option string.
    if (layout.empty()) return {};
    Bytes bytes{kGs, command::kParameter};
    std::vector<SettingId> carried;
    bool anyChanged = false;
    // Each layout position becomes one character after GS ): '.' for an unused position or for an
    // unchanged or empty entry, otherwise the entry's first character. For example, layout {A,
    // kUnused, B} with only B changed to "1" gives GS ) . . 1.
    for (const int position : layout) {
        if (position == kUnused) {
            bytes.push_back('.');
            continue;
        }
        const auto id = static_cast<SettingId>(position);
        // Every mapped entry is listed as done, whether changed or not, so one send clears all
        // their flags together.
        carried.push_back(id);
        const std::string_view value = ValueOf(table, id);
        if (!Changed(table, id) || value.empty()) {
            bytes.push_back('.');
            continue;
        }
        anyChanged = true;
        // One position holds one character: a longer value would shift every
        // option after it.
        char option = value[0];
        // Discoverable is stored as 1 for on but sent inverted, matching OptionFill on the reply
        // side.
        if (id == kBluetoothDiscoverable) option = option == '1' ? '0' : '1';
        bytes.push_back(static_cast<std::uint8_t>(option));
    }
    // An entry changed to an empty value sends only '.', yet it still counts as a change, so the
    // string goes out and the entry's flag is cleared.
    if (!anyChanged) {
        for (const SettingId id : carried)
            if (Changed(table, id)) anyChanged = true;  // changed to an empty value
    }
    // With alwaysSent, the string goes out even when every position is '.'.
    if (!anyChanged && !alwaysSent) return {};
    return One(std::move(bytes), kLongWaitMs, std::move(carried));
}

WritePlan ClockPlan(const SettingsTable& table) {
    if (!Changed(table, kGeneralRTC)) return {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    const std::string value(ValueOf(table, kGeneralRTC));
    // Exactly six fields must convert: %c catches any text after the seconds, which makes the
    // count seven and leaves the value unsent.
    if (std::sscanf(value.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) !=
            6 ||
        !ValidTime(year, month, day, hour, minute, second))
        return Unsent({kGeneralRTC});
    char text[96];
    // The fields go as two-digit numbers separated by spaces, with the year counted from 2000.
    std::snprintf(text, sizeof text, "%02d %02d %02d %02d %02d %02d", year - 2000, month, day, 5, hour, minute);
    Bytes bytes{kGs, command::kSetClock};
    for (const char* c = text; *c != '\0'; ++c) bytes.push_back(static_cast<std::uint8_t>(*c));
    bytes.push_back(0);
    return One(std::move(bytes), kShortWaitMs);
}

WritePlan StorePlan(StoreCommand store) {
    // Any store form other than kEscCaret sends ESC > 0.
    if (store == StoreCommand::kEscCaret) return One(command::kStoreCaret, kLongWaitMs);
    return One(command::kStoreGreater, kLongWaitMs);
}

WritePlan PortSpeedPlan(const SettingsTable& table, PortSpeedCommand form) {
    if (!Changed(table, kGeneralPortSpeed)) return {};
    const int speed = NumberOf(table, kGeneralPortSpeed);
    const LineSpeed* found = nullptr;
    // Linear search over the eight rows; the value must equal one of the listed speeds.
    for (const LineSpeed& entry : kLineSpeeds)
        if (entry.bitsPerSecond == speed) found = &entry;
    if (found == nullptr) return Unsent({kGeneralPortSpeed});
    if (form == PortSpeedCommand::kEscS)
        return One({kEsc, command::kPortSpeed, found->escSCode}, kLongWaitMs, {kGeneralPortSpeed});
    WritePlan plan{{}, {kGeneralPortSpeed}, {}};
    // The parameter form spreads the code over parameters 1, 2 and 3, one bit each, low bit first:
    // 57600 has code 6, binary 110, so the three commands carry 0, 1, 1. The entry is done only
    // once all three commands are out.
    for (int bit = 0; bit < 3; ++bit) {
        const auto p = static_cast<std::uint8_t>(command::kPortSpeedParameter + bit);
        plan.commands.push_back(
            {{kGs, command::kParameter, p, static_cast<std::uint8_t>((found->parameterCode >> bit) & 1)},
             kShortWaitMs});
    }
    return plan;
}

WritePlan CodePagePlan(const SettingsTable& table, std::uint8_t select) {
    if (!Changed(table, kPrintCodePage)) return {};
    // select is the code byte after ESC, chosen by the caller; the page number goes as its low
    // byte.
    return One({kEsc, select, LowByte(NumberOf(table, kPrintCodePage))}, 0);
}

WritePlan CountryPlan(const SettingsTable& table) {
    if (!Changed(table, kPrintCountry)) return {};
    return One({kEsc, command::kCountry, LowByte(NumberOf(table, kPrintCountry))}, 0);
}

WritePlan LineSpacePlan(const SettingsTable& table) {
    if (!Changed(table, kPrintLineSpace)) return {};
    const int dots = NumberOf(table, kPrintLineSpace);
    // Spacing is range-checked rather than cut to a byte, so a value of 300 is unsent instead of
    // going out as 44.
    if (dots < 0 || dots > 255) return Unsent({kPrintLineSpace});
    return One({kEsc, command::kLineSpacing, LowByte(dots)}, 0);
}

WritePlan PrintSpeedPlan(const SettingsTable& table, const SpeedTable* speeds) {
    // A model without a speed table sends nothing for print speed.
    if (speeds == nullptr || !Changed(table, kPrintSpeed)) return {};
    const int speed = NumberOf(table, kPrintSpeed);
    // The command carries the index of the matching speed in the model's table, so the third
    // listed speed goes as code 2.
    for (std::size_t code = 0; code < speeds->speeds.size(); ++code)
        if (speeds->speeds[code] == speed) return One({kEsc, command::kPrintSpeed, static_cast<std::uint8_t>(code)}, 0);
    return Unsent({kPrintSpeed});
}

WritePlan TimeoutPlan(const SettingsTable& table) {
    if (!Changed(table, kGeneralTimeout)) return {};
    const std::uint8_t n = LowByte(NumberOf(table, kGeneralTimeout));
    // The command is a text: a timeout of 0 is its terminator.
    return One(n == 0 ? Bytes{kEsc, command::kTimeout, 0} : Bytes{kEsc, command::kTimeout, n, 0}, kShortWaitMs);
}

WritePlan SingleParameterPlan(const SettingsTable& table, SettingId id, std::uint8_t parameter) {
    if (!Changed(table, id)) return {};
    // The entry's number goes as the value byte, so 1 gives GS ) p 1, and the entry is done after
    // the short wait.
    return One({kGs, command::kParameter, parameter, LowByte(NumberOf(table, id))}, kShortWaitMs, {id});
}

WritePlan SoundParameterPlan(const SettingsTable& table) {
    constexpr std::array<std::pair<SettingId, int>, 4> kBits{
        {{kSoundPowerOn, 2}, {kSoundMSR, 4}, {kSoundBarcode, 8}, {kSoundBell, 16}}};
    bool anyChanged = false;
    // Bit 0 is always set; each sound whose stored number is non-zero adds its bit, so power-on
    // and bell on give 1 + 2 + 16 = 19.
    int value = 1;
    for (const auto& [id, bit] : kBits) {
        anyChanged = anyChanged || Changed(table, id);
        if (NumberOf(table, id) != 0) value += bit;
    }
    // One changed sound is enough to send all four from their current values and mark all four
    // done.
    if (!anyChanged) return {};
    return One(*ParameterWrite(command::kSoundParameter, value), 0,
               {kSoundPowerOn, kSoundMSR, kSoundBarcode, kSoundBell});
}

WritePlan InterfacePlan(const SettingsTable& table, Interface interface, int firmwareVersion) {
    // When the firmware is too old for USB or Bluetooth writes, nothing is sent, and the entries
    // are neither done nor listed unsent.
    if (interface == Interface::kUsb && firmwareVersion < kUsbWriteFirmware) return {};
    if (interface == Interface::kBluetooth && firmwareVersion < kBluetoothFirmware) return {};
    Bytes bytes{kEsc, command::kInterfaceSettings};
    for (const char c : NameOf(interface)) bytes.push_back(static_cast<std::uint8_t>(c));
    std::vector<SettingId> sent;
    bool carried = true;
    for (const SettingId id : InterfaceItems(interface)) {
        if (!Changed(table, id)) continue;
        const SettingDefinition& item = kSettingDefinitions[id];
        std::string value;
        // SentValue runs before the && for every changed item, so each item still gets its tag and
        // bytes; a single failure keeps carried false from then on.
        carried = SentValue(item.wire, ValueOf(table, id), value) && carried;
        bytes.push_back(item.tag);
        bytes.insert(bytes.end(), value.begin(), value.end());
        sent.push_back(id);
    }
    // A single value that cannot be carried withholds the whole command and lists every changed
    // item of the interface as unsent.
    if (!carried) return Unsent(std::move(sent));
    if (sent.empty()) return {};
    // The NUL closes the item list.
    bytes.push_back(0);
    return One(std::move(bytes), kLongWaitMs, std::move(sent));
}

}  // namespace morvane::settings
