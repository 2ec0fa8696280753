// The configuration as the printer keeps it: what a new printer holds,
// what the options and the configuration file put on top, what a host
// that loads the settings reads back, and the store into the file.
#include "printer_configuration.h"

#include <cstdio>
#include <cstdlib>

#include "configuration_file.h"
#include "setting_codecs.h"

namespace morvane::virtualprinter {
namespace {

constexpr int kHX44 = 12;
// The printer answers the interface queries from these firmware versions on.
constexpr int kWifiFirmware = 167, kLanFirmware = 154, kUsbFirmware = 142, kBluetoothFirmware = 154;
constexpr int kFlagsFirmware = 141;

struct KeptSetting {
    const char* key;
    const char* value;  // as a new printer holds it; nullptr: it depends on the model (Defaults)
};

// Every setting the printer keeps, in the order of the settings table that
// hosts know, so that the two can be held side by side. A host's table has
// more entries: those the printer does not keep (its name, firmware and
// capabilities come from the identity reply; several keys no model has).
constexpr KeptSetting kKeptSettings[] = {
    {"Identification:BatteryLevel", nullptr},
    {"Identification:HeadTemperature", "31"},
    {"Identification:SerialNumber", nullptr},
    {"Sound:PowerOn", "1"},
    {"Sound:MSR", "1"},
    {"Sound:Barcode", "1"},
    {"Sound:Bell", "0"},
    {"Print:Density", "100"},
    {"Print:Font", "0"},
    {"Print:LineSpace", "34"},
    {"Print:Speed", nullptr},
    {"Print:Country", "0"},
    {"Print:CodePage", "0"},
    {"Print:EuroPosition", "128"},
    {"Print:CRasLF", "0"},
    {"Print:DisableLF", "0"},
    {"Print:DisableLFAfterCR", "0"},
    {"USB:Class", "P"},
    {"USB:VendorID", "0483"},
    {"USB:ProductIDPrinter", "5740"},
    {"USB:ProductIDSerial", "5741"},
    {"USB:Manufacturer", "Morvane"},
    {"USB:Model", nullptr},
    {"USB:Device", "Printer"},
    {"USBA:Enabled", "0"},
    {"USBA:SlaveMode", "0"},
    {"General:RTC", "2026/12/13 10:30:00"},
    {"General:Timeout", "10"},
    {"General:PortSpeed", "115200"},
    {"General:DisableCoverOpen", "0"},
    {"General:ProtocolMode", "0"},
    {"General:XonXoff", "0"},
    {"General:DisableCutter", "0"},
    {"General:DefaultDisplay", "0"},
    {"General:SmallRoll", "0"},
    {"General:DisableESCt", "0"},
    {"General:ExtendedCommands", "0"},
    {"General:BlackMarkMode", "0"},
    {"Bluetooth:Enabled", nullptr},
    {"Bluetooth:Discoverable", "1"},
    {"Bluetooth:SavePairingInformation", "1"},
    {"Bluetooth:PairingKey", "0000"},
    {"Bluetooth:DeviceName", nullptr},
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
    {"LAN:LocalPort", "9100"},
    {"LAN:IPAddress", "10.0.0.50"},
    {"LAN:SubnetMask", "255.0.0.0"},
    {"LAN:DefaultGateway", "10.0.0.1"},
    {"LAN:MACAddress", "00:1A:2B:3C:4D:5E"},
};

// A model index outside the list (refused by Start) still gets a usable
// configuration, the default model's.
int KnownModel(int model) { return model >= 0 && model < static_cast<int>(Models().size()) ? model : 4; }

// A new printer of the model; the identity bytes given at start say how
// Bluetooth stands.
SettingValues Defaults(int model, const Options& options) {
    const ModelRow& row = Models()[static_cast<std::size_t>(model)];
    const std::string name = row.modelName;
    char serial[32];
    std::snprintf(serial, sizeof serial, "MVN-%06d-01-02", 1000 + model);
    const SettingValues byModel{
        {"Identification:BatteryLevel", model == kHX44 ? "15.2" : "7.8"},
        {"Identification:SerialNumber", serial},
        {"Print:Speed", std::to_string(row.speeds[1])},
        {"USB:Model", name},
        {"Bluetooth:Enabled", (options.capability[0] & 0x40) ? "1" : "0"},
        {"Bluetooth:DeviceName", "Morvane " + name},
    };
    SettingValues values;
    for (const KeptSetting& setting : kKeptSettings)
        values[setting.key] = setting.value != nullptr ? setting.value : byModel.at(setting.key);
    return values;
}

}  // namespace

std::vector<std::string_view> KeptSettingKeys() {
    std::vector<std::string_view> keys;
    for (const KeptSetting& setting : kKeptSettings) keys.emplace_back(setting.key);
    return keys;
}

ParenForm ParenFormOf(int model) {
    const ModelRow& row = Models()[static_cast<std::size_t>(KnownModel(model))];
    return {row.paren, row.optionString.size()};
}

PrinterConfiguration::PrinterConfiguration(const Options& options)
    : model_(KnownModel(options.model)),
      row_(Models()[static_cast<std::size_t>(model_)]),
      firmware_(std::atoi(options.firmware.c_str())),
      capability_{options.capability[0], options.capability[1]},
      config_{options.config[0], options.config[1]},
      configFile_(options.configFile),
      values_(Defaults(model_, options)) {
    // The identity bytes given at start say how the options stand.
    if (row_.identityOptions != IdentityOptions::kNone) {
        for (int flag = 0; flag < 10; ++flag) {
            const char* key = row_.optionString[static_cast<std::size_t>(flag)];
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

bool PrinterConfiguration::Store() {
    ++stores_;
    if (configFile_.empty()) return true;
    std::string error;
    if (WriteConfigurationFile(configFile_, values_, error)) return true;
    Reject("store (cannot write " + configFile_ + ": " + error + ")");
    return false;
}

SettingValues PrinterConfiguration::Reported() const {
    std::vector<std::string> keys;
    if (row_.serialNumber) keys.push_back("Identification:SerialNumber");
    if (row_.clock) keys.push_back("General:RTC");
    if (row_.battery == Battery::kFull) keys.push_back("Identification:BatteryLevel");
    if (row_.battery != Battery::kNone) keys.push_back("Identification:HeadTemperature");
    if (row_.flagsLayout != FlagsLayout::kNone && firmware_ >= kFlagsFirmware) {
        for (const char* key : {"Print:Country", "Print:CodePage", "Print:Density", "Print:Speed", "General:Timeout",
                                "Print:EuroPosition"})
            keys.push_back(key);
        if (row_.flagsLayout == FlagsLayout::kOptionsField0 || row_.flagsLayout == FlagsLayout::kOptionsField1)
            for (const char* key : row_.optionString)
                if (key != nullptr) keys.push_back(key);
        if (row_.flagsLayout == FlagsLayout::kDiscoverableByte13) keys.push_back("Bluetooth:Discoverable");
    }
    if (row_.identityOptions != IdentityOptions::kNone)
        for (std::size_t flag = 0; flag < (row_.identityOptions == IdentityOptions::kTen ? 10u : 11u); ++flag)
            if (row_.optionString[flag] != nullptr) keys.push_back(row_.optionString[flag]);
    if (row_.soundParameter)
        for (const char* key : {"Sound:PowerOn", "Sound:MSR", "Sound:Barcode", "Sound:Bell"}) keys.push_back(key);
    if (row_.interfaces.bluetooth) {
        keys.push_back("Bluetooth:Enabled");
        if (firmware_ >= kBluetoothFirmware)
            for (const Tagged& item : kBluetoothTags) keys.push_back(item.key);
    }
    const auto addTagged = [&](bool present, int firmware, std::span<const Tagged> tags, const char* enabled) {
        if (!present || firmware_ < firmware) return;
        if (enabled != nullptr) keys.push_back(enabled);
        for (const Tagged& item : tags) keys.push_back(item.key);
    };
    addTagged(row_.interfaces.wifi, kWifiFirmware, kWifiTags, "WiFi:Enabled");
    addTagged(row_.interfaces.lan, kLanFirmware, kLanTags, "LAN:Enabled");
    addTagged(row_.interfaces.usb, kUsbFirmware, kUsbTags, nullptr);
    SettingValues reported;
    for (const std::string& key : keys) reported[key] = Get(key);
    return reported;
}

}  // namespace morvane::virtualprinter
