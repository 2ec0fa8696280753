/*
 * Runs the printer library's settings calls against a virtual printer, through both the older Prn
 * exports and the newer quil_ exports. The Exports wrapper picks one family's function for open,
 * close, get, set and commit, so one test body can run the same steps against either family and
 * compare the codes each family returns. The per-model suite opens the printer and checks every
 * known key against what the virtual printer reports. It then sets the model's changes, commits,
 * reopens and checks again. The commit suite covers a printer hanging up mid-commit, a restart
 * that keeps a configuration file, a value that cannot be sent, UTF-8 names, and the newer
 * commit's wait for the identity.
 */
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "vp_fixture.h"

namespace morvane::test {
namespace {

// Selects which export family an Exports object calls: kOld maps to the Prn functions and kNew to
// the quil_ functions.
enum class Family { kOld, kNew };

// The settings exports of one family.
struct Exports {
    // Fixed at construction, and every method below branches on it, so one object never mixes the
    // two families.
    Family family;
    int32_t Open(int port, int speed) const {
        // Port and speed pass through unchanged, with the same trailing argument for both
        // families; the return code is the family's own.
        return family == Family::kOld ? PrnOpen(port, speed, 0) : quil_OpenPrinter(port, speed, 0);
    }
    void Close() const { family == Family::kOld ? PrnClose() : quil_ClosePrinter(); }
    int32_t Get(const std::string& key, std::string& value) const {
        // The buffer is zeroed, so a call that writes nothing leaves value empty; every read made
        // through this wrapper is limited to 256 bytes.
        char buffer[256] = {};
        const int32_t result = family == Family::kOld ? PrnGetSetting(key.c_str(), buffer, sizeof buffer)
                                                      : quil_GetPrinterSetting(key.c_str(), buffer, sizeof buffer);
        // Copied whatever the result, so after a failure value holds whatever the call left in the
        // buffer, which is an empty string if it wrote nothing.
        value = buffer;
        return result;
    }
    int32_t Set(const std::string& key, const std::string& value) const {
        return family == Family::kOld ? PrnSetSetting(key.c_str(), value.c_str())
                                      : quil_SetPrinterSetting(key.c_str(), value.c_str());
    }
    int32_t Commit() const { return family == Family::kOld ? PrnCommitSettings() : quil_CommitPrinterSettings(); }
    // The code each family returns for a key the model does not have; tests compare against it,
    // not a fixed error, so one body serves both families.
    int32_t NotAvailable() const {
        return family == Family::kOld ? MORVANE_ERR_UNSUPPORTED_OLD : MORVANE_ERR_NOT_SUPPORTED;
    }
};

// Values the library makes itself: from the identity, the line speed, or a
// model's defaults for what the printer does not report.
const std::set<std::string> kMadeByTheLibrary{"Identification:Name",
                                              "Identification:FirmwareVersion",
                                              "Identification:Capabilities",
                                              "Identification:AvailablePrintSpeeds",
                                              "Identification:BatteryLevelPercent",
                                              "General:PortSpeed",
                                              "Print:LineSpace",
                                              "Print:Density",
                                              "Print:Country",
                                              "Print:CodePage",
                                              "Print:EuroPosition",
                                              "Print:Speed",
                                              "Print:Font",
                                              "Print:CRasLF",
                                              "General:Timeout",
                                              "General:XonXoff",
                                              "General:ExtendedCommands",
                                              "General:DisableESCt",
                                              "General:DisableCutter",
                                              "General:SmallRoll"};

// Every key the load check queries, in the order it asks; every key in the change lists below
// appears here, so the second load check covers each change too.
const char* const kAllKeys[] = {"Identification:Name",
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
                                "LAN:MACAddress"};

using Changes = std::vector<std::pair<std::string, std::string>>;

// One parameter row: name becomes the instance name, model picks the virtual printer's model,
// framed goes into the printer options and family chooses the exports. Each model appears twice,
// once per family, with framed true in one row and false in the other.
struct ModelCase {
    const char* name;
    const char* model;
    bool framed;
    Family family;
    Changes changes;  // settings the model reads back after a commit
};

// Parameterized fixture; the test body starts each case's own printer through the
// VirtualPrinterTest base.
class SettingsPerModel : public VirtualPrinterTest, public ::testing::WithParamInterface<ModelCase> {
protected:
    // Every setting the printer reports reads as the printer holds it; every
    // other one the library has is its own; entries without a reader are
    // never there.
    void ExpectTheLoadMatchesThePrinter(const Exports& exports) {
        // The load's answers prove that everything the open sent has arrived.
        std::string name;
        // A fatal assertion here returns from this helper only; the calling test goes on with the
        // failure recorded.
        ASSERT_EQ(exports.Get("Identification:Name", name), MORVANE_OK);
        // Taken once, after that read, so every key below is compared against the same snapshot of
        // what the printer reported.
        const auto reported = printer_->Inspect(&vp::PrinterView::ReportedSettings);
        for (const char* key : kAllKeys) {
            std::string value;
            // Each key falls into one of three cases: reported by the printer, so the read must
            // succeed with that exact value; not reported but readable, so the library must make
            // it; or not readable, so it must fail with the family's not-available code.
            const int32_t result = exports.Get(key, value);
            const auto it = reported.find(key);
            if (it != reported.end()) {
                EXPECT_EQ(result, MORVANE_OK) << key;
                EXPECT_EQ(value, it->second) << key;
            } else if (result == MORVANE_OK) {
                EXPECT_TRUE(kMadeByTheLibrary.contains(key)) << key << " = " << value << " not from the printer";
            } else {
                // Any other failure code, such as a timeout, fails this check, so a broken read
                // cannot pass as a missing key.
                EXPECT_EQ(result, exports.NotAvailable()) << key;
            }
        }
    }
};

// For one model and one family: open, check the load, set and commit the changes, close, reopen,
// check the changes on both sides and check the load again.
TEST_P(SettingsPerModel, LoadCommitReopenAndLoadAgain) {
    const auto& c = GetParam();
    const Exports exports{c.family};
    vp::Options options;
    options.model = vp::ModelIndexByName(c.model);
    options.framed = c.framed;
    // The same firmware string that StartOn170 uses, which its comment names as the firmware with
    // every settings command.
    options.firmware = "170";
    StartPrinter(options);
    ASSERT_EQ(exports.Open(kPort, kSpeed), MORVANE_OK);
    ExpectTheLoadMatchesThePrinter(exports);
    // On every model in the list, these keys must be refused for reading and for writing with the
    // same code as a key that does not exist at all.
    for (const char* key : {"USBB:Enabled", "LAN:EnableDHCP", "Identification:UniversalReader", "No:Such"}) {
        std::string value;
        EXPECT_EQ(exports.Get(key, value), exports.NotAvailable()) << key;
        EXPECT_EQ(exports.Set(key, "1"), exports.NotAvailable()) << key;
    }

    // ASSERT stops the test at the first refused change, before a commit could send a partial set.
    for (const auto& [key, value] : c.changes) ASSERT_EQ(exports.Set(key, value), MORVANE_OK) << key;
    // Commit must also succeed with kNoChanges, where nothing was set.
    EXPECT_EQ(exports.Commit(), MORVANE_OK);
    exports.Close();
    // Reopening makes the reads below come from a fresh load, not from values the library kept
    // since the Set calls.
    ASSERT_EQ(exports.Open(kPort, kSpeed), MORVANE_OK);
    for (const auto& [key, value] : c.changes) {
        std::string read;
        EXPECT_EQ(exports.Get(key, read), MORVANE_OK) << key;
        EXPECT_EQ(read, value) << key;
        // Checks the printer's own configuration too, so a value that only the library remembers
        // cannot pass.
        EXPECT_EQ(printer_->Inspect(&vp::PrinterView::Configuration)[key], value) << key;
    }
    // The printer now reports the changed values, so this second check compares them as well.
    ExpectTheLoadMatchesThePrinter(exports);
    // Across both opens and the commit, no write may be rejected and no command may be unknown to
    // the virtual printer.
    EXPECT_TRUE(printer_->Inspect(&vp::PrinterView::RejectedWrites).empty());
    // gtest evaluates the streamed message only when the check fails, so front() runs only on a
    // non-empty list.
    EXPECT_TRUE(printer_->Inspect(&vp::PrinterView::UnknownCommands).empty())
        << printer_->Inspect(&vp::PrinterView::UnknownCommands).front();
}

// Used by both HX-41 cases; it covers an IP address, a password containing a space, and the clock.
const Changes kHx41Changes{{"Sound:PowerOn", "0"},        {"Bluetooth:Discoverable", "0"},
                           {"USBA:Enabled", "1"},         {"WiFi:IPAddress", "10.1.2.3"},
                           {"WiFi:EnableDHCP", "1"},      {"WiFi:IBSSChannel", "11"},
                           {"WiFi:Password", "n3w pass"}, {"General:RTC", "2027/01/02 03:04:00"}};
// Used by the older-family MQ-23 case only; the newer MQ-23 case uses the list below.
const Changes kMq23Changes{{"Print:Country", "3"}, {"Print:CodePage", "17"},  {"Print:Density", "120"},
                           {"Print:Speed", "37"},  {"General:Timeout", "20"}, {"USB:Manufacturer", "Acme"}};
// The older family's open sets the euro sign's position to 0 on every open.
const Changes kMq23NewChanges{{"Print:EuroPosition", "36"}, {"General:Timeout", "0"}};
const Changes kHx43Changes{{"Print:Font", "1"},
                           {"General:DisableCoverOpen", "1"},
                           {"Bluetooth:Discoverable", "0"},
                           {"Bluetooth:DeviceName", "Till 2"},
                           {"Bluetooth:PairingKey", "4321"}};
const Changes kHx44Changes{{"Bluetooth:Enabled", "1"},
                           {"Bluetooth:Discoverable", "0"},
                           {"General:XonXoff", "1"},
                           {"General:BlackMarkMode", "1"},
                           {"Print:Speed", "80"}};
const Changes kZl72Changes{{"LAN:IPAddress", "10.9.8.7"},
                           {"LAN:LocalPort", "9101"},
                           {"General:DefaultDisplay", "1"},
                           {"General:DisableCutter", "1"},
                           {"WiFi:NetworkSSID", "Back office"}};
const Changes kMq22Changes{{"Sound:Bell", "1"}, {"Sound:MSR", "0"}};
// The only change for the MQ-21, ZL-11, ZL-13, ZL-31 and ZL-71 cases; after the reopen it must
// read back exactly as set.
const Changes kClockChange{{"General:RTC", "2027/06/30 23:59:00"}};
// Used by both RQ-8 cases, which commit with nothing set and still run both load checks.
const Changes kNoChanges{};

// No identity name selects the ZL-12, so it cannot be reached over a line;
// its sequences are covered by the unit tests.
INSTANTIATE_TEST_SUITE_P(Models, SettingsPerModel,
                         ::testing::Values(ModelCase{"MQ21Old", "MQ-21", true, Family::kOld, kClockChange},
                                           ModelCase{"MQ21New", "MQ-21", false, Family::kNew, kClockChange},
                                           ModelCase{"MQ22Old", "MQ-22", false, Family::kOld, kMq22Changes},
                                           ModelCase{"MQ22New", "MQ-22", true, Family::kNew, kMq22Changes},
                                           ModelCase{"MQ23Old", "MQ-23", true, Family::kOld, kMq23Changes},
                                           ModelCase{"MQ23New", "MQ-23", false, Family::kNew, kMq23NewChanges},
                                           ModelCase{"RQ8Old", "RQ-8", false, Family::kOld, kNoChanges},
                                           ModelCase{"RQ8New", "RQ-8", true, Family::kNew, kNoChanges},
                                           ModelCase{"HX41Old", "HX-41", true, Family::kOld, kHx41Changes},
                                           ModelCase{"HX41New", "HX-41", false, Family::kNew, kHx41Changes},
                                           ModelCase{"HX43Old", "HX-43", false, Family::kOld, kHx43Changes},
                                           ModelCase{"HX43New", "HX-43", true, Family::kNew, kHx43Changes},
                                           ModelCase{"ZL11Old", "ZL-11", true, Family::kOld, kClockChange},
                                           ModelCase{"ZL11New", "ZL-11", false, Family::kNew, kClockChange},
                                           ModelCase{"ZL13Old", "ZL-13", true, Family::kOld, kClockChange},
                                           ModelCase{"ZL13New", "ZL-13", false, Family::kNew, kClockChange},
                                           ModelCase{"ZL31Old", "ZL-31", false, Family::kOld, kClockChange},
                                           ModelCase{"ZL31New", "ZL-31", true, Family::kNew, kClockChange},
                                           ModelCase{"ZL71Old", "ZL-71", true, Family::kOld, kClockChange},
                                           ModelCase{"ZL71New", "ZL-71", false, Family::kNew, kClockChange},
                                           ModelCase{"ZL72Old", "ZL-72", false, Family::kOld, kZl72Changes},
                                           ModelCase{"ZL72New", "ZL-72", true, Family::kNew, kZl72Changes},
                                           ModelCase{"HX44Old", "HX-44", true, Family::kOld, kHx44Changes},
                                           ModelCase{"HX44New", "HX-44", false, Family::kNew, kHx44Changes}),
                         [](const ::testing::TestParamInfo<ModelCase>& param) {
                             // gtest uses this string as the instance name, so each name must be
                             // unique in the list and made only of letters, digits and
                             // underscores; the first row runs as
                             // Models/SettingsPerModel.LoadCommitReopenAndLoadAgain/MQ21Old.
                             return std::string(param.param.name);
                         });

// Fixture for commit tests that start their own printers, some of them more than once in a single
// test.
class SettingsCommit : public VirtualPrinterTest {
protected:
    // A printer of the firmware with every settings command.
    vp::VirtualPrinter& StartOn170(const char* model) {
        vp::Options options;
        options.model = vp::ModelIndexByName(model);
        options.firmware = "170";
        // Returns the printer that StartPrinter hands back, so callers can inspect it or hang it
        // up.
        return StartPrinter(options);
    }
};

// Runs once per family, each time with a newly started HX-41: the commit must stop sending once
// the printer has hung up.
TEST_F(SettingsCommit, PrinterHangingUpMidCommitIsReportedAndTheRestIsNotSent) {
    for (const Family family : {Family::kOld, Family::kNew}) {
        SCOPED_TRACE(family == Family::kOld ? "older family" : "newer family");
        const Exports exports{family};
        auto& printer = StartOn170("HX-41");
        ASSERT_EQ(exports.Open(kPort, kSpeed), MORVANE_OK);
        std::string loaded;
        ASSERT_EQ(exports.Get("WiFi:IPAddress", loaded), MORVANE_OK);
        ASSERT_EQ(exports.Set("WiFi:IPAddress", "10.0.0.5"), MORVANE_OK);  // the first write of the commit
        ASSERT_EQ(exports.Set("Print:Country", "9"), MORVANE_OK);
        printer.ClearLog();
        // The printer goes away while the library waits after the WiFi command.
        std::thread unplug([&printer] {
            // Polls at most 200 times, 10 ms apart (about 2 s), for the new IP to reach the
            // printer's configuration, then hangs up whether or not it arrived.
            for (int i = 0; i < 200 && printer.Inspect(&vp::PrinterView::Configuration)["WiFi:IPAddress"] != "10.0.0.5";
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            printer.HangUp();
        });
        // Runs on this thread while the helper thread waits; the join comes before the checks, so
        // the hang-up has already happened when they run.
        const int32_t result = exports.Commit();
        unplug.join();
        // For the same hang-up, the older family reports a general error and the newer family a
        // timeout.
        EXPECT_EQ(result, family == Family::kOld ? MORVANE_ERR_GENERAL : MORVANE_ERR_TIMEOUT);
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:IPAddress"], "10.0.0.5");
        // Expecting "0" here and not "9" shows that the second write never reached the printer.
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["Print:Country"], "0")
            << "sent after the printer was gone";
        // The printer must have counted no stores during this commit.
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Stores), 0);
        // Closed through the newer export in both iterations.
        quil_ClosePrinter();
    }
}

