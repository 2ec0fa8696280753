#include "printer_configuration.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace morvane::virtualprinter {
namespace {

// ---- what each model keeps and how it answers

enum class FlagsReply { kNone, kPlain, kOptionsField1, kDiscoverableByte13, kOptionsField0 };
enum class IdentityOptions { kNone, kTen, kFifteen };
enum class Battery { kNone, kTemperature, kFull };

using Layout = std::span<const char* const>;

constexpr const char* kTen[] = {"Sound:PowerOn",   "Print:CRasLF",
                                "Print:DisableLF", "Print:DisableLFAfterCR",
                                "Print:Font",      "General:DisableCoverOpen",
                                nullptr,           "Bluetooth:Discoverable",
                                "USBA:Enabled",    "USBA:SlaveMode"};
constexpr const char* kFifteen[] = {"Sound:PowerOn",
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
constexpr const char* kThirteen[] = {
    "Sound:PowerOn",        "Print:CRasLF",          "Print:DisableLF",       "Print:DisableLFAfterCR", "Print:Font",
    "General:SmallRoll",    "General:BlackMarkMode", "General:XonXoff",       "USBA:Enabled",           nullptr,
    "General:ProtocolMode", "General:DisableCutter", "General:DefaultDisplay"};

struct ModelSettings {
    bool wifi, lan, usb, bluetooth;
    FlagsReply flags;
    IdentityOptions identityOptions;
    bool sound;
    Battery battery;
    bool serialNumber, clock;
    Layout optionString;
    ParenCommand paren;
    std::array<int, 4> speeds;  // by speed code; all 0: none
};

constexpr auto kOpt = ParenCommand::kOptionString;
constexpr auto kBin = ParenCommand::kBinaryParameters;
constexpr auto kNoParen = ParenCommand::kNone;
constexpr std::array<int, 4> kNoSpeeds{};
constexpr std::array<int, 4> kHxSpeeds{60, 50, 37, 25};

// Indexed by model: MQ-21, MQ-22, MQ-23, RQ-8, HX-41, HX-43, ZL-11, ZL-12,
// ZL-13, ZL-31, ZL-71, ZL-72, HX-44.
const ModelSettings kModels[] = {
    {false, false, false, false, FlagsReply::kNone, IdentityOptions::kNone, false, Battery::kFull, true, true, kTen,
     kOpt, kNoSpeeds},
    {false, false, false, false, FlagsReply::kNone, IdentityOptions::kNone, true, Battery::kFull, true, true, kTen,
     ParenCommand::kTextParameters, kNoSpeeds},
    {true, false, true, true, FlagsReply::kPlain, IdentityOptions::kTen, false, Battery::kFull, true, true, kTen, kOpt,
     kHxSpeeds},
    {false,
     false,
     false,
     false,
     FlagsReply::kNone,
     IdentityOptions::kNone,
     false,
     Battery::kFull,
     true,
     false,
     {},
     kBin,
     kNoSpeeds},
    {true, false, true, true, FlagsReply::kPlain, IdentityOptions::kTen, false, Battery::kFull, true, true, kTen, kOpt,
     kHxSpeeds},
    {true, false, true, true, FlagsReply::kOptionsField1, IdentityOptions::kNone, false, Battery::kFull, true, true,
     kTen, kOpt, kHxSpeeds},
    {false,
     false,
     false,
     false,
     FlagsReply::kNone,
     IdentityOptions::kNone,
     false,
     Battery::kTemperature,
     true,
     true,
     {},
     kNoParen,
     {50, 42, 33, 25}},
    {false, false, false, false, FlagsReply::kNone, IdentityOptions::kNone, false, Battery::kNone, true, true, kTen,
     kOpt, kNoSpeeds},
    {false,
     false,
     false,
     false,
     FlagsReply::kNone,
     IdentityOptions::kNone,
     false,
     Battery::kNone,
     true,
     true,
     {},
     kNoParen,
     {130, 118, 106, 94}},
    {false,
     false,
     false,
     false,
     FlagsReply::kNone,
     IdentityOptions::kNone,
     false,
     Battery::kTemperature,
     true,
     true,
     {},
     kBin,
     {100, 83, 66, 50}},
    {false,
     false,
     false,
     false,
     FlagsReply::kNone,
     IdentityOptions::kNone,
     false,
     Battery::kTemperature,
     false,
     true,
     {},
     kNoParen,
     kNoSpeeds},
    {true,
     true,
     true,
     true,
     FlagsReply::kOptionsField0,
     IdentityOptions::kNone,
     false,
     Battery::kTemperature,
     true,
     true,
     kThirteen,
     kOpt,
     {220, 150, 100, 50}},
    {true,
     false,
     true,
     true,
     FlagsReply::kDiscoverableByte13,
     IdentityOptions::kFifteen,
     false,
     Battery::kFull,
     true,
     true,
     kFifteen,
     kOpt,
     {154, 120, 80, 50}},
};
constexpr int kHX44 = 12;

const ModelSettings& SettingsOf(int model) {
    return kModels[model >= 0 && model < static_cast<int>(std::size(kModels)) ? model : 4];
}

// Density codes of the configuration reply, and ESC Y steps, in per cent.
constexpr int kDensityPercent[] = {60, 75, 90, 100, 120, 140, 160};
// ESC S codes and the numbered-parameter codes of the line speeds.
constexpr int kEscSSpeeds[] = {1200, 2400, 4800, 9600, 19200, 57600, 115200, 38400};
constexpr int kParameterSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

constexpr int kWifiFirmware = 167, kLanFirmware = 154, kUsbFirmware = 142, kBluetoothFirmware = 154;
constexpr int kFlagsFirmware = 141;

struct Tagged {
    uint8_t tag;
    const char* key;
};
enum class Form { kText, kAddress, kPort, kDhcp, kBit, kDigit };

constexpr Tagged kWifiTags[] = {{1, "WiFi:IPAddress"},        {2, "WiFi:SubnetMask"},     {3, "WiFi:DefaultGateway"},
                                {4, "WiFi:EnableDHCP"},       {5, "WiFi:LocalPort"},      {6, "WiFi:NetworkMode"},
                                {7, "WiFi:IBSSChannel"},      {8, "WiFi:RegionalDomain"}, {9, "WiFi:NetworkSSID"},
                                {10, "WiFi:PowerManagement"}, {13, "WiFi:Password"}};
constexpr Tagged kLanTags[] = {{1, "LAN:IPAddress"},
                               {2, "LAN:SubnetMask"},
                               {3, "LAN:DefaultGateway"},
                               {4, "LAN:LocalPort"},
                               {5, "LAN:MACAddress"}};
constexpr Tagged kUsbTags[] = {{1, "USB:Class"},           {2, "USB:VendorID"},     {3, "USB:ProductIDPrinter"},
                               {4, "USB:ProductIDSerial"}, {5, "USB:Manufacturer"}, {6, "USB:Model"},
                               {7, "USB:Device"}};
constexpr Tagged kBluetoothTags[] = {
    {1, "Bluetooth:SavePairingInformation"}, {2, "Bluetooth:PairingKey"}, {3, "Bluetooth:DeviceName"}};

Form FormOf(const std::string& key) {
    if (key.ends_with("IPAddress") || key.ends_with("SubnetMask") || key.ends_with("DefaultGateway"))
        return Form::kAddress;
    if (key.ends_with("LocalPort")) return Form::kPort;
    if (key == "WiFi:EnableDHCP") return Form::kDhcp;
    if (key == "WiFi:NetworkMode" || key == "WiFi:PowerManagement") return Form::kBit;
    if (key == "WiFi:IBSSChannel" || key == "WiFi:RegionalDomain") return Form::kDigit;
    return Form::kText;
}

std::string Hex(std::initializer_list<int> bytes) {
    std::string text;
    char pair[3];
    for (const int b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b & 0xFF);
        text += pair;
    }
    return text;
}

bool ParseDecimal(std::string_view text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

bool ParseHex(std::string_view text, std::vector<int>& bytes) {
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int byte = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            byte = byte * 16 + digit;
        }
        bytes.push_back(byte);
    }
    return true;
}

