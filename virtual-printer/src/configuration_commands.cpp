// The configuration commands: the queries the printer answers from its
// configuration and the writes it takes into it, each model in its own
// reply format and with its own commands (see the model rows).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "printer_configuration.h"
#include "setting_codecs.h"

namespace morvane::virtualprinter {
namespace {

// Model numbers compared with model_ where a model's handling differs from the rest.
constexpr int kHX44 = 12;
constexpr int kRQ8 = 3;

}  // namespace

// Starts from the stored capability and config bytes and overwrites only the bits the model
// reports live. Bit 0x40 of the first capability byte follows Bluetooth:Enabled, and each of the
// first ten option slots sets or clears its bit at kOptionBits. A firmware number whose text is
// not three characters long is sent as "100"; for example, 1021 becomes "100" while 205 stays
// "205".
std::vector<uint8_t> PrinterConfiguration::IdentityReply(std::string_view name) const {
    uint8_t capability[2] = {capability_[0], capability_[1]};
    uint8_t config[2] = {config_[0], config_[1]};
    if (row_.interfaces.bluetooth) {
        capability[0] = static_cast<uint8_t>((capability[0] & ~0x40) | (Get("Bluetooth:Enabled") == "1" ? 0x40 : 0));
    }
    if (row_.identityOptions != IdentityOptions::kNone) {
        for (int flag = 0; flag < 10; ++flag) {
            const char* key = row_.optionString[static_cast<std::size_t>(flag)];
            if (key == nullptr) continue;
            const bool set = WireOption(key, Get(key)) == '1';
            const Bit at = kOptionBits[flag];
            // Clears the bit, then sets it again only when the option's wire form is '1'. For
            // example, bit 3 gives the mask ~0x08 and then an OR with 0x08.
            config[at.byte] = static_cast<uint8_t>((config[at.byte] & ~(1 << at.bit)) | (set ? 1 << at.bit : 0));
        }
    }
    const std::string firmware = std::to_string(firmware_);
    return virtualprinter::IdentityReply(name, firmware.size() == 3 ? firmware : "100", capability, config);
}

// Builds a comma-separated text reply ending in a NUL. The row's layout decides the leading
// fields. Every layout shares the same tail: country, code page, density code, speed code, timeout
// and euro position.
std::vector<uint8_t> PrinterConfiguration::FlagsReply() const {
    std::string options;
    // Each option slot gives one character, '0' for a slot the model leaves empty, so the string
    // is exactly as long as optionString.
    for (const char* key : row_.optionString) options += key == nullptr ? '0' : WireOption(key, Get(key));
    // Density and speed are stored as values but sent as their index in the table. A value found
    // in no entry leaves the defaults 3 and 0, and when several entries match, the last match
    // wins.
    int densityCode = 3;
    for (int code = 0; code < 7; ++code)
        if (kDensityPercent[code] == Number("Print:Density")) densityCode = code;
    int speedCode = 0;
    for (int code = 0; code < 4; ++code)
        if (row_.speeds[static_cast<std::size_t>(code)] == Number("Print:Speed")) speedCode = code;
    const std::string tail = Get("Print:Country") + "," + Get("Print:CodePage") + "," + std::to_string(densityCode) +
                             "," + std::to_string(speedCode) + "," + Get("General:Timeout") + "," +
                             Get("Print:EuroPosition");
    std::string text;
    switch (row_.flagsLayout) {
        case FlagsLayout::kPlain:
            text = "1,0,0," + tail;
            break;
        case FlagsLayout::kOptionsField1:
            text = "1," + options + ",0," + tail;
            break;
        case FlagsLayout::kDiscoverableByte13:
            // The thirteenth byte of the reply tells whether it is hidden.
            text = "HX44CFG,00000" +
                   std::string(1, WireOption("Bluetooth:Discoverable", Get("Bluetooth:Discoverable"))) + "," + tail;
            break;
        case FlagsLayout::kOptionsField0:
            text = options + ",0," + tail;
            break;
        case FlagsLayout::kNone:
            return {};
    }
    std::vector<uint8_t> reply(text.begin(), text.end());
    reply.push_back(0);
    return reply;
}

// Answers an interface query by its selector character. The tagged interfaces send a tag byte
// followed by the encoded value for each setting. Bluetooth sends three fields separated by 0x01.
// '0' returns the flags reply, which already carries its own NUL. An interface the model lacks, or
// any other selector, gives an empty reply.
std::vector<uint8_t> PrinterConfiguration::InterfaceReply(uint8_t which) const {
    std::vector<uint8_t> reply;
    auto tagged = [&](std::span<const Tagged> tags) {
        for (const Tagged& item : tags) {
            reply.push_back(item.tag);
            const std::string value = Encode(FormOf(item.key), Get(item.key));
            reply.insert(reply.end(), value.begin(), value.end());
        }
    };
    switch (which) {
        case '6':
            if (!row_.interfaces.wifi) return {};
            tagged(kWifiTags);
            break;
        case '4':
            if (!row_.interfaces.lan) return {};
            tagged(kLanTags);
            break;
        case '3':
            if (!row_.interfaces.usb) return {};
            tagged(kUsbTags);
            break;
        case '5': {
            if (!row_.interfaces.bluetooth) return {};
            const std::string text = "BT\x01" + Get("Bluetooth:SavePairingInformation") + "\x01" +
                                     Get("Bluetooth:PairingKey") + "\x01" + Get("Bluetooth:DeviceName");
            reply.assign(text.begin(), text.end());
            break;
        }
        case '0':
            return FlagsReply();
        default:
            return {};
    }
    reply.push_back(0);
    return reply;
}

// True means the command was a configuration command, even when it was ignored or rejected; false
// leaves it for other handling. A reply is written only by ESC s, ESC N, ESC `, GS C and the query
// form of the text GS ).
bool PrinterConfiguration::Handle(std::span<const uint8_t> command, std::vector<uint8_t>& reply) {
    // Drops the last byte of the command, so for ESC y the result is everything between the
    // two-byte prefix and the final NUL.
    const auto text = [&](std::size_t from) {  // a NUL-terminated argument, without its NUL
        return command.subspan(from, command.size() - from - 1);
    };
    if (command[0] == kEsc) {
        switch (command[1]) {
            case 's':
                reply = InterfaceReply(command[2]);
                return true;
            case 'N': {
                if (!row_.serialNumber) return true;
                std::string serial = Get("Identification:SerialNumber");
                std::erase(serial, '-');
                reply.assign(serial.begin(), serial.end());
                reply.push_back(0);
                return true;
            }
            case '`': {
                if (row_.battery == Battery::kNone) return true;
                const std::string level = Get("Identification:BatteryLevel");
                // The level text is parsed as a decimal number and sent in tenths plus 32; for
                // example, "7.4" gives 74 and then the byte 106. The head temperature is offset by
                // 32 in the same way.
                const int tenths = static_cast<int>(std::lround(std::atof(level.c_str()) * 10));
                reply = {static_cast<uint8_t>(tenths + 32),
                         static_cast<uint8_t>(Number("Identification:HeadTemperature") + 32)};
                return true;
            }
            case 'S':
                // An index past the end of kEscSSpeeds leaves the port speed unchanged and records
                // a rejection.
                if (command[2] < std::size(kEscSSpeeds))
                    values_["General:PortSpeed"] = std::to_string(kEscSSpeeds[command[2]]);
                else
                    Reject("ESC S");
                return true;
            case 'R':
                values_["Print:Country"] = std::to_string(command[2]);
                return true;
            case 'x':
                // When the command is exactly three bytes long, the timeout is stored as 0;
                // otherwise its third byte is the timeout.
                values_["General:Timeout"] = std::to_string(command.size() == 3 ? 0 : command[2]);
                return true;
            case 'y':
                if (!ApplyInterface(text(2))) Reject("ESC y");
                return true;
            case '^':
            case '>':
                // A failed store is remembered in storeFailed_ rather than answered, and the
                // command still counts as handled.
                if (!Store()) storeFailed_ = true;
                return true;
            case '_':
                // Accepted and ignored: no setting changes and no reply.
                return true;
            default:
                return false;
        }
    }
    // Anything that is not ESC is dispatched here on its second byte.
    switch (command[1]) {
        case 'C': {
            if (!row_.clock) return true;
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            // Reads the stored clock as year/month/day hour:minute:second; any field sscanf cannot
            // read stays 0.
            std::sscanf(Get("General:RTC").c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
            char clock[96];
            // Two-digit year, month and day, a fixed 01, then hh:mm:ss. That is 8 + 1 + 2 + 1 + 8
            // = 20 characters, which are the 20 bytes copied.
            std::snprintf(clock, sizeof clock, "%02d/%02d/%02d %02d %02d:%02d:%02d", y % 100, mo, d, 1, h, mi, s);
            reply.assign(clock, clock + 20);
            reply.push_back(0);
            return true;
        }
        case 'c':
            if (!ApplyClock(text(2))) Reject("GS c");
            return true;
        case ')':
            // The model row decides which form of GS ) applies; a model without one accepts the
            // command and ignores it.
            switch (row_.paren) {
                case ParenCommand::kOptionString:
                    if (!ApplyOptionString(command.subspan(2))) Reject("GS )");
                    return true;
                case ParenCommand::kBinaryParameters:
                    ApplyBinaryParameter(command[2], command[3]);
                    return true;
                case ParenCommand::kTextParameters:
                    // In the text form, a first argument byte that is not a digit marks an option
                    // string rather than a numbered parameter.
                    if (command[2] < '0' || command[2] > '9') {
                        if (!ApplyOptionString(command.subspan(2))) Reject("GS )");
                    } else if (!ApplyTextParameter(text(2), reply)) {
                        Reject("GS )");
                    }
                    return true;
                case ParenCommand::kNone:
                    break;
            }
            return true;
        default:
            return false;
    }
}

// Records settings changed by print commands as they pass, without replying. Commands that are not
// ESC, or are shorter than three bytes, are ignored. Density indexes of 7 or more, speed indexes
// of 4 or more, and speed slots holding 0 leave the stored value alone.
void PrinterConfiguration::Observe(std::span<const uint8_t> command) {
    if (command[0] != kEsc || command.size() < 3) return;
    switch (command[1]) {
        case 'u':
        case 't':
            values_["Print:CodePage"] = std::to_string(command[2]);
            break;
        case '#':
            values_["Print:EuroPosition"] = std::to_string(command[2]);
            break;
        case 'Y':
            if (command[2] < 7) values_["Print:Density"] = std::to_string(kDensityPercent[command[2]]);
            break;
        case '3':
            values_["Print:LineSpace"] = std::to_string(command[2]);
            break;
        case 'X':
            if (command[2] < 4 && row_.speeds[command[2]] != 0)
                values_["Print:Speed"] = std::to_string(row_.speeds[command[2]]);
            break;
        default:
            break;
    }
}

bool PrinterConfiguration::ApplyOptionString(std::span<const uint8_t> options) {
    // The string needs exactly one character per option slot. A '.' in a slot keeps that setting
    // as it is.
    if (options.size() != row_.optionString.size()) return false;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const char* key = row_.optionString[i];
        const char wire = static_cast<char>(options[i]);
        if (key == nullptr || wire == '.') continue;
        // The HX-44's identity has no room for the protocol mode: it stays 0.
        if (model_ == kHX44 && std::string_view(key) == "General:ProtocolMode") continue;
        // On models with identity options, the first ten slots are single bits of the identity
        // reply, and so is Bluetooth:Enabled. For these, any character but '1' is stored as '0'.
        const bool bitsOnly = row_.identityOptions != IdentityOptions::kNone && i < 10;
        const bool bluetooth = std::string_view(key) == "Bluetooth:Enabled";
        values_[key] = OptionValue(key, bitsOnly || bluetooth ? (wire == '1' ? '1' : '0') : wire);
    }
    return true;
}

// Parses "<interface>:" followed by tag-and-value items, where each value runs until the next byte
// below 0x20, which is the next tag. Every item is decoded into changes first and applied only if
// all of them succeed, so an unknown tag or a bad value changes nothing. Only the first character
// of USB:Class is kept.
bool PrinterConfiguration::ApplyInterface(std::span<const uint8_t> text) {
    const std::string all(text.begin(), text.end());
    std::span<const Tagged> tags;
    std::size_t at = 0;
    if (all.starts_with("WIFI:")) {
        tags = kWifiTags;
        at = 5;
    } else if (all.starts_with("LAN:")) {
        tags = kLanTags;
        at = 4;
    } else if (all.starts_with("Usb:")) {
        tags = kUsbTags;
        at = 4;
    } else if (all.starts_with("BTH:")) {
        tags = kBluetoothTags;
        at = 4;
    } else {
        return false;
    }
    SettingValues changes;
    while (at < all.size()) {
        const auto tag = static_cast<uint8_t>(all[at++]);
        const std::size_t start = at;
        while (at < all.size() && static_cast<uint8_t>(all[at]) >= 0x20) ++at;
        const auto item = std::ranges::find_if(tags, [tag](const Tagged& t) { return t.tag == tag; });
        if (item == tags.end()) return false;
        std::string value;
        if (!Decode(FormOf(item->key), std::string_view(all).substr(start, at - start), value)) return false;
        if (std::string_view(item->key) == "USB:Class") value = value.substr(0, 1);
        changes[item->key] = value;
    }
    for (const auto& [key, value] : changes) values_[key] = value;
    return true;
}

bool PrinterConfiguration::ApplyClock(std::span<const uint8_t> text) {
    const std::string clock(text.begin(), text.end());
    int y = 0, mo = 0, d = 0, w = 0, h = 0, mi = 0;
    char tail = 0;
    // sscanf must fill exactly six fields; any character after the minute makes the count seven
    // and the text is refused.
    if (std::sscanf(clock.c_str(), "%2d %2d %2d %2d %2d %2d%c", &y, &mo, &d, &w, &h, &mi, &tail) != 6) return false;
    // The year field counts from 2000, so 0 to 99 are stored as 2000 to 2099, and the seconds are
    // always stored as 00.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || y < 0) return false;
    char value[96];
    std::snprintf(value, sizeof value, "%04d/%02d/%02d %02d:%02d:00", 2000 + y, mo, d, h, mi);
    values_["General:RTC"] = value;
    return true;
}

bool PrinterConfiguration::ApplyTextParameter(std::span<const uint8_t> text, std::vector<uint8_t>& reply) {
    const std::string request(text.begin(), text.end());
    int parameter = 0, value = 0;
    char tail = 0;
    // One number is a query and two are a write; a trailing character makes the count three and
    // the request is refused. Only parameter 0, the sound bits, is stored. Other parameters are
    // accepted, and queries for them are answered with 0.
    const int fields = std::sscanf(request.c_str(), "%d %d%c", &parameter, &value, &tail);
    if (fields == 1) {  // a query
        int current = 0;
        // Bit 0 is always set, and bits 1 to 4 follow the four sound settings; for example,
        // power-on and bell on give 1 + 2 + 16 = 19.
        if (parameter == 0)
            current = 1 + (Get("Sound:PowerOn") == "1" ? 2 : 0) + (Get("Sound:MSR") == "1" ? 4 : 0) +
                      (Get("Sound:Barcode") == "1" ? 8 : 0) + (Get("Sound:Bell") == "1" ? 16 : 0);
        const std::string answer = std::to_string(parameter) + " " + std::to_string(current);
        reply.assign(answer.begin(), answer.end());
        reply.push_back(0);
        return true;
    }
    if (fields != 2) return false;
    if (parameter == 0) {
        values_["Sound:PowerOn"] = (value & 2) ? "1" : "0";
        values_["Sound:MSR"] = (value & 4) ? "1" : "0";
        values_["Sound:Barcode"] = (value & 8) ? "1" : "0";
        values_["Sound:Bell"] = (value & 16) ? "1" : "0";
    }
    return true;
}

void PrinterConfiguration::ApplyBinaryParameter(uint8_t parameter, uint8_t value) {
    // This model takes only parameters 2 and 3; any other parameter is ignored without a
    // rejection.
    if (model_ == kRQ8) {
        if (parameter == 2) values_["Print:CRasLF"] = std::to_string(value);
        if (parameter == 3) values_["Print:Font"] = std::to_string(value);
        return;
    }
    static const char* const kZl31Parameters[] = {nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  nullptr,
                                                  "General:XonXoff",
                                                  "General:ExtendedCommands",
                                                  "General:DisableESCt",
                                                  "General:DisableCutter",
                                                  "General:SmallRoll"};
    // For example, parameters 1 and 3 set to an odd value give the speed bits 0b101 = 5, which is
    // the index into kParameterSpeeds.
    if (parameter >= 1 && parameter <= 3) {
        // The line speed code comes one bit per parameter, lowest first.
        const int bit = 1 << (parameter - 1);
        zl31SpeedBits_ = (zl31SpeedBits_ & ~bit) | (value & 1 ? bit : 0);
        values_["General:PortSpeed"] = std::to_string(kParameterSpeeds[zl31SpeedBits_]);
    } else if (parameter < std::size(kZl31Parameters) && kZl31Parameters[parameter] != nullptr) {
        values_[kZl31Parameters[parameter]] = std::to_string(value);
    } else {
        Reject("GS )");
    }
}

}  // namespace morvane::virtualprinter