// The virtual printer writes its configuration to a JSON file in a temporary directory, and a
// printer started later with the same options must read the same values back.
TEST_F(SettingsCommit, ConfigurationSurvivesARestartOfThePrinter) {
    TempDir dir;
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.firmware = "170";
    options.configFile = dir.PathOf("zl72.json");
    StartPrinter(options);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    char value[64] = {};
    ASSERT_EQ(quil_GetPrinterSetting("WiFi:NetworkSSID", value, sizeof value), MORVANE_OK);
    ASSERT_EQ(quil_SetPrinterSetting("WiFi:NetworkSSID", "Kept"), MORVANE_OK);
    ASSERT_EQ(quil_SetPrinterSetting("Print:Country", "12"), MORVANE_OK);
    ASSERT_EQ(quil_CommitPrinterSettings(), MORVANE_OK);
    quil_ClosePrinter();
    std::ifstream file(options.configFile);
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The match needs the exact "key": "value" spacing the virtual printer writes; Print:Country
    // is checked only after the restart.
    EXPECT_NE(json.find("\"WiFi:NetworkSSID\": \"Kept\""), std::string::npos) << json;

    // Reset before the second StartPrinter, so the reads below are answered by the newly started
    // printer.
    printer_.reset();  // the printer is switched off and on again
    StartPrinter(options);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    // The library was closed before the restart, so this open loads both values from the restarted
    // printer.
    ASSERT_EQ(quil_GetPrinterSetting("WiFi:NetworkSSID", value, sizeof value), MORVANE_OK);
    EXPECT_STREQ(value, "Kept");
    ASSERT_EQ(quil_GetPrinterSetting("Print:Country", value, sizeof value), MORVANE_OK);
    EXPECT_STREQ(value, "12");
}