// The value as the printer keeps it on the line.
std::string Encode(Form form, const std::string& value) {
    switch (form) {
        case Form::kAddress: {
            int parts[4] = {};
            if (std::sscanf(value.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) return {};
            return Hex({parts[0], parts[1], parts[2], parts[3]});
        }
        case Form::kPort: {
            const int port = std::atoi(value.c_str());
            return Hex({port >> 8, port});
        }
        case Form::kDhcp:
            return value == "1" ? "D" : "F";
        case Form::kDigit: {
            const int digit = std::atoi(value.c_str()) & 0x0F;
            return std::string(1, "0123456789ABCDEF"[digit]);
        }
        case Form::kBit:
        case Form::kText:
            break;
    }
    return value;
}

// The value a host's set command carries, as the printer keeps it; false
// when the printer cannot take it.
bool Decode(Form form, std::string_view sent, std::string& value) {
    std::vector<int> bytes;
    int number = 0;
    switch (form) {
        case Form::kAddress:
            if (sent.empty()) {
                value.clear();
                return true;
            }
            if (sent.size() != 8 || !ParseHex(sent, bytes)) return false;
            value = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
                    std::to_string(bytes[3]);
            return true;
        case Form::kPort:
            if (sent.size() != 4 || !ParseHex(sent, bytes)) return false;
            value = std::to_string(bytes[0] << 8 | bytes[1]);
            return true;
        case Form::kDhcp:
            if (sent != "D" && sent != "F") return false;
            value = sent == "D" ? "1" : "0";
            return true;
        case Form::kBit:
            value = !sent.empty() && (sent[0] & 1) ? "1" : "0";
            return true;
        case Form::kDigit:
            if (!ParseDecimal(sent, 0, 15, number)) return false;
            value = std::to_string(number);
            return true;
        case Form::kText:
            break;
    }
    value = sent;
    return true;
}

// Discoverable is kept inverted on the line: '1' there means hidden.
char WireOption(const std::string& key, const std::string& value) {
    if (key == "Bluetooth:Discoverable") return value == "1" ? '0' : '1';
    return value.empty() ? '0' : value[0];
}
std::string OptionValue(const std::string& key, char wire) {
    if (key == "Bluetooth:Discoverable") return wire == '0' ? "1" : "0";
    return std::string(1, wire);
}

// Positions of the option flags 0-9 in the identity's configuration bytes.
struct Bit {
    int byte;
    int bit;
};
constexpr Bit kOptionBits[10] = {{0, 2}, {0, 1}, {0, 0}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}};

