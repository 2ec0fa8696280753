#include "setting_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>

namespace morvane::cli {
namespace {

using F = ValueForm;

SettingKey ReadOnly(std::string_view name, bool volatileValue = false) {
    return {name, F::kText, 0, 0, true, false, volatileValue};
}
SettingKey Number(std::string_view name, long minimum, long maximum) { return {name, F::kNumber, minimum, maximum}; }
SettingKey Of(std::string_view name, ValueForm form) { return {name, form}; }
SettingKey Secret(std::string_view name) { return {name, F::kText, 0, 0, false, true}; }

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const std::vector<SettingKey>& SettingKeys() {
    static const std::vector<SettingKey> keys{
        ReadOnly("Identification:Name"),
        ReadOnly("Identification:FirmwareVersion"),
        ReadOnly("Identification:BatteryLevel", true),
        ReadOnly("Identification:BatteryLevelPercent", true),
        ReadOnly("Identification:HeadTemperature", true),
        ReadOnly("Identification:Capabilities"),
        ReadOnly("Identification:UniversalReader"),
        ReadOnly("Identification:SerialNumber"),
        ReadOnly("Identification:AvailablePrintSpeeds"),
        Of("Sound:PowerOn", F::kOnOff),
        Of("Sound:MSR", F::kOnOff),
        Of("Sound:Barcode", F::kOnOff),
        Of("Sound:Bell", F::kOnOff),
        Number("Print:Density", 1, 1000),
        Of("Print:Font", F::kCharacter),
        Number("Print:LineSpace", 0, 255),
        Number("Print:Speed", 0, 100000),
        Number("Print:Country", 0, 255),
        Number("Print:CodePage", 0, 255),
        Number("Print:EuroPosition", 0, 255),
        Of("Print:CRasLF", F::kText),  // one character, or a number on some models
        Of("Print:DisableLF", F::kCharacter),
        Of("Print:DisableLFAfterCR", F::kCharacter),
        Of("USB:Class", F::kCharacter),
        Of("USB:VendorID", F::kText),
        Of("USB:ProductIDPrinter", F::kText),
        Of("USB:ProductIDSerial", F::kText),
        Of("USB:Manufacturer", F::kText),
        Of("USB:Model", F::kText),
        Of("USB:Device", F::kText),
        Of("USBA:Enabled", F::kCharacter),
        Of("USBA:SlaveMode", F::kCharacter),
        ReadOnly("USBA:RawMode"),
        ReadOnly("USBA:RemoteWakeup"),
        ReadOnly("USBB:Enabled"),
        ReadOnly("USBB:SlaveMode"),
        ReadOnly("USBB:RawMode"),
        ReadOnly("USBB:RemoteWakeup"),
        {"General:RTC", F::kClock, 0, 0, false, false, true},
        Number("General:Timeout", 0, 255),
        ReadOnly("General:USBTimeout"),
        Number("General:PortSpeed", 1, 4000000),
        Of("General:DisableCoverOpen", F::kCharacter),
        Of("General:ProtocolMode", F::kCharacter),
        Of("General:XonXoff", F::kCharacter),
        Of("General:DisableCutter", F::kCharacter),
        Of("General:DefaultDisplay", F::kCharacter),
        Of("General:SmallRoll", F::kCharacter),
        Of("General:DisableESCt", F::kOnOff),
        Of("General:ExtendedCommands", F::kOnOff),
        Of("General:BlackMarkMode", F::kCharacter),
        Of("Bluetooth:Enabled", F::kOnOff),
        Of("Bluetooth:Discoverable", F::kOnOff),
        Of("Bluetooth:SavePairingInformation", F::kCharacter),
        Secret("Bluetooth:PairingKey"),
        Of("Bluetooth:DeviceName", F::kText),
        ReadOnly("WiFi:Enabled"),
        Of("WiFi:IPAddress", F::kAddress),
        Of("WiFi:SubnetMask", F::kAddress),
        Of("WiFi:DefaultGateway", F::kAddress),
        Of("WiFi:EnableDHCP", F::kOnOff),
        Number("WiFi:LocalPort", 0, 65535),
        Of("WiFi:NetworkMode", F::kOnOff),
        Number("WiFi:IBSSChannel", 0, 15),
        Number("WiFi:RegionalDomain", 0, 15),
        Of("WiFi:NetworkSSID", F::kText),
        Of("WiFi:PowerManagement", F::kOnOff),
        Secret("WiFi:Password"),
        ReadOnly("LAN:Enabled"),
        ReadOnly("LAN:EnableDHCP"),
        Number("LAN:LocalPort", 0, 65535),
        Of("LAN:IPAddress", F::kAddress),
        Of("LAN:SubnetMask", F::kAddress),
        Of("LAN:DefaultGateway", F::kAddress),
        // Each printer's own: never carried from one printer to another.
        {"LAN:MACAddress", F::kText, 0, 0, false, false, true},
    };
    return keys;
}

const SettingKey* FindSettingKey(std::string_view name) {
    for (const SettingKey& key : SettingKeys())
        if (SameName(key.name, name)) return &key;
    return nullptr;
}

std::optional<std::string> NormalisedValue(const SettingKey& key, const std::string& value, std::string& reason) {
    constexpr std::size_t kLongest = 199;  // what the printer's table keeps
    if (value.size() > kLongest) {
        reason = "longer than 199 characters";
        return std::nullopt;
    }
    // The printer's commands mark their items with control bytes: a value
    // holding one cannot be sent (bytes from 0x80 up, such as UTF-8, can).
    for (const char c : value) {
        if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
            reason = std::string("holds the control character ") + code + ", which the printer's command cannot carry";
            return std::nullopt;
        }
    }
    switch (key.form) {
        case F::kText:
            return value;
        case F::kCharacter:
            if (value.size() == 1) return value;
            reason = "must be one character";
            return std::nullopt;
        case F::kOnOff: {
            const std::string word = Lower(value);
            if (word == "1" || word == "on" || word == "yes" || word == "true") return "1";
            if (word == "0" || word == "off" || word == "no" || word == "false") return "0";
            reason = "must be on or off (1 or 0)";
            return std::nullopt;
        }
        case F::kNumber: {
            static const std::regex kDecimal("[0-9]{1,9}");
            if (std::regex_match(value, kDecimal)) {
                const long number = std::stol(value);
                if (number >= key.minimum && number <= key.maximum) return std::to_string(number);
            }
            reason =
                "must be a whole number from " + std::to_string(key.minimum) + " to " + std::to_string(key.maximum);
            return std::nullopt;
        }
        case F::kAddress: {
            static const std::regex kDotted("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})");
            std::smatch parts;
            if (value.empty()) return value;
            if (std::regex_match(value, parts, kDotted)) {
                bool inRange = true;
                for (std::size_t i = 1; i <= 4; ++i) inRange = inRange && std::stoi(parts[i].str()) <= 255;
                if (inRange) return value;
            }
            reason = "must be a dotted address such as 192.168.1.10 (or empty)";
            return std::nullopt;
        }
        case F::kClock: {
            static const std::regex kClockPattern("([0-9]{4})/([0-9]{2})/([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2})");
            std::smatch parts;
            if (std::regex_match(value, parts, kClockPattern)) {
                const auto at = [&](std::size_t i) { return std::stoi(parts[i].str()); };
                if (at(2) >= 1 && at(2) <= 12 && at(3) >= 1 && at(3) <= 31 && at(4) <= 23 && at(5) <= 59 && at(6) <= 59)
                    return value;
            }
            reason = "must be a date and time as YYYY/MM/DD hh:mm:ss";
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace morvane::cli