// Per family, on a newly started HX-41: an SSID that cannot be sent holds back the password that
// goes with it, while unrelated settings still go out.
TEST_F(SettingsCommit, AValueItsCommandCannotCarryFailsTheCommitAndKeepsItsInterfaceBack) {
    for (const Family family : {Family::kOld, Family::kNew}) {
        SCOPED_TRACE(family == Family::kOld ? "older family" : "newer family");
        const Exports exports{family};
        auto& printer = StartOn170("HX-41");
        ASSERT_EQ(exports.Open(kPort, kSpeed), MORVANE_OK);
        std::string before;
        // The password the printer holds before the commit; it must still hold this value after
        // the failed commit.
        ASSERT_EQ(exports.Get("WiFi:Password", before), MORVANE_OK);
        // A tab in the SSID cannot travel in the WiFi command: the new
        // password must not go out alone.
        ASSERT_EQ(exports.Set("WiFi:NetworkSSID", "Shop\tGuest"), MORVANE_OK);
        ASSERT_EQ(exports.Set("WiFi:Password", "NewPass123"), MORVANE_OK);
        ASSERT_EQ(exports.Set("Print:Country", "9"), MORVANE_OK);
        // The older family reports a general error and the newer family an argument error.
        EXPECT_EQ(exports.Commit(), family == Family::kOld ? MORVANE_ERR_GENERAL : MORVANE_ERR_ARGUMENT);
        // 1 marks a setting still waiting to be sent and 0 one that went out; the lowercase
        // wifi:password shows that key matching ignores case. An unknown key and a null key return
        // error codes instead.
        EXPECT_EQ(quil_IsSettingUnsent("WiFi:NetworkSSID"), 1);
        EXPECT_EQ(quil_IsSettingUnsent("wifi:password"), 1);
        EXPECT_EQ(quil_IsSettingUnsent("Print:Country"), 0);
        EXPECT_EQ(quil_IsSettingUnsent("No:Such"), MORVANE_ERR_NOT_SUPPORTED);
        EXPECT_EQ(quil_IsSettingUnsent(nullptr), MORVANE_ERR_ARGUMENT);
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:Password"], before);
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["Print:Country"], "9")
            << "the rest is sent all the same";
        // Stores reads 1: one store took place for the settings that were sent.
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Stores), 1);

        // Still changed: once the value is mended the next commit sends both.
        ASSERT_EQ(exports.Set("WiFi:NetworkSSID", "Shop Guest"), MORVANE_OK);
        // This commit sends the mended SSID together with the password left over from the failed
        // commit, and both then appear on the printer.
        EXPECT_EQ(exports.Commit(), MORVANE_OK);
        EXPECT_EQ(quil_IsSettingUnsent("WiFi:NetworkSSID"), 0);
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:NetworkSSID"], "Shop Guest");
        EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:Password"], "NewPass123");
        // Closed through the newer export whatever the family.
        quil_ClosePrinter();
    }
    // With the printer closed, the query returns a timeout instead of a 0 or 1 flag.
    EXPECT_EQ(quil_IsSettingUnsent("Print:Country"), MORVANE_ERR_TIMEOUT);
}

