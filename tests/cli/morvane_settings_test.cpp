/*
 * Drives the morvane tool's settings commands (get, set, backup and restore) against a virtual
 * printer. Start from the MorvaneCli fixture brings the printer up. Run executes the tool with the
 * given arguments and returns its exit status, stdout and stderr. Inspect reads the printer's
 * configuration map or its count of stores, to check what actually reached it. Set and restore
 * send nothing without --commit, so most tests compare the configuration before and after. A
 * parameterised table checks that each refused command leaves configuration and store count
 * untouched, and the last test runs the example backup script against two printers mapped to ports
 * through environment variables.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

// A ZL-72 whose firmware has the WiFi, LAN, USB and Bluetooth settings.
vp::Options FullyEquipped(const char* model = "ZL-72") {
    vp::Options options;
    // The default gives the ZL-72; the script test passes HX-44 to get a second printer with the
    // same firmware string.
    options.model = vp::ModelIndexByName(model);
    options.firmware = "167";
    return options;
}

// An empty subclass, so these tests run as their own suite while using MorvaneCli's Start, Run,
// ReadAll and folder_.
class MorvaneSettings : public MorvaneCli {};

TEST_F(MorvaneSettings, GetShowsATableOneValueAloneOrJsonWithSecretsMasked) {
    Start(FullyEquipped());
    // Keys match regardless of case: wifi:ipaddress is printed as WiFi:IPAddress. The name column
    // is padded to the longest name plus two spaces: WiFi:IPAddress has 14 characters, so values
    // start at column 16 and Print:Density (13 characters) gets three spaces.
    CliResult result = Run({"settings", "get", "Print:Density", "wifi:ipaddress", "WiFi:Password"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Print:Density   100\n"
              "WiFi:IPAddress  192.168.1.50\n"
              "WiFi:Password   ***\n");
    // With a single key the tool prints the bare value, with no name column.
    result = Run({"settings", "get", "Print:Density"});
    EXPECT_EQ(result.out, "100\n");
    // Secrets come out as *** unless --show-secrets is given; this printer's password is secret.
    result = Run({"settings", "get", "WiFi:Password", "--show-secrets"});
    EXPECT_EQ(result.out, "secret\n");

    // With no keys, every setting the printer has is listed as one JSON object keyed by setting
    // name.
    result = Run({"settings", "get", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto all = nlohmann::json::parse(result.out);
    EXPECT_EQ(all["Identification:Name"], "ZL-72");
    EXPECT_EQ(all["WiFi:NetworkSSID"], "Morvane");
    EXPECT_EQ(all["WiFi:Password"], "***");
    EXPECT_EQ(all["Bluetooth:PairingKey"], "***");
    EXPECT_FALSE(all.contains("USBB:RawMode"));  // the printer has no such entry
    // The table holds the same rows as the JSON, secrets masked there too.
    result = Run({"settings", "get"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Each table row ends in a newline, so the row count must equal the number of JSON members,
    // and the password value must not appear anywhere.
    EXPECT_EQ(static_cast<std::size_t>(std::count(result.out.begin(), result.out.end(), '\n')), all.size());
    EXPECT_EQ(result.out.find("secret"), std::string::npos);
}

TEST_F(MorvaneSettings, SetStoresOnlyWithCommit) {
    vp::VirtualPrinter& printer = Start(FullyEquipped());
    // Without --commit the changes are only checked: density stays 100 and the printer's store
    // count stays 0.
    CliResult result = Run({"settings", "set", "Print:Density=120", "Sound:PowerOn=off"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Checked 2 change(s); nothing was sent to the printer (add --commit to store them).\n");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["Print:Density"], "100");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Stores), 0);

    // Density=120 counts again because the dry run sent nothing; off for an on/off setting is
    // stored as 0.
    result = Run({"settings", "set", "Print:Density=120", "Sound:PowerOn=off", "WiFi:IPAddress=10.1.2.3", "--commit"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Stored 3 setting(s) in the printer.\n");
    const auto configuration = printer.Inspect(&vp::PrinterView::Configuration);
    EXPECT_EQ(configuration.at("Print:Density"), "120");
    EXPECT_EQ(configuration.at("Sound:PowerOn"), "0");
    EXPECT_EQ(configuration.at("WiFi:IPAddress"), "10.1.2.3");

    // A value equal to the one the printer already holds is not counted as a change, so this
    // commit has nothing to store.
    result = Run({"settings", "set", "Print:Density=120", "--commit"});
    EXPECT_EQ(result.out, "Nothing to change.\n");
}

TEST_F(MorvaneSettings, Utf8NetworkNameAndItsPasswordAreStoredTogether) {
    vp::VirtualPrinter& printer = Start(FullyEquipped());
    // The SSID carries a two-byte UTF-8 sequence that must arrive byte for byte, and both WiFi
    // values go in one commit.
    const CliResult result =
        Run({"settings", "set", "WiFi:NetworkSSID=Caf\xC3\xA9 Bar", "WiFi:Password=NewPass123", "--commit"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Stored 2 setting(s) in the printer.\n");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration).at("WiFi:NetworkSSID"), "Caf\xC3\xA9 Bar");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration).at("WiFi:Password"), "NewPass123");
}

TEST_F(MorvaneSettings, ACommitThatLeavesAValueUnsentSaysWhichAndFails) {
    vp::VirtualPrinter& printer = Start(FullyEquipped());
    // 55 is a number, but no print speed the model has.
    const CliResult result = Run({"settings", "set", "Print:Speed=55", "Print:Country=7", "--commit"});
    // Here the exit status is 19 for a commit that stored some values but not all. The failed key
    // is named on stderr, stdout stays empty, and Print:Country still reached the printer.
    EXPECT_EQ(result.status, 19);
    EXPECT_EQ(result.err,
              "morvane: not stored: Print:Speed (the printer's command cannot carry the value); the other changes "
              "were stored\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration).at("Print:Country"), "7");
    EXPECT_NE(printer.Inspect(&vp::PrinterView::Configuration).at("Print:Speed"), "55");
}

TEST_F(MorvaneSettings, BackupChangeRestoreBringsTheConfigurationBack) {
    vp::VirtualPrinter& printer = Start(FullyEquipped());
    const auto start = printer.Inspect(&vp::PrinterView::Configuration);
    // The backup goes into the fixture's temporary folder_.
    const std::string backup = (folder_ / "zl72.json").string();
    CliResult result = Run({"settings", "backup", backup});
    ASSERT_EQ(result.status, 0) << result.err;
    // The backup holds 46 of the printer's settings: secrets are masked, and General:RTC and
    // LAN:MACAddress are left out.
    EXPECT_EQ(result.out, "Saved 46 settings of the ZL-72 to " + backup + ".\n");
    const auto saved = nlohmann::json::parse(ReadAll(backup));
    EXPECT_EQ(saved["model"], "ZL-72");
    EXPECT_EQ(saved["settings"]["WiFi:Password"], "***");
    EXPECT_FALSE(saved["settings"].contains("General:RTC"));
    EXPECT_FALSE(saved["settings"].contains("LAN:MACAddress"));

    // Five settings change so the restore has something to undo; the commit must succeed for the
    // later comparison to mean anything.
    result = Run({"settings", "set", "Print:Density=150", "WiFi:NetworkSSID=Elsewhere", "LAN:IPAddress=10.9.9.9",
                  "Bluetooth:DeviceName=Till 4", "General:Timeout=30", "--commit"});
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_NE(printer.Inspect(&vp::PrinterView::Configuration), start);

    // Only the five changed values are stored. Entries equal to the printer's values are not sent,
    // and the masked password is not written: the configuration afterwards equals start, where the
    // password was secret.
    result = Run({"settings", "restore", backup, "--commit"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Stored 5 setting(s) in the printer.\n");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration), start);
}

TEST_F(MorvaneSettings, ABackupWithSecretsRestoresThemToo) {
    vp::VirtualPrinter& printer = Start(FullyEquipped());
    const std::string backup = (folder_ / "with-secrets.json").string();
    // With --show-secrets the backup holds the real password, and the file must not be readable by
    // the group.
    ASSERT_EQ(Run({"settings", "backup", backup, "--show-secrets"}).status, 0);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(backup))["settings"]["WiFi:Password"], "secret");
    EXPECT_EQ(std::filesystem::status(backup).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);
    // The password is changed so the restore has to write it back from the backup.
    ASSERT_EQ(Run({"settings", "set", "WiFi:Password=changed", "--commit"}).status, 0);
    ASSERT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:Password"], "changed");
    const CliResult result = Run({"settings", "restore", backup, "--commit"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:Password"], "secret");
}

// One refused command. name becomes the test's name, args are the tool's arguments with {dir}
// standing for the fixture folder, err is the whole expected stderr and status is the exit status.
struct SettingsError {
    const char* name;
    std::vector<std::string> args;
    const char* err;
    int status;
};

// Refusals found by the tool itself exit with 3. NotAvailable passes the tool's checks, is refused
// by the printer with result -7, and exits with 17. Every case is expected to send nothing.
const SettingsError kSettingsErrors[] = {
    {"UnknownKey", {"settings", "set", "Print:Darkness=3"}, "morvane: unknown setting 'Print:Darkness'\n", 3},
    {"UnknownKeyOnGet", {"settings", "get", "Foo"}, "morvane: unknown setting 'Foo'\n", 3},
    {"NotKeyValue", {"settings", "set", "Print:Density"}, "morvane: 'Print:Density' is not KEY=VALUE\n", 3},
    {"NumberOfWrongForm",
     {"settings", "set", "Print:Density=dark"},
     "morvane: setting 'Print:Density': value must be a whole number from 1 to 1000\n",
     3},
    {"NumberOutOfRange",
     {"settings", "set", "WiFi:IBSSChannel=16"},
     "morvane: setting 'WiFi:IBSSChannel': value must be a whole number from 0 to 15\n",
     3},
    {"BadAddress",
     {"settings", "set", "WiFi:IPAddress=192.168.1.300"},
     "morvane: setting 'WiFi:IPAddress': value must be a dotted address such as 192.168.1.10 (or empty)\n",
     3},
    {"BadClock",
     {"settings", "set", "General:RTC=2026-12-13 10:00"},
     "morvane: setting 'General:RTC': value must be a date and time as YYYY/MM/DD hh:mm:ss\n",
     3},
    {"NotOnOff",
     {"settings", "set", "Sound:Bell=loud"},
     "morvane: setting 'Sound:Bell': value must be on or off (1 or 0)\n",
     3},
    {"ReadOnly",
     {"settings", "set", "Identification:SerialNumber=X"},
     "morvane: setting 'Identification:SerialNumber' is read-only\n",
     3},
    // A good value before a bad one changes nothing either.
    {"OneBadAmongGood",
     {"settings", "set", "Print:Density=120", "LAN:LocalPort=70000", "--commit"},
     "morvane: setting 'LAN:LocalPort': value must be a whole number from 0 to 65535\n",
     3},
    // A control character cannot travel in the interface's command.
    {"ControlCharacterInAText",
     {"settings", "set", "WiFi:NetworkSSID=Shop\tGuest", "WiFi:Password=NewPass123", "--commit"},
     "morvane: setting 'WiFi:NetworkSSID': value holds the control character 0x09, which the printer's command "
     "cannot carry\n",
     3},
    {"NotAvailable",
     {"settings", "set", "Sound:Bell=on", "--commit"},
     "morvane: setting 'Sound:Bell' is not available on this printer: Not supported by this printer, unknown "
     "setting, or printer not recognised (-7)\n",
     17},
    {"MissingBackup", {"settings", "restore", "{dir}/none.json"}, "morvane: {dir}/none.json: no such file\n", 3},
    {"BackupNotJson",
     {"settings", "restore", "{dir}/garbage.json"},
     "morvane: {dir}/garbage.json: not a settings backup (not JSON)\n",
     3},
    {"BackupOfAnotherModel",
     {"settings", "restore", "{dir}/hx41.json", "--commit"},
     "morvane: {dir}/hx41.json: a backup of a HX-41, this printer is a ZL-72\n",
     3},
    {"BackupWithUnknownKey",
     {"settings", "restore", "{dir}/unknown-key.json", "--commit"},
     "morvane: unknown setting 'Print:Darkness'\n",
     3},
};

// Gives each entry of the table the MorvaneCli fixture, one test per entry.
class MorvaneSettingsErrors : public MorvaneCli, public ::testing::WithParamInterface<SettingsError> {};

std::string WithFolder(std::string text, const std::string& dir) {
    // Replaces every {dir}, five characters long, searching from the start each time: with dir
    // /tmp/a, {dir}/none.json becomes /tmp/a/none.json.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

TEST_P(MorvaneSettingsErrors, ReportByNameAndChangeNothing) {
    vp::VirtualPrinter& printer = Start(FullyEquipped());
    // The restore cases read these files: one that is not JSON, one backup of another model, and
    // one naming a key the printer lacks.
    File("garbage.json", "{ not json");
    File("hx41.json", R"({"model": "HX-41", "settings": {"Print:Density": "150"}})");
    File("unknown-key.json", R"({"model": "ZL-72", "settings": {"Print:Darkness": "3"}})");
    const auto start = printer.Inspect(&vp::PrinterView::Configuration);
    std::vector<std::string> args;
    // Each argument gets the real folder path, as does the expected stderr below.
    for (const auto& arg : GetParam().args) args.push_back(WithFolder(arg, folder_.string()));
    const CliResult result = Run(args);
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.err, WithFolder(GetParam().err, folder_.string()));
    EXPECT_EQ(result.out, "");
    // Nothing may reach the printer on any refusal, including the case with a good value before
    // the bad one.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration), start);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Stores), 0);
}

// CaseName() is passed as the name generator gtest uses for each table entry.
INSTANTIATE_TEST_SUITE_P(Cases, MorvaneSettingsErrors, ::testing::ValuesIn(kSettingsErrors), CaseName());

// The example script backs up and restores the settings of two printers.
TEST_F(MorvaneSettings, ExampleScriptBacksUpAndRestoresSeveralPrinters) {
    vp::VirtualPrinter& first = Start(FullyEquipped());
    // The second printer is built here rather than by Start, so the test starts it itself.
    vp::VirtualPrinter second(FullyEquipped("HX-44"));
    ASSERT_TRUE(second.Start());
    // MORVANE_COM8 maps port 8 to the second printer's device, and MORVANE holds the tool's path;
    // both are exported so the shell that std::system starts sees them.
    setenv("MORVANE_COM8", second.DevicePath().c_str(), 1);
    setenv("MORVANE", MORVANE_CLI_PROGRAM, 1);
    const auto firstStart = first.Inspect(&vp::PrinterView::Configuration);
    const auto secondStart = second.Inspect(&vp::PrinterView::Configuration);
    const std::string script = std::string(MORVANE_SOURCE_DIR) + "/examples/settings-backup-restore.sh";
    const std::string folder = (folder_ / "backups").string();

    // The script takes a command, a folder and port numbers, and leaves one port-N.json per port.
    EXPECT_EQ(std::system((script + " backup " + folder + " 7 8 > /dev/null").c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/port-7.json"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/port-8.json"));
    ASSERT_EQ(Run({"settings", "set", "Print:Density=70", "--commit"}).status, 0);
    // The second printer is reached through --port 8, which MORVANE_COM8 points at its device.
    ASSERT_EQ(RunCli({"--port", "8", "settings", "set", "Print:Density=70", "WiFi:LocalPort=9200", "--commit"}).status,
              0);
    ASSERT_NE(first.Inspect(&vp::PrinterView::Configuration), firstStart);
    ASSERT_NE(second.Inspect(&vp::PrinterView::Configuration), secondStart);

    // Restoring from the same folder must bring both configurations back to the snapshots taken
    // before the backup.
    EXPECT_EQ(std::system((script + " restore " + folder + " 7 8 > /dev/null").c_str()), 0);
    EXPECT_EQ(first.Inspect(&vp::PrinterView::Configuration), firstStart);
    EXPECT_EQ(second.Inspect(&vp::PrinterView::Configuration), secondStart);
    // A port with no printer fails on its own; the script reports it.
    EXPECT_NE(std::system((script + " backup " + folder + " 7 9 > /dev/null 2>&1").c_str()), 0);
    // The variables are removed so that later tests in the process do not inherit them.
    unsetenv("MORVANE_COM8");
    unsetenv("MORVANE");
}

}  // namespace
}  // namespace morvane::test