SettingValues Defaults(int model) {
    const auto& row = Models()[static_cast<std::size_t>(model)];
    const std::string name = row.modelName;
    char serial[32];
    std::snprintf(serial, sizeof serial, "MVN-%06d-01-02", 1000 + model);
    SettingValues values{
        {"Identification:SerialNumber", serial},
        {"Identification:BatteryLevel", model == kHX44 ? "15.2" : "7.8"},
        {"Identification:HeadTemperature", "31"},
        {"General:RTC", "2026/12/13 10:30:00"},
        {"General:PortSpeed", "115200"},
        {"Print:Country", "0"},
        {"Print:CodePage", "0"},
        {"Print:Density", "100"},
        {"Print:Speed", std::to_string(SettingsOf(model).speeds[1])},
        {"Print:LineSpace", "34"},
        {"General:Timeout", "10"},
        {"Print:EuroPosition", "128"},
        {"Sound:PowerOn", "1"},
        {"Sound:MSR", "1"},
        {"Sound:Barcode", "1"},
        {"Sound:Bell", "0"},
        {"WiFi:Enabled", "1"},
        {"WiFi:IPAddress", "192.168.1.50"},
        {"WiFi:SubnetMask", "255.255.255.0"},
        {"WiFi:DefaultGateway", "192.168.1.1"},
        {"WiFi:EnableDHCP", "0"},
        {"WiFi:LocalPort", "9100"},
        {"WiFi:NetworkMode", "0"},
        {"WiFi:IBSSChannel", "6"},
        {"WiFi:RegionalDomain", "1"},
        {"WiFi:NetworkSSID", "Morvane"},
        {"WiFi:PowerManagement", "0"},
        {"WiFi:Password", "secret"},
        {"LAN:Enabled", "1"},
        {"LAN:IPAddress", "10.0.0.50"},
        {"LAN:SubnetMask", "255.0.0.0"},
        {"LAN:DefaultGateway", "10.0.0.1"},
        {"LAN:LocalPort", "9100"},
        {"LAN:MACAddress", "00:1A:2B:3C:4D:5E"},
        {"USB:Class", "P"},
        {"USB:VendorID", "0483"},
        {"USB:ProductIDPrinter", "5740"},
        {"USB:ProductIDSerial", "5741"},
        {"USB:Manufacturer", "Morvane"},
        {"USB:Model", name},
        {"USB:Device", "Printer"},
        {"Bluetooth:SavePairingInformation", "1"},
        {"Bluetooth:PairingKey", "0000"},
        {"Bluetooth:DeviceName", "Morvane " + name},
    };
    for (const char* key : {"Print:CRasLF", "Print:DisableLF", "Print:DisableLFAfterCR", "Print:Font",
                            "General:DisableCoverOpen", "General:BlackMarkMode", "General:XonXoff", "USBA:Enabled",
                            "USBA:SlaveMode", "General:ProtocolMode", "General:SmallRoll", "General:DisableCutter",
                            "General:DefaultDisplay", "General:ExtendedCommands", "General:DisableESCt"})
        values[key] = "0";
    values["Bluetooth:Discoverable"] = "1";
    return values;
}

}  // namespace