// Values holding multi-byte UTF-8 sequences must reach the printer and come back unchanged after a
// reopen.
TEST_F(SettingsCommit, Utf8NetworkNamesAreStoredAndReadBackByteForByte) {
    auto& printer = StartOn170("ZL-72");
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    char value[64] = {};
    ASSERT_EQ(quil_GetPrinterSetting("WiFi:NetworkSSID", value, sizeof value), MORVANE_OK);
    // Written with byte escapes; std::string keeps every byte, so the comparisons below are
    // byte-wise.
    const std::string ssid = "Caf\xC3\xA9 Bar";
    const std::string name = "Kasse \xE2\x82\xAC";
    ASSERT_EQ(quil_SetPrinterSetting("WiFi:NetworkSSID", ssid.c_str()), MORVANE_OK);
    ASSERT_EQ(quil_SetPrinterSetting("WiFi:Password", "NewPass123"), MORVANE_OK);
    // The device name is checked only after the reopen, through the library's read.
    ASSERT_EQ(quil_SetPrinterSetting("Bluetooth:DeviceName", name.c_str()), MORVANE_OK);
    EXPECT_EQ(quil_CommitPrinterSettings(), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:NetworkSSID"], ssid);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Configuration)["WiFi:Password"], "NewPass123");
    quil_ClosePrinter();

    // Reopening makes the library load again from the printer, so these reads show that the bytes
    // were stored there; the 64-byte buffer holds both values.
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    ASSERT_EQ(quil_GetPrinterSetting("WiFi:NetworkSSID", value, sizeof value), MORVANE_OK);
    EXPECT_EQ(std::string(value), ssid);
    ASSERT_EQ(quil_GetPrinterSetting("Bluetooth:DeviceName", value, sizeof value), MORVANE_OK);
    EXPECT_EQ(std::string(value), name);
    EXPECT_TRUE(printer.Inspect(&vp::PrinterView::RejectedWrites).empty());
}

// On a ZL-13 with no firmware option set, each newer commit asks once for the identity and times
// out when no answer comes. The older commit still returns OK with the same fault set.
TEST_F(SettingsCommit, NewerCommitWaitsForTheIdentity) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-13");
    auto& printer = StartPrinter(options);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    const int before = printer.Inspect(&vp::PrinterView::IdentityRequests);
    EXPECT_EQ(quil_CommitPrinterSettings(), MORVANE_OK);
    // Exactly one identity request per commit, counted against the value read before the commit.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::IdentityRequests), before + 1);
    vp::Faults faults;
    faults.ignoreIdentityRequests = 1;
    // From here on the printer ignores identity requests, as set in the faults.
    printer.SetFaults(faults);
    // Everything is sent, but the missing answer makes the newer commit time out.
    EXPECT_EQ(quil_CommitPrinterSettings(), MORVANE_ERR_TIMEOUT);  // everything sent, but no answer
    EXPECT_EQ(PrnCommitSettings(), MORVANE_OK);
    quil_ClosePrinter();
    // After the close, each family answers with its own code: a general error from the older
    // family and a timeout from the newer one, for the commits and for the read and write below.
    EXPECT_EQ(PrnCommitSettings(), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_CommitPrinterSettings(), MORVANE_ERR_TIMEOUT);
    // Left uninitialised; the read is expected to fail and the buffer's content is never checked.
    char value[8];
    EXPECT_EQ(PrnGetSetting("Print:Density", value, sizeof value), MORVANE_ERR_GENERAL);
    EXPECT_EQ(quil_SetPrinterSetting("Print:Density", "100"), MORVANE_ERR_TIMEOUT);
}

}  // namespace
}  // namespace morvane::test
