#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string_view>

namespace morvane::settings {

// The 75 settings by their position in the table.
enum SettingId : int {
    kIdentificationName = 0,
    kIdentificationFirmwareVersion = 1,
    kIdentificationBatteryLevel = 2,
    kIdentificationBatteryLevelPercent = 3,
    kIdentificationHeadTemperature = 4,
    kIdentificationCapabilities = 5,
    kIdentificationUniversalReader = 6,
    kIdentificationSerialNumber = 7,
    kIdentificationAvailablePrintSpeeds = 8,
    kSoundPowerOn = 9,
    kSoundMSR = 10,
    kSoundBarcode = 11,
    kSoundBell = 12,
    kPrintDensity = 13,
    kPrintFont = 14,
    kPrintLineSpace = 15,
    kPrintSpeed = 16,
    kPrintCountry = 17,
    kPrintCodePage = 18,
    kPrintEuroPosition = 19,
    kPrintCRasLF = 20,
    kPrintDisableLF = 21,
    kPrintDisableLFAfterCR = 22,
    kUSBClass = 23,
    kUSBVendorID = 24,
    kUSBProductIDPrinter = 25,
    kUSBProductIDSerial = 26,
    kUSBManufacturer = 27,
    kUSBModel = 28,
    kUSBDevice = 29,
    kUSBAEnabled = 30,
    kUSBASlaveMode = 31,
    kUSBARawMode = 32,
    kUSBARemoteWakeup = 33,
    kUSBBEnabled = 34,
    kUSBBSlaveMode = 35,
    kUSBBRawMode = 36,
    kUSBBRemoteWakeup = 37,
    kGeneralRTC = 38,
    kGeneralTimeout = 39,
    kGeneralUSBTimeout = 40,
    kGeneralPortSpeed = 41,
    kGeneralDisableCoverOpen = 42,
    kGeneralProtocolMode = 43,
    kGeneralXonXoff = 44,
    kGeneralDisableCutter = 45,
    kGeneralDefaultDisplay = 46,
    kGeneralSmallRoll = 47,
    kGeneralDisableESCt = 48,
    kGeneralExtendedCommands = 49,
    kGeneralBlackMarkMode = 50,
    kBluetoothEnabled = 51,
    kBluetoothDiscoverable = 52,
    kBluetoothSavePairingInformation = 53,
    kBluetoothPairingKey = 54,
    kBluetoothDeviceName = 55,
    kWiFiEnabled = 56,
    kWiFiIPAddress = 57,
    kWiFiSubnetMask = 58,
    kWiFiDefaultGateway = 59,
    kWiFiEnableDHCP = 60,
    kWiFiLocalPort = 61,
    kWiFiNetworkMode = 62,
    kWiFiIBSSChannel = 63,
    kWiFiRegionalDomain = 64,
    kWiFiNetworkSSID = 65,
    kWiFiPowerManagement = 66,
    kWiFiPassword = 67,
    kLANEnabled = 68,
    kLANEnableDHCP = 69,
    kLANLocalPort = 70,
    kLANIPAddress = 71,
    kLANSubnetMask = 72,
    kLANDefaultGateway = 73,
    kLANMACAddress = 74,
};

// What kind of value an entry holds.
enum SettingFlag : std::uint8_t {
    // Never written to a trace line, standard error or a log: shown as ***.
    kSecret = 1,
    // No model sends it back to the printer: a change stays in the table.
    kReadOnly = 2,
};

struct SettingDefinition {
    std::string_view key;
    std::uint8_t flags;
};

inline constexpr int kSettingCount = 75;

// Keys and flags in table order.
extern const SettingDefinition kSettingDefinitions[kSettingCount];

inline bool IsSecret(SettingId id) { return (kSettingDefinitions[id].flags & kSecret) != 0; }
inline bool IsReadOnly(SettingId id) { return (kSettingDefinitions[id].flags & kReadOnly) != 0; }

// The value as a trace line may show it.
inline std::string_view TraceableValue(SettingId id, std::string_view value) {
    return IsSecret(id) ? std::string_view("***") : value;
}

// One named setting of the printer. The layout is fixed (252 bytes).
struct SettingEntry {
    char key[50];
    char value[200];         // at most 199 meaningful characters, NUL-terminated
    std::uint8_t available;  // known for the connected printer
    std::uint8_t changed;    // changed by the application, not yet sent
};
static_assert(sizeof(SettingEntry) == 252);

// The printer object's table of 75 settings in a fixed order.
class SettingsTable {
public:
    static constexpr int kCount = kSettingCount;
    static constexpr int kMaxValueLength = 199;

    // Allocates the table zeroed and writes the keys in table order.
    SettingsTable();

    // Case-insensitive whole-key lookup; nullptr for an unknown key.
    SettingEntry* Find(std::string_view key);
    // Position of a key as Find() looks it up; -1 for an unknown key.
    static int IndexOf(std::string_view key);
    SettingEntry& At(int index) { return entries_[index]; }
    const SettingEntry& At(int index) const { return entries_[index]; }
    SettingEntry& operator[](SettingId id) { return entries_[id]; }
    const SettingEntry& operator[](SettingId id) const { return entries_[id]; }

    // Writes the value and marks the entry available (what a reader does).
    void Fill(SettingId id, std::string_view value);

    // Stores at most 199 characters of value, zero-padded.
    static void StoreValue(SettingEntry& entry, std::string_view value);

    // What a freshly initialised printer object holds: the three interface
    // switches read "0" (not yet available).
    void ApplyInitializeDefaults();
    // Start of a connection: nothing is known but the line speed.
    void BeginConnection(int lineSpeed);

    // Changed entries the last commit could not send (they stay changed).
    void MarkUnsent(SettingId id) { unsent_.set(static_cast<std::size_t>(id)); }
    bool Unsent(SettingId id) const { return unsent_.test(static_cast<std::size_t>(id)); }
    bool AnyUnsent() const { return unsent_.any(); }
    void ClearUnsent() { unsent_.reset(); }

private:
    std::unique_ptr<SettingEntry[]> entries_;
    std::bitset<kSettingCount> unsent_;
};

}  // namespace morvane::settings
