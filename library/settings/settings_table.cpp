#include "settings/settings_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace morvane::settings {

const SettingDefinition kSettingDefinitions[kSettingCount] = {
    {"Identification:Name", kReadOnly},
    {"Identification:FirmwareVersion", kReadOnly},
    {"Identification:BatteryLevel", kReadOnly},
    {"Identification:BatteryLevelPercent", kReadOnly},
    {"Identification:HeadTemperature", kReadOnly},
    {"Identification:Capabilities", kReadOnly},
    {"Identification:UniversalReader", kReadOnly},
    {"Identification:SerialNumber", kReadOnly},
    {"Identification:AvailablePrintSpeeds", kReadOnly},
    {"Sound:PowerOn", 0},
    {"Sound:MSR", 0},
    {"Sound:Barcode", 0},
    {"Sound:Bell", 0},
    {"Print:Density", 0},
    {"Print:Font", 0},
    {"Print:LineSpace", 0},
    {"Print:Speed", 0},
    {"Print:Country", 0},
    {"Print:CodePage", 0},
    {"Print:EuroPosition", 0},
    {"Print:CRasLF", 0},
    {"Print:DisableLF", 0},
    {"Print:DisableLFAfterCR", 0},
    {"USB:Class", 0},
    {"USB:VendorID", 0},
    {"USB:ProductIDPrinter", 0},
    {"USB:ProductIDSerial", 0},
    {"USB:Manufacturer", 0},
    {"USB:Model", 0},
    {"USB:Device", 0},
    {"USBA:Enabled", 0},
    {"USBA:SlaveMode", 0},
    {"USBA:RawMode", kReadOnly},
    {"USBA:RemoteWakeup", kReadOnly},
    {"USBB:Enabled", kReadOnly},
    {"USBB:SlaveMode", kReadOnly},
    {"USBB:RawMode", kReadOnly},
    {"USBB:RemoteWakeup", kReadOnly},
    {"General:RTC", 0},
    {"General:Timeout", 0},
    {"General:USBTimeout", kReadOnly},
    {"General:PortSpeed", 0},
    {"General:DisableCoverOpen", 0},
    {"General:ProtocolMode", 0},
    {"General:XonXoff", 0},
    {"General:DisableCutter", 0},
    {"General:DefaultDisplay", 0},
    {"General:SmallRoll", 0},
    {"General:DisableESCt", 0},
    {"General:ExtendedCommands", 0},
    {"General:BlackMarkMode", 0},
    {"Bluetooth:Enabled", 0},
    {"Bluetooth:Discoverable", 0},
    {"Bluetooth:SavePairingInformation", 0},
    {"Bluetooth:PairingKey", kSecret},
    {"Bluetooth:DeviceName", 0},
    {"WiFi:Enabled", kReadOnly},
    {"WiFi:IPAddress", 0},
    {"WiFi:SubnetMask", 0},
    {"WiFi:DefaultGateway", 0},
    {"WiFi:EnableDHCP", 0},
    {"WiFi:LocalPort", 0},
    {"WiFi:NetworkMode", 0},
    {"WiFi:IBSSChannel", 0},
    {"WiFi:RegionalDomain", 0},
    {"WiFi:NetworkSSID", 0},
    {"WiFi:PowerManagement", 0},
    {"WiFi:Password", kSecret},
    {"LAN:Enabled", kReadOnly},
    {"LAN:EnableDHCP", kReadOnly},
    {"LAN:LocalPort", 0},
    {"LAN:IPAddress", 0},
    {"LAN:SubnetMask", 0},
    {"LAN:DefaultGateway", 0},
    {"LAN:MACAddress", 0},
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
        const auto key = kSettingDefinitions[i].key;
        std::memcpy(entries_[i].key, key.data(), std::min(key.size(), sizeof entries_[i].key - 1));
    }
}

int SettingsTable::IndexOf(std::string_view key) {
    for (int i = 0; i < kCount; ++i)
        if (EqualIgnoringCase(kSettingDefinitions[i].key, key)) return i;
    return -1;
}

SettingEntry* SettingsTable::Find(std::string_view key) {
    const int index = IndexOf(key);
    return index < 0 ? nullptr : &entries_[index];
}

void SettingsTable::Fill(SettingId id, std::string_view value) {
    StoreValue(entries_[id], value);
    entries_[id].available = 1;
}

void SettingsTable::StoreValue(SettingEntry& entry, std::string_view value) {
    const std::size_t length = std::min<std::size_t>(value.size(), kMaxValueLength);
    std::memset(entry.value, 0, sizeof entry.value);
    std::memcpy(entry.value, value.data(), length);
}

void SettingsTable::ApplyInitializeDefaults() {
    for (const SettingId id : {kBluetoothEnabled, kWiFiEnabled, kLANEnabled}) StoreValue(entries_[id], "0");
}

void SettingsTable::BeginConnection(int lineSpeed) {
    for (int i = 0; i < kCount; ++i) entries_[i].available = entries_[i].changed = 0;
    ClearUnsent();
    Fill(kGeneralPortSpeed, std::to_string(lineSpeed));
}

}  // namespace morvane::settings