ParenForm ParenFormOf(int model) {
    const auto& settings = SettingsOf(model);
    return {settings.paren, settings.optionString.size()};
}

PrinterConfiguration::PrinterConfiguration(const Options& options)
    : model_(options.model >= 0 && options.model < static_cast<int>(Models().size()) ? options.model : 4),
      firmware_(std::atoi(options.firmware.c_str())),
      capability_{options.capability[0], options.capability[1]},
      config_{options.config[0], options.config[1]},
      configFile_(options.configFile),
      values_(Defaults(model_)) {
    const auto& settings = SettingsOf(model_);
    // The identity bytes given at start say how the options and Bluetooth stand.
    values_["Bluetooth:Enabled"] = (capability_[0] & 0x40) ? "1" : "0";
    if (settings.identityOptions != IdentityOptions::kNone) {
        for (int flag = 0; flag < 10; ++flag) {
            const char* key = settings.optionString[static_cast<std::size_t>(flag)];
            if (key == nullptr) continue;
            const bool set = (config_[kOptionBits[flag].byte] >> kOptionBits[flag].bit) & 1;
            values_[key] = OptionValue(key, set ? '1' : '0');
        }
    }
    for (const auto& [key, value] : options.settings) values_[key] = value;
    if (!configFile_.empty()) {
        SettingValues stored;
        std::string error;
        if (ReadConfigurationFile(configFile_, stored, error))
            for (const auto& [key, value] : stored) values_[key] = value;
    }
}

