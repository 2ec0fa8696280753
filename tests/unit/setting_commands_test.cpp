/*
 * Tests the builders that turn the changed entries of a SettingsTable into a WritePlan for the
 * printer. Each WriterCase fills the named entries with text values, marks them changed and runs a
 * writer. It then compares three lists: the commands (bytes paired with a number), the ids
 * reported done, and the ids left unsent because the command cannot carry their value. The Writer
 * factories bind a model's settings record, the family's code-page command, or an interface and
 * firmware number into one callable shape, so a single parameterised test serves every builder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/model_table.h"
#include "settings/model_settings.h"
#include "settings/setting_commands.h"
#include "support/printer_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using namespace morvane::settings;

// Dereferences the model's settings without a check, so every model used here must have a settings
// entry.
const ModelSettings& Of(int model) { return *settings::SettingsOfModel(model); }

Bytes Cat(std::initializer_list<Bytes> parts) { return Concat(parts); }
// Copies the characters only; commands that end in a zero byte add it explicitly as {0}.
Bytes Txt(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Change {
    SettingId id;
    const char* value;
};

// commands, done and unsent are compared element by element, so each expected list must follow the
// order the writer produces, as LanTagOrder shows.
struct WriterCase {
    const char* name;
    std::vector<Change> changes;
    std::function<WritePlan(const SettingsTable&)> writer;
    std::vector<Command> commands;
    std::vector<SettingId> done;
    std::vector<SettingId> unsent = {};  // changed, but the command cannot carry the value
};

class Writers : public ::testing::TestWithParam<WriterCase> {};

TEST_P(Writers, BuildTheCommandsOfTheChangedEntries) {
    const auto& c = GetParam();
    SettingsTable table;
    // Only the listed entries are filled and flagged; every other entry stays unflagged and counts
    // as unchanged.
    for (const Change& change : c.changes) {
        table.Fill(change.id, change.value);
        table[change.id].changed = 1;
    }
    const WritePlan plan = c.writer(table);
    EXPECT_EQ(plan.commands, c.commands);
    EXPECT_EQ(plan.done, c.done);
    EXPECT_EQ(plan.unsent, c.unsent);
}

using Writer = std::function<WritePlan(const SettingsTable&)>;

// OptionStringPlan gets the model's option-string layout and the flag that makes it send the
// string even when nothing changed.
Writer Options(int model) {
    return [model](const SettingsTable& table) {
        return OptionStringPlan(table, Of(model).optionString, Of(model).optionStringAlwaysSent);
    };
}
// The speed table comes from the model's settings record, so one speed can become one command on
// one model and several on another.
Writer PortSpeed(int model) {
    return [model](const SettingsTable& table) { return PortSpeedPlan(table, Of(model).portSpeed); };
}
// The speed table may be absent, as for MQ21.
Writer PrintSpeed(int model) {
    return [model](const SettingsTable& table) { return PrintSpeedPlan(table, Of(model).speeds); };
}
Writer CodePage(int model) {
    return [model](const SettingsTable& table) {
        // The code-page command is chosen by the model's family, not by the model's own settings
        // record.
        return CodePagePlan(table, printer::FamilyOf(printer::Model(model).family).codepageSelect);
    };
}
// parameter is the fixed parameter number written ahead of the entry's value, as in 2 then 13
// below.
Writer Single(SettingId id, std::uint8_t parameter) {
    return [id, parameter](const SettingsTable& table) { return SingleParameterPlan(table, id, parameter); };
}
Writer InterfaceWriter(Interface interface, int firmware) {
    return [interface, firmware](const SettingsTable& table) { return InterfacePlan(table, interface, firmware); };
}
// The store plan ignores the table and depends only on the model.
Writer Store(int model) {
    return [model](const SettingsTable&) { return StorePlan(Of(model).store); };
}

const std::vector<SettingId> kTenFields{kSoundPowerOn,          kPrintCRasLF, kPrintDisableLF,
                                        kPrintDisableLFAfterCR, kPrintFont,   kGeneralDisableCoverOpen,
                                        kBluetoothDiscoverable, kUSBAEnabled, kUSBASlaveMode};
const std::vector<SettingId> kFifteenFields{kSoundPowerOn,          kPrintCRasLF,         kPrintDisableLF,
                                            kPrintDisableLFAfterCR, kPrintFont,           kGeneralDisableCoverOpen,
                                            kGeneralBlackMarkMode,  kGeneralXonXoff,      kUSBAEnabled,
                                            kUSBASlaveMode,         kGeneralProtocolMode, kBluetoothEnabled,
                                            kBluetoothDiscoverable};

// The option string has one character per position, with '.' for an unchanged one. Discoverable is
// written inverted: on MQ21 the value 1 appears as '0' at position 7, and on HX44 the value 0
// appears as '1'. A longer value gives its first character, so font 12 sends '1'. HX44 sends the
// string with nothing changed and still reports all its fields done.
INSTANTIATE_TEST_SUITE_P(
    OptionStrings, Writers,
    ::testing::Values(WriterCase{"TenFieldsOneChange",
                                 {{kGeneralDisableCoverOpen, "1"}},
                                 Options(MORVANE_MODEL_HX41),
                                 {{Cat({{0x1D, 0x29}, Txt(".....1....")}), 1500}},
                                 kTenFields},
                      WriterCase{"TenFieldsNothingChanged", {}, Options(MORVANE_MODEL_HX41), {}, {}},
                      WriterCase{"DiscoverableIsInverted",
                                 {{kBluetoothDiscoverable, "1"}, {kSoundPowerOn, "0"}},
                                 Options(MORVANE_MODEL_MQ21),
                                 {{Cat({{0x1D, 0x29}, Txt("0......0..")}), 1500}},
                                 kTenFields},
                      WriterCase{"LongValueSendsItsFirstCharacter",
                                 {{kPrintFont, "12"}},
                                 Options(MORVANE_MODEL_ZL12),
                                 {{Cat({{0x1D, 0x29}, Txt("....1.....")}), 1500}},
                                 kTenFields},
                      WriterCase{"FifteenFieldsAlwaysSent",
                                 {},
                                 Options(MORVANE_MODEL_HX44),
                                 {{Cat({{0x1D, 0x29}, Txt("...............")}), 1500}},
                                 kFifteenFields},
                      WriterCase{"FifteenFieldsBluetooth",
                                 {{kBluetoothEnabled, "1"}, {kBluetoothDiscoverable, "0"}},
                                 Options(MORVANE_MODEL_HX44),
                                 {{Cat({{0x1D, 0x29}, Txt("...........1.1.")}), 1500}},
                                 kFifteenFields},
                      WriterCase{"ThirteenFields",
                                 {{kGeneralDefaultDisplay, "2"}, {kGeneralSmallRoll, "1"}},
                                 Options(MORVANE_MODEL_ZL72),
                                 {{Cat({{0x1D, 0x29}, Txt(".....1......2")}), 1500}},
                                 {kSoundPowerOn, kPrintCRasLF, kPrintDisableLF, kPrintDisableLFAfterCR, kPrintFont,
                                  kGeneralSmallRoll, kGeneralBlackMarkMode, kGeneralXonXoff, kUSBAEnabled,
                                  kGeneralProtocolMode, kGeneralDisableCutter, kGeneralDefaultDisplay}}),
    CaseName());

// The clock goes out as zero-terminated text of two-digit fields, with the year cut to two digits
// and the seconds dropped; done stays empty even when the command is built. Free text, February 29
// of a non-leap year, the year 1999 and trailing characters all send nothing and leave the entry
// unsent.
INSTANTIATE_TEST_SUITE_P(
    Clock, Writers,
    ::testing::Values(
        WriterCase{"SendsWithoutSeconds",
                   {{kGeneralRTC, "2024/03/15 13:45:30"}},
                   ClockPlan,
                   {{Cat({{0x1D, 0x63}, Txt("24 03 15 05 13 45"), {0}}), 250}},
                   {}},
        WriterCase{"LeapDay",
                   {{kGeneralRTC, "2024/02/29 00:00:00"}},
                   ClockPlan,
                   {{Cat({{0x1D, 0x63}, Txt("24 02 29 05 00 00"), {0}}), 250}},
                   {}},
        WriterCase{"FreeTextSendsNothing", {{kGeneralRTC, "tomorrow"}}, ClockPlan, {}, {}, {kGeneralRTC}},
        WriterCase{
            "ImpossibleDateSendsNothing", {{kGeneralRTC, "2023/02/29 10:00:00"}}, ClockPlan, {}, {}, {kGeneralRTC}},
        WriterCase{"CenturyOutOfReach", {{kGeneralRTC, "1999/12/31 23:59:59"}}, ClockPlan, {}, {}, {kGeneralRTC}},
        WriterCase{"TrailingText", {{kGeneralRTC, "2024/03/15 13:45:30x"}}, ClockPlan, {}, {}, {kGeneralRTC}},
        WriterCase{"Unchanged", {}, ClockPlan, {}, {}}),
    CaseName());

// The speed must match an entry in the model's table: for 38400, HX41 sends one command with
// parameter 7 and ZL31 sends three parameter commands. 14400 is in neither table and is reported
// unsent.
INSTANTIATE_TEST_SUITE_P(
    PortSpeed, Writers,
    ::testing::Values(WriterCase{"EscS38400",
                                 {{kGeneralPortSpeed, "38400"}},
                                 PortSpeed(MORVANE_MODEL_HX41),
                                 {{{0x1B, 0x53, 7}, 1500}},
                                 {kGeneralPortSpeed}},
                      WriterCase{"EscS115200",
                                 {{kGeneralPortSpeed, "115200"}},
                                 PortSpeed(MORVANE_MODEL_MQ22),
                                 {{{0x1B, 0x53, 6}, 1500}},
                                 {kGeneralPortSpeed}},
                      WriterCase{"ThreeParameters38400",
                                 {{kGeneralPortSpeed, "38400"}},
                                 PortSpeed(MORVANE_MODEL_ZL31),
                                 {{{0x1D, 0x29, 1, 1}, 250}, {{0x1D, 0x29, 2, 0}, 250}, {{0x1D, 0x29, 3, 1}, 250}},
                                 {kGeneralPortSpeed}},
                      WriterCase{"OutsideTheTableIsUnsent",
                                 {{kGeneralPortSpeed, "14400"}},
                                 PortSpeed(MORVANE_MODEL_HX41),
                                 {},
                                 {},
                                 {kGeneralPortSpeed}},
                      WriterCase{"OutsideTheTableThreeParameters",
                                 {{kGeneralPortSpeed, "14400"}},
                                 PortSpeed(MORVANE_MODEL_ZL31),
                                 {},
                                 {},
                                 {kGeneralPortSpeed}}),
    CaseName());

// Print speed 55 is missing from HX43's table and is unsent, while MQ21 has no table and drops the
// value without reporting it. Country keeps the low byte, so 258 = 0x102 sends 2. A non-numeric
// code page sends 0, and line space 256 does not fit a byte and is unsent. A zero timeout sends
// one parameter byte where 20 sends two. Sound flags go as one decimal number: turning on the
// other three flags raises it from 17 to 31. Of these builders only the single-parameter and sound
// plans report entries done.
INSTANTIATE_TEST_SUITE_P(
    PrintValues, Writers,
    ::testing::Values(
        WriterCase{
            "PrintSpeedInTable", {{kPrintSpeed, "50"}}, PrintSpeed(MORVANE_MODEL_HX43), {{{0x1B, 0x58, 1}, 0}}, {}},
        WriterCase{
            "PrintSpeedNotInTable", {{kPrintSpeed, "55"}}, PrintSpeed(MORVANE_MODEL_HX43), {}, {}, {kPrintSpeed}},
        WriterCase{"PrintSpeedWithoutTable", {{kPrintSpeed, "50"}}, PrintSpeed(MORVANE_MODEL_MQ21), {}, {}},
        WriterCase{"CountryLowByte", {{kPrintCountry, "258"}}, CountryPlan, {{{0x1B, 0x52, 2}, 0}}, {}},
        WriterCase{"CodePageEscU", {{kPrintCodePage, "17"}}, CodePage(MORVANE_MODEL_HX41), {{{0x1B, 0x75, 17}, 0}}, {}},
        WriterCase{"CodePageEscT", {{kPrintCodePage, "abc"}}, CodePage(MORVANE_MODEL_ZL71), {{{0x1B, 0x74, 0}, 0}}, {}},
        WriterCase{"LineSpace", {{kPrintLineSpace, "40"}}, LineSpacePlan, {{{0x1B, 0x33, 40}, 0}}, {}},
        WriterCase{"LineSpaceOutOfRange", {{kPrintLineSpace, "256"}}, LineSpacePlan, {}, {}, {kPrintLineSpace}},
        WriterCase{"Timeout", {{kGeneralTimeout, "20"}}, TimeoutPlan, {{{0x1B, 0x78, 20, 0}, 250}}, {}},
        WriterCase{"TimeoutZero", {{kGeneralTimeout, "0"}}, TimeoutPlan, {{{0x1B, 0x78, 0}, 250}}, {}},
        WriterCase{"SingleParameter",
                   {{kPrintCRasLF, "13"}},
                   Single(kPrintCRasLF, 2),
                   {{{0x1D, 0x29, 2, 13}, 250}},
                   {kPrintCRasLF}},
        WriterCase{"SoundWithBell",
                   {{kSoundPowerOn, "0"}, {kSoundMSR, "0"}, {kSoundBarcode, "0"}, {kSoundBell, "1"}},
                   SoundParameterPlan,
                   {{Cat({{0x1D, 0x29}, Txt("0 17"), {0}}), 0}},
                   {kSoundPowerOn, kSoundMSR, kSoundBarcode, kSoundBell}},
        WriterCase{"SoundAllOn",
                   {{kSoundPowerOn, "1"}, {kSoundMSR, "1"}, {kSoundBarcode, "1"}, {kSoundBell, "1"}},
                   SoundParameterPlan,
                   {{Cat({{0x1D, 0x29}, Txt("0 31"), {0}}), 0}},
                   {kSoundPowerOn, kSoundMSR, kSoundBarcode, kSoundBell}},
        WriterCase{"Store", {}, Store(MORVANE_MODEL_ZL31), {{{0x1B, 0x3E, 0}, 1500}}, {}}),
    CaseName());

// This head is shared by the Wi-Fi commands; each value then follows its tag byte, and a zero byte
// ends the command.
const Bytes kWifiHead = Cat({{0x1B}, Txt("yWIFI:")});

INSTANTIATE_TEST_SUITE_P(
    Interfaces, Writers,
    ::testing::Values(
        WriterCase{"WifiAddressOnly",
                   {{kWiFiIPAddress, "10.0.0.5"}},
                   InterfaceWriter(Interface::kWifi, 167),
                   {{Cat({kWifiHead, {1}, Txt("0A000005"), {0}}), 1500}},
                   {kWiFiIPAddress}},
        WriterCase{"WifiDhcpOffAndChannel",
                   {{kWiFiEnableDHCP, "0"}, {kWiFiIBSSChannel, "11"}},
                   InterfaceWriter(Interface::kWifi, 167),
                   {{Cat({kWifiHead, {4}, Txt("F"), {7}, Txt("11"), {0}}), 1500}},
                   {kWiFiEnableDHCP, kWiFiIBSSChannel}},
        WriterCase{"WifiDhcpOther",
                   {{kWiFiEnableDHCP, "yes"}, {kWiFiPassword, "pw"}},
                   InterfaceWriter(Interface::kWifi, 167),
                   {{Cat({kWifiHead, {4}, Txt("D"), {13}, Txt("pw"), {0}}), 1500}},
                   {kWiFiEnableDHCP, kWiFiPassword}},
        // One value the command cannot carry: nothing of the interface goes,
        // and every changed entry of it is unsent.
        WriterCase{"WifiBadAddressSendsNothing",
                   {{kWiFiIPAddress, "10.0.0"}, {kWiFiNetworkSSID, "net"}},
                   InterfaceWriter(Interface::kWifi, 167),
                   {},
                   {},
                   {kWiFiIPAddress, kWiFiNetworkSSID}},
        WriterCase{"WifiPortAbove65535SendsNothing",
                   {{kWiFiLocalPort, "70000"}},
                   InterfaceWriter(Interface::kWifi, 167),
                   {},
                   {},
                   {kWiFiLocalPort}},
        WriterCase{"WifiControlByteInSsidKeepsThePasswordBack",
                   {{kWiFiNetworkSSID, "Shop\tGuest"}, {kWiFiPassword, "NewPass123"}},
                   InterfaceWriter(Interface::kWifi, 167),
                   {},
                   {},
                   {kWiFiNetworkSSID, kWiFiPassword}},
        WriterCase{"LanBadAddress",
                   {{kLANIPAddress, "10.0.0.256"}},
                   InterfaceWriter(Interface::kLan, 154),
                   {},
                   {},
                   {kLANIPAddress}},
        // UTF-8 names go byte for byte: only control bytes clash with the tags.
        WriterCase{
            "WifiUtf8SsidAndPassword",
            {{kWiFiNetworkSSID, "Caf\xC3\xA9 Bar"}, {kWiFiPassword, "NewPass123"}},
            InterfaceWriter(Interface::kWifi, 167),
            {{Cat({kWifiHead, {9}, {'C', 'a', 'f', 0xC3, 0xA9, ' ', 'B', 'a', 'r'}, {13}, Txt("NewPass123"), {0}}),
              1500}},
            {kWiFiNetworkSSID, kWiFiPassword}},
        WriterCase{"BluetoothHighBytes",
                   {{kBluetoothDeviceName, "Kasse \xE2\x82\xAC\x7F\x80\xFF"}},
                   InterfaceWriter(Interface::kBluetooth, 154),
                   {{Cat({{0x1B}, Txt("yBTH:"), {3}, Txt("Kasse "), {0xE2, 0x82, 0xAC, 0x7F, 0x80, 0xFF}, {0}}), 1500}},
                   {kBluetoothDeviceName}},
        WriterCase{"LanPort",
                   {{kLANLocalPort, "9100"}},
                   InterfaceWriter(Interface::kLan, 154),
                   {{Cat({{0x1B}, Txt("yLAN:"), {4}, Txt("238C"), {0}}), 1500}},
                   {kLANLocalPort}},
        WriterCase{"LanTagOrder",
                   {{kLANMACAddress, "AA"}, {kLANIPAddress, "1.2.3.4"}},
                   InterfaceWriter(Interface::kLan, 154),
                   {{Cat({{0x1B}, Txt("yLAN:"), {1}, Txt("01020304"), {5}, Txt("AA"), {0}}), 1500}},
                   {kLANIPAddress, kLANMACAddress}},
        WriterCase{"UsbFrom141",
                   {{kUSBModel, "M"}},
                   InterfaceWriter(Interface::kUsb, 141),
                   {{Cat({{0x1B}, Txt("yUsb:"), {6}, Txt("M"), {0}}), 1500}},
                   {kUSBModel}},
        WriterCase{"UsbBelow141", {{kUSBModel, "M"}}, InterfaceWriter(Interface::kUsb, 140), {}, {}},
        WriterCase{"BluetoothName",
                   {{kBluetoothDeviceName, "Desk"}},
                   InterfaceWriter(Interface::kBluetooth, 154),
                   {{Cat({{0x1B}, Txt("yBTH:"), {3}, Txt("Desk"), {0}}), 1500}},
                   {kBluetoothDeviceName}},
        WriterCase{
            "BluetoothBelow154", {{kBluetoothDeviceName, "Desk"}}, InterfaceWriter(Interface::kBluetooth, 153), {}, {}},
        WriterCase{"ControlCharacterInText",
                   {{kBluetoothDeviceName,
                     "a\x01"
                     "b"}},
                   InterfaceWriter(Interface::kBluetooth, 154),
                   {},
                   {},
                   {kBluetoothDeviceName}},
        WriterCase{"NothingChanged", {}, InterfaceWriter(Interface::kWifi, 167), {}, {}}),
    CaseName());

}  // namespace
}  // namespace morvane::test
