// How setting values travel on the line. The printer keeps a value in the
// form a host reads it ("192.168.1.50", "9100"); its configuration replies
// and writes carry the same value in the model's wire form (hex bytes,
// letters, single digits), one tagged item per setting of an interface.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::virtualprinter {

// The wire forms of the interface settings.
enum class Form { kText, kAddress, kPort, kDhcp, kBit, kDigit };
Form FormOf(const std::string& key);

// The value as the printer sends it in a configuration reply.
std::string Encode(Form form, const std::string& value);
// The value a host's set command carries, as the printer keeps it; false
// when the printer cannot take it.
bool Decode(Form form, std::string_view sent, std::string& value);

// An option flag as a character of the option-flag string, and back.
char WireOption(const std::string& key, const std::string& value);
std::string OptionValue(const std::string& key, char wire);

// One setting of an interface record (ESC s, ESC y): its tag byte.
struct Tagged {
    uint8_t tag;
    const char* key;
};
inline constexpr Tagged kWifiTags[] = {
    {1, "WiFi:IPAddress"},   {2, "WiFi:SubnetMask"},       {3, "WiFi:DefaultGateway"}, {4, "WiFi:EnableDHCP"},
    {5, "WiFi:LocalPort"},   {6, "WiFi:NetworkMode"},      {7, "WiFi:IBSSChannel"},    {8, "WiFi:RegionalDomain"},
    {9, "WiFi:NetworkSSID"}, {10, "WiFi:PowerManagement"}, {13, "WiFi:Password"}};
inline constexpr Tagged kLanTags[] = {{1, "LAN:IPAddress"},
                                      {2, "LAN:SubnetMask"},
                                      {3, "LAN:DefaultGateway"},
                                      {4, "LAN:LocalPort"},
                                      {5, "LAN:MACAddress"}};
inline constexpr Tagged kUsbTags[] = {{1, "USB:Class"},           {2, "USB:VendorID"},     {3, "USB:ProductIDPrinter"},
                                      {4, "USB:ProductIDSerial"}, {5, "USB:Manufacturer"}, {6, "USB:Model"},
                                      {7, "USB:Device"}};
inline constexpr Tagged kBluetoothTags[] = {
    {1, "Bluetooth:SavePairingInformation"}, {2, "Bluetooth:PairingKey"}, {3, "Bluetooth:DeviceName"}};

// Positions of the option flags 0-9 in the identity's configuration bytes.
struct Bit {
    int byte;
    int bit;
};
inline constexpr Bit kOptionBits[10] = {{0, 2}, {0, 1}, {0, 0}, {1, 6}, {1, 5}, {1, 4}, {1, 3}, {1, 2}, {1, 1}, {1, 0}};

// Density codes of the configuration reply, and ESC Y steps, in per cent.
inline constexpr int kDensityPercent[] = {60, 75, 90, 100, 120, 140, 160};
// ESC S codes and the numbered-parameter codes of the line speeds.
inline constexpr int kEscSSpeeds[] = {1200, 2400, 4800, 9600, 19200, 57600, 115200, 38400};
inline constexpr int kParameterSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace morvane::virtualprinter
