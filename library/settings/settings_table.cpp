#include "settings/settings_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace morvane::settings {

const std::string_view kSettingKeys[SettingsTable::kCount] = {
    "Identification:Name",
    "Identification:FirmwareVersion",
    "Identification:BatteryLevel",
    "Identification:BatteryLevelPercent",
    "Identification:HeadTemperature",
    "Identification:Capabilities",
    "Identification:UniversalReader",
    "Identification:SerialNumber",
    "Identification:AvailablePrintSpeeds",
    "Sound:PowerOn",
    "Sound:MSR",
    "Sound:Barcode",
    "Sound:Bell",
    "Print:Density",
    "Print:Font",
    "Print:LineSpace",
    "Print:Speed",
    "Print:Country",
    "Print:CodePage",
    "Print:EuroPosition",
    "Print:CRasLF",
    "Print:DisableLF",
    "Print:DisableLFAfterCR",
    "USB:Class",
    "USB:VendorID",
    "USB:ProductIDPrinter",
    "USB:ProductIDSerial",
    "USB:Manufacturer",
    "USB:Model",
    "USB:Device",
    "USBA:Enabled",
    "USBA:SlaveMode",
    "USBA:RawMode",
    "USBA:RemoteWakeup",
    "USBB:Enabled",
    "USBB:SlaveMode",
    "USBB:RawMode",
    "USBB:RemoteWakeup",
    "General:RTC",
    "General:Timeout",
    "General:USBTimeout",
    "General:PortSpeed",
    "General:DisableCoverOpen",
    "General:ProtocolMode",
    "General:XonXoff",
    "General:DisableCutter",
    "General:DefaultDisplay",
    "General:SmallRoll",
    "General:DisableESCt",
    "General:ExtendedCommands",
    "General:BlackMarkMode",
    "Bluetooth:Enabled",
    "Bluetooth:Discoverable",
    "Bluetooth:SavePairingInformation",
    "Bluetooth:PairingKey",
    "Bluetooth:DeviceName",
    "WiFi:Enabled",
    "WiFi:IPAddress",
    "WiFi:SubnetMask",
    "WiFi:DefaultGateway",
    "WiFi:EnableDHCP",
    "WiFi:LocalPort",
    "WiFi:NetworkMode",
    "WiFi:IBSSChannel",
    "WiFi:RegionalDomain",
    "WiFi:NetworkSSID",
    "WiFi:PowerManagement",
    "WiFi:Password",
    "LAN:Enabled",
    "LAN:EnableDHCP",
    "LAN:LocalPort",
    "LAN:IPAddress",
    "LAN:SubnetMask",
    "LAN:DefaultGateway",
    "LAN:MACAddress",
};

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

SettingsTable::SettingsTable() : entries_(new SettingEntry[kCount]()) {
    for (int i = 0; i < kCount; ++i) {
        const auto key = kSettingKeys[i];
        std::memcpy(entries_[i].key, key.data(), std::min(key.size(), sizeof entries_[i].key - 1));
    }
}

SettingEntry* SettingsTable::Find(std::string_view key) {
    for (int i = 0; i < kCount; ++i)
        if (EqualIgnoringCase(entries_[i].key, key)) return &entries_[i];
    return nullptr;
}

void SettingsTable::StoreValue(SettingEntry& entry, std::string_view value) {
    const std::size_t length = std::min<std::size_t>(value.size(), kMaxValueLength);
    std::memset(entry.value, 0, sizeof entry.value);
    std::memcpy(entry.value, value.data(), length);
}

void SettingsTable::ApplyInitializeDefaults() {
    for (const auto key : {"Bluetooth:Enabled", "WiFi:Enabled", "LAN:Enabled"}) StoreValue(*Find(key), "0");
}

void SettingsTable::BeginConnection(int lineSpeed) {
    for (int i = 0; i < kCount; ++i) entries_[i].available = entries_[i].changed = 0;
    SettingEntry& speed = *Find("General:PortSpeed");
    StoreValue(speed, std::to_string(lineSpeed));
    speed.available = 1;
}

}  // namespace morvane::settings
