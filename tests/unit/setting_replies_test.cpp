/*
 * Checks that the settings reply parsers turn raw printer replies into Fills, which are lists of
 * setting-key and text pairs, following each model's layout from its ModelSettings. The
 * parameterised suites each hold one kind of reply: battery bytes, print configuration text, and
 * tagged interface replies. Each case row names its instance and carries the input and the exact
 * Fills expected, so the order of the entries matters as well as their values. The plain tests
 * cover the clock, serial number, identity flags, capabilities, identity defaults, sound bits and
 * the Bluetooth enabled flag. They build a PrinterInfo from InfoFor and change only the fields
 * under test.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/model_table.h"
#include "settings/model_settings.h"
#include "settings/setting_replies.h"
#include "support/printer_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using namespace morvane::settings;

// Builds a string one byte at a time, so that tag and separator bytes with no printable spelling
// can be joined to text with +. Values above 127 become negative chars but keep the same byte.
std::string Str(std::initializer_list<int> bytes) {
    std::string text;
    for (const int b : bytes) text += static_cast<char>(b);
    return text;
}

// Dereferences the model's settings without a check, so every model named in these tests must have
// a settings entry.
const ModelSettings& Of(int model) { return *settings::SettingsOfModel(model); }

// ---- battery

struct BatteryCase {
    const char* name;
    int model;
    // Both bytes carry an offset of 32. In the first row, 0x70 is 112, and 112 - 32 = 80 tenths,
    // which gives "8.0". The second byte is 0x3E, which is 62, and 62 - 32 gives "30".
    std::array<std::uint8_t, 2> reply;
    Fills fills;
};

class BatteryReplies : public ::testing::TestWithParam<BatteryCase> {};

TEST_P(BatteryReplies, GiveVoltageChargeAndTemperature) {
    const auto& c = GetParam();
    // The model's battery table decides how much is filled: percent and voltage depend on it,
    // while the ZL-31 row shows a table that yields temperature alone.
    EXPECT_EQ(ParseBatteryReply(c.reply, *Of(c.model).battery), c.fills);
}

// Traced rows: for MQ-22, 0x1B is 27, and 27 - 32 = -5 tenths, so "-0.5"; 0x10 is 16, and 16 - 32
// gives "-16". For HX-44, 0xE0 is 224, and 224 - 32 = 192, so a byte above 127 is not read as
// negative. The percent depends on the table: table A maps 8.0, 7.4 and 6.4 to 80, 50 and 0.
INSTANTIATE_TEST_SUITE_P(Readings, BatteryReplies,
                         ::testing::Values(BatteryCase{"TableAFull",
                                                       MORVANE_MODEL_HX41,
                                                       {0x70, 0x3E},
                                                       {{kIdentificationBatteryLevel, "8.0"},
                                                        {kIdentificationBatteryLevelPercent, "80"},
                                                        {kIdentificationHeadTemperature, "30"}}},
                                           BatteryCase{"TableAHalf",
                                                       MORVANE_MODEL_HX41,
                                                       {74 + 32, 32},
                                                       {{kIdentificationBatteryLevel, "7.4"},
                                                        {kIdentificationBatteryLevelPercent, "50"},
                                                        {kIdentificationHeadTemperature, "0"}}},
                                           BatteryCase{"TableAEmpty",
                                                       MORVANE_MODEL_HX41,
                                                       {64 + 32, 32},
                                                       {{kIdentificationBatteryLevel, "6.4"},
                                                        {kIdentificationBatteryLevelPercent, "0"},
                                                        {kIdentificationHeadTemperature, "0"}}},
                                           BatteryCase{"TableASignedBelowZero",
                                                       MORVANE_MODEL_MQ22,
                                                       {0x1B, 0x10},
                                                       {{kIdentificationBatteryLevel, "-0.5"},
                                                        {kIdentificationBatteryLevelPercent, "0"},
                                                        {kIdentificationHeadTemperature, "-16"}}},
                                           BatteryCase{"TableBUnsigned",
                                                       MORVANE_MODEL_HX44,
                                                       {160 + 32, 0xE0},
                                                       {{kIdentificationBatteryLevel, "16.0"},
                                                        {kIdentificationBatteryLevelPercent, "100"},
                                                        {kIdentificationHeadTemperature, "192"}}},
                                           BatteryCase{"TableC",
                                                       MORVANE_MODEL_MQ21,
                                                       {62 + 32, 40},
                                                       {{kIdentificationBatteryLevel, "6.2"},
                                                        {kIdentificationBatteryLevelPercent, "40"},
                                                        {kIdentificationHeadTemperature, "8"}}},
                                           BatteryCase{"TemperatureOnly",
                                                       MORVANE_MODEL_ZL31,
                                                       {0x70, 0x10},
                                                       {{kIdentificationHeadTemperature, "-16"}}}),
                         CaseName());

// ---- clock and serial number

TEST(ClockReply, SevenTwoDigitFieldsWithoutTheWeekday) {
    // The text has 20 characters, so taking 21 also takes the string literal's terminating NUL.
    // The span's fixed extent needs that byte.
    const std::string reply("24 03 15 05 13 45 30", 21);
    const auto bytes = std::span<const std::uint8_t, 21>(reinterpret_cast<const std::uint8_t*>(reply.data()), 21);
    // The fourth field, 05, is dropped. The year field gets "20" in front and the time fields are
    // joined with colons.
    EXPECT_EQ(ParseClockReply(bytes), (Fills{{kGeneralRTC, "2024/03/15 13:45:30"}}));
    std::string broken = reply;
    // Index 13 is the second digit of the hour field "13". One non-digit in any field makes the
    // whole reply give no fill.
    broken[13] = 'x';
    EXPECT_TRUE(
        ParseClockReply(std::span<const std::uint8_t, 21>(reinterpret_cast<const std::uint8_t*>(broken.data()), 21))
            .empty());
}

TEST(SerialNumberReply, GroupsThirteenCharacters) {
    // The thirteen characters are grouped 3, 6, 2 and 2, with hyphens between the groups.
    EXPECT_EQ(ParseSerialNumberReply("ABCDEFGHIJKLM"), (Fills{{kIdentificationSerialNumber, "ABC-DEFGHI-JK-LM"}}));
    // Characters past the thirteenth are ignored, not refused.
    EXPECT_EQ(ParseSerialNumberReply("ABCDEFGHIJKLMNOP"), (Fills{{kIdentificationSerialNumber, "ABC-DEFGHI-JK-LM"}}));
    // Twelve characters, one short, give nothing, and so does an empty reply.
    EXPECT_TRUE(ParseSerialNumberReply("ABCDEFGHIJKL").empty());
    EXPECT_TRUE(ParseSerialNumberReply("").empty());
}

// ---- print configuration (ESC s 0)

struct FlagsCase {
    const char* name;
    int model;
    // This is comma-separated text. Which field holds which setting depends on the model's flag
    // layout.
    std::string reply;
    Fills fills;
};

class PrinterFlagsReplies : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(PrinterFlagsReplies, FillTheModelsLayout) {
    const auto& c = GetParam();
    const auto& model = Of(c.model);
    // The parser takes three parts of the model's settings: the field layout, the option-bit
    // layout, and the speed list used both to decode the speed code and to fill the available
    // speeds.
    EXPECT_EQ(ParsePrinterFlagsReply(c.reply, model.printerFlags, model.printerFlagOptions, model.speeds), c.fills);
}

// In every row, even the empty reply, the available speeds are filled from the model, so that
// entry never depends on the reply. "MissingFieldsStayUnavailable" stops after the code page, and
// nothing later is filled. In "CodesOutsideTheTables", density code 7 and speed code 4 find no
// table entry and are left out, while the timeout and euro fields are still filled.
// "ShortOptionField" has only two option digits, so only the first two options appear. For HX-44,
// speed codes 0 and 1 pick "154" and "120".
INSTANTIATE_TEST_SUITE_P(
    Layouts, PrinterFlagsReplies,
    ::testing::Values(
        FlagsCase{"Layout1",
                  MORVANE_MODEL_HX41,
                  "a,b,c,7,17,3,1,20,128",
                  {{kPrintCountry, "7"},
                   {kPrintCodePage, "17"},
                   {kPrintDensity, "100"},
                   {kPrintSpeed, "50"},
                   {kGeneralTimeout, "20"},
                   {kPrintEuroPosition, "128"},
                   {kIdentificationAvailablePrintSpeeds, "25,37,50,60"}}},
        FlagsCase{"Layout2Options",
                  MORVANE_MODEL_HX43,
                  "x,1011010010,c,0,2,6,3,0,213",
                  {{kPrintCountry, "0"},
                   {kPrintCodePage, "2"},
                   {kPrintDensity, "160"},
                   {kPrintSpeed, "25"},
                   {kGeneralTimeout, "0"},
                   {kPrintEuroPosition, "213"},
                   {kIdentificationAvailablePrintSpeeds, "25,37,50,60"},
                   {kSoundPowerOn, "1"},
                   {kPrintCRasLF, "0"},
                   {kPrintDisableLF, "1"},
                   {kPrintDisableLFAfterCR, "1"},
                   {kPrintFont, "0"},
                   {kGeneralDisableCoverOpen, "1"},
                   {kBluetoothDiscoverable, "1"},
                   {kUSBAEnabled, "1"},
                   {kUSBASlaveMode, "0"}}},
        FlagsCase{"Layout3Byte13",
                  MORVANE_MODEL_HX44,
                  "ab,cd,3,4,0,0,9,5,1",
                  {{kPrintCountry, "3"},
                   {kPrintCodePage, "4"},
                   {kPrintDensity, "60"},
                   {kPrintSpeed, "154"},
                   {kGeneralTimeout, "9"},
                   {kPrintEuroPosition, "5"},
                   {kIdentificationAvailablePrintSpeeds, "154,120,80,50"},
                   {kBluetoothDiscoverable, "1"}}},
        FlagsCase{"Layout3Byte13One",
                  MORVANE_MODEL_HX44,
                  "abc,cd,3,4,0,1,9,7",
                  {{kPrintCountry, "3"},
                   {kPrintCodePage, "4"},
                   {kPrintDensity, "60"},
                   {kPrintSpeed, "120"},
                   {kGeneralTimeout, "9"},
                   {kPrintEuroPosition, "7"},
                   {kIdentificationAvailablePrintSpeeds, "154,120,80,50"},
                   {kBluetoothDiscoverable, "0"}}},
        FlagsCase{"Layout4Options",
                  MORVANE_MODEL_ZL72,
                  "1101100110011,x,2,3,4,3,10,0",
                  {{kPrintCountry, "2"},
                   {kPrintCodePage, "3"},
                   {kPrintDensity, "120"},
                   {kPrintSpeed, "50"},
                   {kGeneralTimeout, "10"},
                   {kPrintEuroPosition, "0"},
                   {kIdentificationAvailablePrintSpeeds, "50,100,150,220"},
                   {kSoundPowerOn, "1"},
                   {kPrintCRasLF, "1"},
                   {kPrintDisableLF, "0"},
                   {kPrintDisableLFAfterCR, "1"},
                   {kPrintFont, "1"},
                   {kGeneralSmallRoll, "0"},
                   {kGeneralBlackMarkMode, "0"},
                   {kGeneralXonXoff, "1"},
                   {kUSBAEnabled, "1"},
                   {kGeneralProtocolMode, "0"},
                   {kGeneralDisableCutter, "1"},
                   {kGeneralDefaultDisplay, "1"}}},
        FlagsCase{"MissingFieldsStayUnavailable",
                  MORVANE_MODEL_HX41,
                  "a,b,c,7,17",
                  {{kPrintCountry, "7"}, {kPrintCodePage, "17"}, {kIdentificationAvailablePrintSpeeds, "25,37,50,60"}}},
        FlagsCase{"CodesOutsideTheTables",
                  MORVANE_MODEL_HX41,
                  "a,b,c,7,17,7,4,20,0",
                  {{kPrintCountry, "7"},
                   {kPrintCodePage, "17"},
                   {kGeneralTimeout, "20"},
                   {kPrintEuroPosition, "0"},
                   {kIdentificationAvailablePrintSpeeds, "25,37,50,60"}}},
        FlagsCase{"ShortOptionField",
                  MORVANE_MODEL_HX43,
                  "x,10,c,0,2,6,3,0,213",
                  {{kPrintCountry, "0"},
                   {kPrintCodePage, "2"},
                   {kPrintDensity, "160"},
                   {kPrintSpeed, "25"},
                   {kGeneralTimeout, "0"},
                   {kPrintEuroPosition, "213"},
                   {kIdentificationAvailablePrintSpeeds, "25,37,50,60"},
                   {kSoundPowerOn, "1"},
                   {kPrintCRasLF, "0"}}},
        FlagsCase{"EmptyReply", MORVANE_MODEL_HX43, "", {{kIdentificationAvailablePrintSpeeds, "25,37,50,60"}}}),
    CaseName());

// ---- identity flags, capabilities, identity defaults, sound

TEST(IdentityFlags, FollowTheModelsFlagLayout) {
    // Starts from the model's default identity and overwrites only the config flags.
    PrinterInfo info = InfoFor(MORVANE_MODEL_HX41);
    const std::uint8_t flags[12] = {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
    // The copy writes twelve bytes, so configFlags must hold at least that many.
    std::copy(std::begin(flags), std::end(flags), info.configFlags);
    // The same twelve flags give nine entries under the HX-41 layout and eleven under the HX-44
    // layout. This shows that the layout alone picks which flags become which settings.
    EXPECT_EQ(IdentityFlagFills(info, Of(MORVANE_MODEL_HX41).identityFlags), (Fills{{kSoundPowerOn, "1"},
                                                                                    {kPrintCRasLF, "0"},
                                                                                    {kPrintDisableLF, "1"},
                                                                                    {kPrintDisableLFAfterCR, "0"},
                                                                                    {kPrintFont, "1"},
                                                                                    {kGeneralDisableCoverOpen, "0"},
                                                                                    {kBluetoothDiscoverable, "0"},
                                                                                    {kUSBAEnabled, "0"},
                                                                                    {kUSBASlaveMode, "1"}}));
    // The HX-44's identity never carries flag 11: "Bluetooth:Enabled" is
    // left to the Bluetooth reader.
    EXPECT_EQ(IdentityFlagFills(info, Of(MORVANE_MODEL_HX44).identityFlags), (Fills{{kSoundPowerOn, "1"},
                                                                                    {kPrintCRasLF, "0"},
                                                                                    {kPrintDisableLF, "1"},
                                                                                    {kPrintDisableLFAfterCR, "0"},
                                                                                    {kPrintFont, "1"},
                                                                                    {kGeneralDisableCoverOpen, "0"},
                                                                                    {kGeneralBlackMarkMode, "1"},
                                                                                    {kGeneralXonXoff, "1"},
                                                                                    {kUSBAEnabled, "0"},
                                                                                    {kUSBASlaveMode, "1"},
                                                                                    {kGeneralProtocolMode, "1"}}));
}

TEST(Capabilities, ListTheFlagsInTheirOrderThenTheInterfaces) {
    PrinterInfo info = InfoFor(MORVANE_MODEL_HX41);
    // Five of the thirteen flags are set, so five positions in the text show 1.
    for (int i = 0; i < 13; ++i) info.capabilityFlags[i] = static_cast<std::uint8_t>(i % 3 == 0);  // 0, 3, 6, 9, 12
    // Positions 0 to 11 come from the capability flags in the layout's order, not by index.
    // Positions 12 and 13 come from the two interface arguments.
    EXPECT_EQ(CapabilitiesText(info, "0", "0"), "0:0,1:0,2:0,3:0,4:1,5:1,6:0,7:1,8:1,9:0,10:0,11:1,12:0,13:0");
    // "x" also gives 1 at position 13, so any argument other than "0" seems to count as set,
    // judging by these two rows.
    EXPECT_EQ(CapabilitiesText(info, "1", "x"), "0:0,1:0,2:0,3:0,4:1,5:1,6:0,7:1,8:1,9:0,10:0,11:1,12:1,13:1");
}

TEST(IdentityDefaultsFill, OnlyWhatIsStillUnavailable) {
    SettingsTable table;
    // A setting already in the table is skipped, which is why speed is missing from the expected
    // fills below.
    table.Fill(kPrintSpeed, "83");
    PrinterInfo info = InfoFor(MORVANE_MODEL_ZL31);
    // In this case a firmware value of 105 shows as "1.5".
    info.firmwareVersion = 105;
    const Fills fills = IdentityFills(info, Of(MORVANE_MODEL_ZL31).defaults, table);
    EXPECT_EQ(fills, (Fills{{kIdentificationName, "ZL-31"},
                            {kIdentificationFirmwareVersion, "1.5"},
                            {kPrintDensity, "100"},
                            {kPrintLineSpace, "34"},
                            {kPrintEuroPosition, "0"},
                            {kPrintCountry, "0"},
                            {kPrintCodePage, "0"},
                            {kGeneralXonXoff, "0"},
                            {kGeneralExtendedCommands, "1"},
                            {kGeneralDisableESCt, "0"},
                            {kGeneralDisableCutter, "0"},
                            {kGeneralSmallRoll, "0"},
                            {kIdentificationAvailablePrintSpeeds, "50,66,83,100"}}));
    info.firmwareVersion = 0;
    // The ZL-31 info is paired with the ZL-12 defaults. With firmware 0, no firmware version entry
    // is made.
    EXPECT_EQ(IdentityFills(info, Of(MORVANE_MODEL_ZL12).defaults, table).size(), 3u);  // name, density, line spacing
}

TEST(SoundParameter, BitsOneToFour) {
    // Bit 0 is never read. Zero gives "0" for all four sounds.
    EXPECT_EQ(SoundParameterFills(0),
              (Fills{{kSoundPowerOn, "0"}, {kSoundMSR, "0"}, {kSoundBarcode, "0"}, {kSoundBell, "0"}}));
    // 0x15 is 10101 in binary: bit 1 is 0 for power-on, bit 2 is 1 for MSR, bit 3 is 0 for
    // barcode, and bit 4 is 1 for bell. Bit 0 is set but unused.
    EXPECT_EQ(SoundParameterFills(0x15),
              (Fills{{kSoundPowerOn, "0"}, {kSoundMSR, "1"}, {kSoundBarcode, "0"}, {kSoundBell, "1"}}));
    // 0x0B is 01011 in binary, so power-on and barcode come out 1 and MSR and bell come out 0.
    EXPECT_EQ(SoundParameterFills(0x0B),
              (Fills{{kSoundPowerOn, "1"}, {kSoundMSR, "0"}, {kSoundBarcode, "1"}, {kSoundBell, "0"}}));
}

// ---- interface replies

struct InterfaceCase {
    const char* name;
    // A function pointer lets one suite drive the Wi-Fi, LAN, USB and Bluetooth parsers alike.
    Fills (*parse)(std::string_view);
    std::string reply;
    Fills fills;
};

class InterfaceReplies : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceReplies, FillTheTaggedEntries) {
    const auto& c = GetParam();
    // Fills compare in order, so each parser must emit entries in the order they appear in the
    // case row.
    EXPECT_EQ(c.parse(c.reply), c.fills);
}

// Wi-Fi replies are tag bytes each followed by text up to the next tag, and "WiFi enabled" = "1"
// always comes first. Addresses are eight upper-case hex digits: C0 A8 01 0A gives 192.168.1.10.
// Port 238C is 9100 in hex, and an empty port value also gives "9100". Channel "B" is 11. An empty
// power-management value gives "0", and an empty subnet mask stays "". The malformed row refuses a
// lower-case address, a six-digit address, a two-digit port, a non-hex channel, an unknown item
// and a 100-byte SSID, and keeps only the gateway. For USB, an empty class gives "P", and a longer
// class keeps its first character. Bluetooth fields are split on byte 1, and the first field is
// dropped. The pairing flag keeps only the first character, and fewer than four fields give
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, InterfaceReplies,
    ::testing::Values(
        InterfaceCase{
            "WifiAddressDhcpPort",
            ParseWifiReply,
            Str({1}) + "C0A8010A" + Str({4}) + "D" + Str({5}) + "238C",
            {{kWiFiEnabled, "1"}, {kWiFiIPAddress, "192.168.1.10"}, {kWiFiEnableDHCP, "1"}, {kWiFiLocalPort, "9100"}}},
        InterfaceCase{"WifiEmptyPortThenNextItem",
                      ParseWifiReply,
                      Str({5, 6}) + "1",
                      {{kWiFiEnabled, "1"}, {kWiFiLocalPort, "9100"}, {kWiFiNetworkMode, "1"}}},
        InterfaceCase{
            "WifiChannelAndDomain",
            ParseWifiReply,
            Str({7}) + "B" + Str({8}) + "3" + Str({10}) + "",
            {{kWiFiEnabled, "1"}, {kWiFiIBSSChannel, "11"}, {kWiFiRegionalDomain, "3"}, {kWiFiPowerManagement, "0"}}},
        InterfaceCase{"WifiTextsAndEmptyAddress",
                      ParseWifiReply,
                      Str({9}) + "My Net" + Str({13}) + "s3cret" + Str({2, 4}) + "F",
                      {{kWiFiEnabled, "1"},
                       {kWiFiNetworkSSID, "My Net"},
                       {kWiFiPassword, "s3cret"},
                       {kWiFiSubnetMask, ""},
                       {kWiFiEnableDHCP, "0"}}},
        InterfaceCase{"WifiNoItems", ParseWifiReply, "", {{kWiFiEnabled, "1"}}},
        InterfaceCase{"WifiMalformedSkipped",
                      ParseWifiReply,
                      Str({1}) + "c0a8010a" + Str({2}) + "C0A801" + Str({5}) + "23" + Str({7}) + "Z" + Str({11}) + "x" +
                          Str({9}) + std::string(100, 'n') + Str({3}) + "0A000001",
                      {{kWiFiEnabled, "1"}, {kWiFiDefaultGateway, "10.0.0.1"}}},
        InterfaceCase{"WifiBytesBeforeTheFirstTagSkipped",
                      ParseWifiReply,
                      "junk" + Str({6}) + "0",
                      {{kWiFiEnabled, "1"}, {kWiFiNetworkMode, "0"}}},
        InterfaceCase{"LanTags",
                      ParseLanReply,
                      Str({1}) + "0A000005" + Str({4}) + "238C" + Str({5}) + "00:11:22:33:44:55",
                      {{kLANEnabled, "1"},
                       {kLANIPAddress, "10.0.0.5"},
                       {kLANLocalPort, "9100"},
                       {kLANMACAddress, "00:11:22:33:44:55"}}},
        InterfaceCase{"UsbEmptyClassIsPrinter",
                      ParseUsbReply,
                      Str({1, 2}) + "0483" + Str({6}) + "HX",
                      {{kUSBClass, "P"}, {kUSBVendorID, "0483"}, {kUSBModel, "HX"}}},
        InterfaceCase{"UsbClassIsOneCharacter",
                      ParseUsbReply,
                      Str({1}) + "CDC" + Str({7}) + "Dev 1",
                      {{kUSBClass, "C"}, {kUSBDevice, "Dev 1"}}},
        InterfaceCase{"BluetoothFourFields",
                      ParseBluetoothReply,
                      "x" + Str({1}) + "1yes" + Str({1}) + "0000" + Str({1}) + "Printer 7",
                      {{kBluetoothSavePairingInformation, "1"},
                       {kBluetoothPairingKey, "0000"},
                       {kBluetoothDeviceName, "Printer 7"}}},
        InterfaceCase{"BluetoothTooFewFields", ParseBluetoothReply, "x" + Str({1}) + "1" + Str({1}) + "0000", {}},
        // UTF-8 names come back as they were sent: bytes from 0x80 up are text.
        InterfaceCase{"WifiUtf8Ssid",
                      ParseWifiReply,
                      Str({9}) + "Caf\xC3\xA9 Bar" + Str({13}) + "p\xFFw" + Str({6}) + "1",
                      {{kWiFiEnabled, "1"},
                       {kWiFiNetworkSSID, "Caf\xC3\xA9 Bar"},
                       {kWiFiPassword, "p\xFFw"},
                       {kWiFiNetworkMode, "1"}}},
        InterfaceCase{"UsbUtf8Manufacturer",
                      ParseUsbReply,
                      Str({5}) + "M\xC3\xB8rvane" + Str({6}) + "HX",
                      {{kUSBManufacturer, "M\xC3\xB8rvane"}, {kUSBModel, "HX"}}},
        InterfaceCase{"BluetoothUtf8Name",
                      ParseBluetoothReply,
                      "x" + Str({1}) + "1" + Str({1}) + "0000" + Str({1}) + "Kasse \xE2\x82\xAC",
                      {{kBluetoothSavePairingInformation, "1"},
                       {kBluetoothPairingKey, "0000"},
                       {kBluetoothDeviceName, "Kasse \xE2\x82\xAC"}}}),
    CaseName());

TEST(BluetoothEnabled, FollowsTheCapabilityFlag) {
    // The default HX-41 identity has capability flag 6 clear.
    PrinterInfo info = InfoFor(MORVANE_MODEL_HX41);
    EXPECT_EQ(BluetoothEnabledFill(info), (Fill{kBluetoothEnabled, "0"}));
    // Only capability flag 6 decides the Bluetooth enabled value.
    info.capabilityFlags[6] = 1;
    EXPECT_EQ(BluetoothEnabledFill(info), (Fill{kBluetoothEnabled, "1"}));
}

}  // namespace
}  // namespace morvane::test