std::string PrinterConfiguration::Get(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

int PrinterConfiguration::Number(const std::string& key) const { return std::atoi(Get(key).c_str()); }

std::vector<uint8_t> PrinterConfiguration::IdentityReply(std::string_view name) const {
    uint8_t capability[2] = {capability_[0], capability_[1]};
    uint8_t config[2] = {config_[0], config_[1]};
    const auto& settings = SettingsOf(model_);
    if (settings.bluetooth) {
        capability[0] = static_cast<uint8_t>((capability[0] & ~0x40) | (Get("Bluetooth:Enabled") == "1" ? 0x40 : 0));
    }
    if (settings.identityOptions != IdentityOptions::kNone) {
        for (int flag = 0; flag < 10; ++flag) {
            const char* key = settings.optionString[static_cast<std::size_t>(flag)];
            if (key == nullptr) continue;
            const bool set = WireOption(key, Get(key)) == '1';
            const Bit at = kOptionBits[flag];
            config[at.byte] = static_cast<uint8_t>((config[at.byte] & ~(1 << at.bit)) | (set ? 1 << at.bit : 0));
        }
    }
    const std::string firmware = std::to_string(firmware_);
    return virtualprinter::IdentityReply(name, firmware.size() == 3 ? firmware : "100", capability, config);
}

std::vector<uint8_t> PrinterConfiguration::FlagsReply() const {
    const auto& settings = SettingsOf(model_);
    std::string options;
    for (const char* key : settings.optionString) options += key == nullptr ? '0' : WireOption(key, Get(key));
    int densityCode = 3;
    for (int code = 0; code < 7; ++code)
        if (kDensityPercent[code] == Number("Print:Density")) densityCode = code;
    int speedCode = 0;
    for (int code = 0; code < 4; ++code)
        if (settings.speeds[static_cast<std::size_t>(code)] == Number("Print:Speed")) speedCode = code;
    const std::string tail = Get("Print:Country") + "," + Get("Print:CodePage") + "," + std::to_string(densityCode) +
                             "," + std::to_string(speedCode) + "," + Get("General:Timeout") + "," +
                             Get("Print:EuroPosition");
    std::string text;
    switch (settings.flags) {
        case FlagsReply::kPlain:
            text = "1,0,0," + tail;
            break;
        case FlagsReply::kOptionsField1:
            text = "1," + options + ",0," + tail;
            break;
        case FlagsReply::kDiscoverableByte13:
            // The thirteenth byte of the reply tells whether it is hidden.
            text = "HX44CFG,00000" +
                   std::string(1, WireOption("Bluetooth:Discoverable", Get("Bluetooth:Discoverable"))) + "," + tail;
            break;
        case FlagsReply::kOptionsField0:
            text = options + ",0," + tail;
            break;
        case FlagsReply::kNone:
            return {};
    }
    std::vector<uint8_t> reply(text.begin(), text.end());
    reply.push_back(0);
    return reply;
}

std::vector<uint8_t> PrinterConfiguration::InterfaceReply(uint8_t which) const {
    const auto& settings = SettingsOf(model_);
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
            if (!settings.wifi) return {};
            tagged(kWifiTags);
            break;
        case '4':
            if (!settings.lan) return {};
            tagged(kLanTags);
            break;
        case '3':
            if (!settings.usb) return {};
            tagged(kUsbTags);
            break;
        case '5': {
            if (!settings.bluetooth) return {};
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

bool PrinterConfiguration::Handle(std::span<const uint8_t> command, std::vector<uint8_t>& reply) {
    const auto& settings = SettingsOf(model_);
    const auto text = [&](std::size_t from) {  // a NUL-terminated argument, without its NUL
        return command.subspan(from, command.size() - from - 1);
    };
    if (command[0] == kEsc) {
        switch (command[1]) {
            case 's':
                reply = InterfaceReply(command[2]);
                return true;
            case 'N': {
                if (!settings.serialNumber) return true;
                std::string serial = Get("Identification:SerialNumber");
                std::erase(serial, '-');
                reply.assign(serial.begin(), serial.end());
                reply.push_back(0);
                return true;
            }
            case '`': {
                if (settings.battery == Battery::kNone) return true;
                const std::string level = Get("Identification:BatteryLevel");
                const int tenths = static_cast<int>(std::lround(std::atof(level.c_str()) * 10));
                reply = {static_cast<uint8_t>(tenths + 32),
                         static_cast<uint8_t>(Number("Identification:HeadTemperature") + 32)};
                return true;
            }
            case 'S':
                if (command[2] < std::size(kEscSSpeeds))
                    values_["General:PortSpeed"] = std::to_string(kEscSSpeeds[command[2]]);
                else
                    Reject("ESC S");
                return true;
            case 'R':
                values_["Print:Country"] = std::to_string(command[2]);
                return true;
            case 'x':
                values_["General:Timeout"] = std::to_string(command.size() == 3 ? 0 : command[2]);
                return true;
            case 'y':
                if (!ApplyInterface(text(2))) Reject("ESC y");
                return true;
            case '^':
            case '>':
                if (!Store()) storeFailed_ = true;
                return true;
            case '_':
                return true;
            default:
                return false;
        }
    }
    switch (command[1]) {
        case 'C': {
            if (!settings.clock) return true;
            int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
            std::sscanf(Get("General:RTC").c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
            char clock[96];
            std::snprintf(clock, sizeof clock, "%02d/%02d/%02d %02d %02d:%02d:%02d", y % 100, mo, d, 1, h, mi, s);
            reply.assign(clock, clock + 20);
            reply.push_back(0);
            return true;
        }
        case 'c':
            if (!ApplyClock(text(2))) Reject("GS c");
            return true;
        case ')':
            switch (settings.paren) {
                case ParenCommand::kOptionString:
                    if (!ApplyOptionString(command.subspan(2))) Reject("GS )");
                    return true;
                case ParenCommand::kBinaryParameters:
                    ApplyBinaryParameter(command[2], command[3]);
                    return true;
                case ParenCommand::kTextParameters:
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

void PrinterConfiguration::Observe(std::span<const uint8_t> command) {
    if (command[0] != kEsc || command.size() < 3) return;
    const auto& settings = SettingsOf(model_);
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
            if (command[2] < 4 && settings.speeds[command[2]] != 0)
                values_["Print:Speed"] = std::to_string(settings.speeds[command[2]]);
            break;
        default:
            break;
    }
}

bool PrinterConfiguration::ApplyOptionString(std::span<const uint8_t> options) {
    const auto& settings = SettingsOf(model_);
    if (options.size() != settings.optionString.size()) return false;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const char* key = settings.optionString[i];
        const char wire = static_cast<char>(options[i]);
        if (key == nullptr || wire == '.') continue;
        // The HX-44's identity has no room for the protocol mode: it stays 0.
        if (model_ == kHX44 && std::string_view(key) == "General:ProtocolMode") continue;
        const bool bitsOnly = settings.identityOptions != IdentityOptions::kNone && i < 10;
        const bool bluetooth = std::string_view(key) == "Bluetooth:Enabled";
        values_[key] = OptionValue(key, bitsOnly || bluetooth ? (wire == '1' ? '1' : '0') : wire);
    }
    return true;
}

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
    if (std::sscanf(clock.c_str(), "%2d %2d %2d %2d %2d %2d%c", &y, &mo, &d, &w, &h, &mi, &tail) != 6) return false;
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
    const int fields = std::sscanf(request.c_str(), "%d %d%c", &parameter, &value, &tail);
    if (fields == 1) {  // a query
        int current = 0;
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
    if (model_ == 3) {  // RQ-8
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

bool PrinterConfiguration::Store() {
    ++stores_;
    if (configFile_.empty()) return true;
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values_) json[key] = value;
    std::string error;
    if (ReplaceFile(configFile_, json.dump(2) + '\n', error)) return true;
    Reject("store (cannot write " + configFile_ + ": " + error + ")");
    return false;
}

SettingValues PrinterConfiguration::Reported() const {
    const auto& settings = SettingsOf(model_);
    std::vector<std::string> keys;
    if (settings.serialNumber) keys.push_back("Identification:SerialNumber");
    if (settings.clock) keys.push_back("General:RTC");
    if (settings.battery == Battery::kFull) keys.push_back("Identification:BatteryLevel");
    if (settings.battery != Battery::kNone) keys.push_back("Identification:HeadTemperature");
    if (settings.flags != FlagsReply::kNone && firmware_ >= kFlagsFirmware) {
        for (const char* key : {"Print:Country", "Print:CodePage", "Print:Density", "Print:Speed", "General:Timeout",
                                "Print:EuroPosition"})
            keys.push_back(key);
        if (settings.flags == FlagsReply::kOptionsField0 || settings.flags == FlagsReply::kOptionsField1)
            for (const char* key : settings.optionString)
                if (key != nullptr) keys.push_back(key);
        if (settings.flags == FlagsReply::kDiscoverableByte13) keys.push_back("Bluetooth:Discoverable");
    }
    if (settings.identityOptions != IdentityOptions::kNone)
        for (std::size_t flag = 0; flag < (settings.identityOptions == IdentityOptions::kTen ? 10u : 11u); ++flag)
            if (settings.optionString[flag] != nullptr) keys.push_back(settings.optionString[flag]);
    if (settings.sound)
        for (const char* key : {"Sound:PowerOn", "Sound:MSR", "Sound:Barcode", "Sound:Bell"}) keys.push_back(key);
    if (settings.bluetooth) {
        keys.push_back("Bluetooth:Enabled");
        if (firmware_ >= kBluetoothFirmware)
            for (const Tagged& item : kBluetoothTags) keys.push_back(item.key);
    }
    const auto addTagged = [&](bool present, int firmware, std::span<const Tagged> tags, const char* enabled) {
        if (!present || firmware_ < firmware) return;
        if (enabled != nullptr) keys.push_back(enabled);
        for (const Tagged& item : tags) keys.push_back(item.key);
    };
    addTagged(settings.wifi, kWifiFirmware, kWifiTags, "WiFi:Enabled");
    addTagged(settings.lan, kLanFirmware, kLanTags, "LAN:Enabled");
    addTagged(settings.usb, kUsbFirmware, kUsbTags, nullptr);
    SettingValues reported;
    for (const std::string& key : keys) reported[key] = Get(key);
    return reported;
}

bool ReplaceFile(const std::string& path, const std::string& content, std::string& error) {
    // The file holds the WiFi password and the pairing key: it is made for
    // its owner only, and written beside the old one so that a full disk or
    // a crash leaves the old file whole rather than an empty one.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            error = n < 0 ? std::strerror(errno) : "nothing written";
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (written && ::fsync(fd) != 0) {
        written = false;
        error = std::strerror(errno);
    }
    if (::close(fd) != 0 && written) {
        written = false;
        error = std::strerror(errno);
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = std::strerror(errno);
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ReadConfigurationFile(const std::string& path, SettingValues& values, std::string& error) {
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = path + " is not a JSON object of settings";
        return false;
    }
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            error = path + ": the value of " + key + " is not a text";
            return false;
        }
        values[key] = value.get<std::string>();
    }
    return true;
}

}  // namespace morvane::virtualprinter
