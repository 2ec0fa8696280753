/*
 * Drives the settings layer of each printer model against a scripted line and a fake clock,
 * checking the exact bytes it writes, the values it reports and the time it waits. A fixture
 * builds a printer object, starts its connection, clears what the connection wrote and wraps the
 * object in a ConfigurablePrinter, whose Settings() gives Get, Set, Commit and the entry table.
 * The first Get loads every entry by sending the model's queries once. Set only records a value on
 * an available entry, and Commit turns changed entries into commands in a per-model order, for
 * most models followed by a store command. Parameterised suites cover load and commit for each
 * model, and single tests cover bounds, the trace, values a command cannot carry and a line that
 * stops taking bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session/printer_settings_link.h"
#include "settings/settings_runner.h"
#include "settings/settings_table.h"
#include "support/printer_fixture.h"
#include "transport/result_codes.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

const Bytes kWifiQuery{0x1B, 's', '6'};
const Bytes kLanQuery{0x1B, 's', '4'};
const Bytes kUsbQuery{0x1B, 's', '3'};
const Bytes kBluetoothQuery{0x1B, 's', '5'};
const Bytes kFlagsQuery{0x1B, 's', '0'};
const Bytes kIdentityQuery{0x1B, 'Z'};
const Bytes kClockQuery{0x1D, 'C'};
const Bytes kSerialQuery{0x1B, 'N'};
const Bytes kBatteryQuery{0x1B, '`'};
const Bytes kSoundQuery{0x1D, ')', '0', 0};
const Bytes kStoreCaret{0x1B, '^'};
const Bytes kStoreGreater{0x1B, '>', 0};
const Bytes kReset{0x1B, '@'};

// Used for the text replies of the flags, clock, serial and parameter queries, which the scripts
// end with a zero byte.
Bytes Z(const char* text) {  // a NUL-terminated reply
    Bytes bytes = Text(text);
    bytes.push_back(0);
    return bytes;
}

// The 32-byte identity reply of a printer name with capability and
// configuration bytes.
Bytes IdentityReply(const char* name, const char* firmware, std::uint8_t capability0, std::uint8_t config0,
                    std::uint8_t config1) {
    // The reply starts all zero, then the first 22 bytes become spaces so a short name is padded.
    // Copying the name without a length check assumes it is at most 22 characters, or it would run
    // into the firmware field at offset 22, and firmware must supply at least three characters.
    Bytes reply(32, 0);
    std::fill_n(reply.begin(), 22, ' ');
    std::memcpy(reply.data(), name, std::strlen(name));
    std::memcpy(reply.data() + 22, firmware, 3);
    reply[27] = capability0;
    reply[30] = config0;
    reply[31] = config1;
    return reply;
}

// Test fixture that owns every printer object and configurator a test opens, so the raw pointers
// it hands out stay valid until teardown; it also uses the inherited line and clock.
class PrinterSettings : public PrinterTest {
protected:
    // A printer object just connected, with its settings.
    ConfigurablePrinter* Open(int model, int firmware = 100, int lineSpeed = 115200) {
        // Only the firmware version is overridden; the rest of the info comes from the model's
        // defaults, so a test can pick the firmware that decides which queries a load sends.
        PrinterInfo info = InfoFor(model);
        info.firmwareVersion = firmware;
        return Connect(model, &line, info, lineSpeed);
    }
    ConfigurablePrinter* Connect(int model, transport::Stream* stream, const PrinterInfo& info,
                                 int lineSpeed = 115200) {
        auto& object = objects_.emplace_back(printer::CreatePrinter(model, stream, info));
        object->BeginConnection();
        // Clearing here keeps the connection's own bytes out of every later line.written() check,
        // so expectations start with the settings traffic.
        line.ClearWritten();
        // The configurator keeps a reference to the object just created, which is why both live in
        // fixture vectors rather than in the test.
        return configured_.emplace_back(std::make_unique<ConfigurablePrinter>(*object, lineSpeed)).get();
    }
    static std::string Get(ConfigurablePrinter& printer, const char* key, int* result = nullptr) {
        char value[256] = {};
        const int got = printer.Settings().Get(key, value, sizeof value);
        if (result != nullptr) *result = got;
        // A failure comes back as its code in angle brackets, so result -7 reads as "<-7>" and can
        // be compared like any value.
        return got == kOk ? value : "<" + std::to_string(got) + ">";
    }
    // Makes the entries available and changed as an application would.
    static void Change(ConfigurablePrinter& printer,
                       std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [key, value] : values) {
            // Set refuses entries that are not available, so each one is forced available first;
            // an ASSERT failure here ends only this helper, not the calling test.
            printer.Settings().Table().Find(key)->available = 1;
            ASSERT_EQ(printer.Settings().Set(key, value), kOk) << key;
        }
    }

private:
    std::vector<std::unique_ptr<printer::BasePrinter>> objects_;
    // Members are destroyed in reverse order, so each configurator goes before the printer object
    // it refers to.
    std::vector<std::unique_ptr<ConfigurablePrinter>> configured_;  // after the objects they configure
};

// ---- load sequences

struct LoadCase {
    const char* name;
    int model;
    int firmware;
    // Expected bytes for a printer that never answers, so each query runs into its timeout and the
    // next follows.
    Bytes queries;  // what a load sends to a printer that answers nothing
};

class LoadSequences : public PrinterSettings, public ::testing::WithParamInterface<LoadCase> {};

// The first Get triggers the load; the second must not, so written() stays at one set of queries.
// Density 100 and line space 34 are what the entries hold when nothing answered.
TEST_P(LoadSequences, SendTheModelsQueriesInOrder) {
    const auto& c = GetParam();
    auto printer = Open(c.model, c.firmware);
    EXPECT_EQ(Get(*printer, "Print:Density"), "100");
    EXPECT_EQ(line.written(), c.queries);
    EXPECT_EQ(Get(*printer, "Print:LineSpace"), "34");
    EXPECT_EQ(line.written(), c.queries) << "loaded twice";
    EXPECT_TRUE(printer->Settings().Loaded());
}

// The HX41 rows show queries falling away as firmware drops: 166 omits the WiFi query, 153 also
// Bluetooth, 141 also USB and 140 also the flags query. ZL72 asks for the battery before the
// serial, and HX43 sends no identity query.
INSTANTIATE_TEST_SUITE_P(
    Models, LoadSequences,
    ::testing::Values(
        LoadCase{"RQ8", MORVANE_MODEL_RQ8, 170, Concat({kSerialQuery, kBatteryQuery})},
        LoadCase{"HX41", MORVANE_MODEL_HX41, 170,
                 Concat({kWifiQuery, kUsbQuery, kBluetoothQuery, kFlagsQuery, kIdentityQuery, kClockQuery, kSerialQuery,
                         kBatteryQuery})},
        LoadCase{"HX41Firmware166", MORVANE_MODEL_HX41, 166,
                 Concat({kUsbQuery, kBluetoothQuery, kFlagsQuery, kIdentityQuery, kClockQuery, kSerialQuery,
                         kBatteryQuery})},
        LoadCase{"HX41Firmware153", MORVANE_MODEL_HX41, 153,
                 Concat({kUsbQuery, kFlagsQuery, kIdentityQuery, kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"HX41Firmware141", MORVANE_MODEL_HX41, 141,
                 Concat({kFlagsQuery, kIdentityQuery, kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"HX41Firmware140", MORVANE_MODEL_HX41, 140,
                 Concat({kIdentityQuery, kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"MQ23", MORVANE_MODEL_MQ23, 170,
                 Concat({kWifiQuery, kUsbQuery, kBluetoothQuery, kFlagsQuery, kIdentityQuery, kClockQuery, kSerialQuery,
                         kBatteryQuery})},
        LoadCase{"HX44", MORVANE_MODEL_HX44, 170,
                 Concat({kWifiQuery, kUsbQuery, kBluetoothQuery, kFlagsQuery, kIdentityQuery, kClockQuery, kSerialQuery,
                         kBatteryQuery})},
        LoadCase{
            "HX43", MORVANE_MODEL_HX43, 170,
            Concat({kWifiQuery, kUsbQuery, kBluetoothQuery, kFlagsQuery, kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"ZL72", MORVANE_MODEL_ZL72, 170,
                 Concat({kWifiQuery, kLanQuery, kUsbQuery, kBluetoothQuery, kFlagsQuery, kClockQuery, kBatteryQuery,
                         kSerialQuery})},
        LoadCase{"ZL71", MORVANE_MODEL_ZL71, 170, Concat({kClockQuery, kBatteryQuery})},
        LoadCase{"ZL31", MORVANE_MODEL_ZL31, 170, Concat({kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"ZL11", MORVANE_MODEL_ZL11, 170, Concat({kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"MQ21", MORVANE_MODEL_MQ21, 170, Concat({kClockQuery, kSerialQuery, kBatteryQuery})},
        LoadCase{"ZL12", MORVANE_MODEL_ZL12, 170, Concat({kClockQuery, kSerialQuery})},
        LoadCase{"ZL13", MORVANE_MODEL_ZL13, 170, Concat({kClockQuery, kSerialQuery})},
        LoadCase{"MQ22", MORVANE_MODEL_MQ22, 170, Concat({kSoundQuery, kClockQuery, kSerialQuery, kBatteryQuery})}),
    CaseName());

// With no replies, live values such as battery, head temperature and clock report -7, while name,
// firmware and line speed come from what the library already holds.
TEST_F(PrinterSettings, SilentPrinterLeavesOnlyWhatTheLibraryKnows) {
    auto zl12 = Open(MORVANE_MODEL_ZL12);
    EXPECT_EQ(Get(*zl12, "Identification:BatteryLevel"), "<-7>");
    EXPECT_EQ(Get(*zl12, "Identification:HeadTemperature"), "<-7>");
    EXPECT_EQ(Get(*zl12, "General:RTC"), "<-7>");
    EXPECT_EQ(Get(*zl12, "Identification:Name"), "ZL-12");
    EXPECT_EQ(Get(*zl12, "Identification:FirmwareVersion"), "1.0");
    EXPECT_EQ(Get(*zl12, "General:PortSpeed"), "115200");
    // ZL-11, ZL-13 and ZL-71 cannot change their line speed: it is withdrawn.
    for (const int model : {MORVANE_MODEL_ZL11, MORVANE_MODEL_ZL13, MORVANE_MODEL_ZL71})
        EXPECT_EQ(Get(*Open(model), "General:PortSpeed"), "<-7>") << model;
    // Firmware 140 sends no flags query, so the entries it would fill stay unavailable and all 14
    // capability flags read zero.
    auto hx41 = Open(MORVANE_MODEL_HX41, 140);
    EXPECT_EQ(Get(*hx41, "Print:Country"), "<-7>");
    EXPECT_EQ(Get(*hx41, "Print:Speed"), "<-7>");
    EXPECT_EQ(Get(*hx41, "Bluetooth:Enabled"), "0");
    EXPECT_EQ(Get(*hx41, "Identification:Capabilities"), "0:0,1:0,2:0,3:0,4:0,5:0,6:0,7:0,8:0,9:0,10:0,11:0,12:0,13:0");
    auto zl31 = Open(MORVANE_MODEL_ZL31);
    EXPECT_EQ(Get(*zl31, "Print:Speed"), "100");
    EXPECT_EQ(Get(*zl31, "Identification:AvailablePrintSpeeds"), "50,66,83,100");
    EXPECT_EQ(Get(*zl31, "General:ExtendedCommands"), "1");
    auto rq8 = Open(MORVANE_MODEL_RQ8);
    EXPECT_EQ(Get(*rq8, "Print:CRasLF"), "10");
    EXPECT_EQ(Get(*rq8, "General:Timeout"), "10");
}

// The script pairs each query with its reply in order; the clock appears twice because the load
// reads it and the later Get of General:RTC reads it again, returning the second value.
TEST_F(PrinterSettings, Hx41LoadFillsEveryEntryFromTheReplies) {
    auto printer = Open(MORVANE_MODEL_HX41, 170);
    // Each WiFi field is a tag byte followed by its text; the address travels as hex text and is
    // expected back dotted, C0A8010A as 192.168.1.10.
    const Bytes wifi = Concat({{1}, Text("C0A8010A"), {4}, Text("D"), {9}, Text("Shop"), {13}, Text("pw")});
    line.Expect(kWifiQuery, Concat({wifi, {0}}))
        .Expect(kUsbQuery, Concat({{1}, Text("P"), {2}, Text("0483"), {0}}))
        .Expect(kBluetoothQuery, Concat({Text("x"), {1}, Text("1"), {1}, Text("1234"), {1}, Text("Till 1"), {0}}))
        .Expect(kFlagsQuery, Z("a,b,c,7,17,3,1,20,128"))
        .Expect(kIdentityQuery, IdentityReply("HX-41", "170", 0x41, 0x04, 0x04))
        .Expect(kClockQuery, Z("24 03 15 05 13 45 30"))
        .Expect(kSerialQuery, Z("ABCDEFGHIJKLM"))
        .Expect(kBatteryQuery, {0x70, 0x3E})
        .Expect(kClockQuery, Z("24 03 15 05 13 45 31"));
    EXPECT_EQ(Get(*printer, "General:RTC"), "2024/03/15 13:45:31");  // read twice: in the load and live
    // Every scripted exchange, both clock replies included, must have been consumed.
    EXPECT_TRUE(line.ScriptDone());
    const std::pair<const char*, const char*> expected[] = {
        {"Identification:Name", "HX-41"},
        {"Identification:FirmwareVersion", "1.70"},
        {"Identification:SerialNumber", "ABC-DEFGHI-JK-LM"},
        {"Identification:BatteryLevel", "8.0"},
        {"Identification:BatteryLevelPercent", "80"},
        {"Identification:Capabilities", "0:0,1:0,2:0,3:0,4:1,5:1,6:0,7:0,8:0,9:0,10:0,11:0,12:1,13:0"},
        {"Identification:AvailablePrintSpeeds", "25,37,50,60"},
        {"WiFi:Enabled", "1"},
        {"WiFi:IPAddress", "192.168.1.10"},
        {"WiFi:EnableDHCP", "1"},
        {"WiFi:NetworkSSID", "Shop"},
        {"WiFi:Password", "pw"},
        {"USB:Class", "P"},
        {"USB:VendorID", "0483"},
        {"Bluetooth:Enabled", "0"},  // read before the fresh identity
        {"Bluetooth:SavePairingInformation", "1"},
        {"Bluetooth:PairingKey", "1234"},
        {"Bluetooth:DeviceName", "Till 1"},
        {"Print:Country", "7"},
        {"Print:CodePage", "17"},
        {"Print:Density", "100"},
        {"Print:Speed", "50"},
        {"General:Timeout", "20"},
        {"Print:EuroPosition", "128"},
        {"Sound:PowerOn", "1"},  // configuration byte 30 bit 2
        {"General:DisableCoverOpen", "0"},
        {"Bluetooth:Discoverable", "0"},  // byte 31 bit 2 set: not discoverable
        {"Print:LineSpace", "34"},
    };
    // The expected values come only from the scripted replies and the library defaults, with no
    // Get in between changing them.
    for (const auto& [key, value] : expected) EXPECT_EQ(Get(*printer, key), value) << key;
    // LAN is absent from this model's load, and LocalPort has no tag in the WiFi reply, so both
    // stay unavailable.
    EXPECT_EQ(Get(*printer, "LAN:Enabled"), "<-7>");
    EXPECT_EQ(Get(*printer, "WiFi:LocalPort"), "<-7>");  // not in the reply
}

TEST_F(PrinterSettings, Hx44KeepsBluetoothEnabledFromItsCapability) {
    PrinterInfo info = InfoFor(MORVANE_MODEL_HX44);
    // Capability flag 6 set in the info keeps Bluetooth:Enabled at 1, although only the identity
    // query is answered.
    info.capabilityFlags[6] = 1;
    auto* printer = Connect(MORVANE_MODEL_HX44, &line, info);
    line.Expect(kIdentityQuery, IdentityReply("HX-44", "100", 0x40, 0x00, 0x08));
    EXPECT_EQ(Get(*printer, "Bluetooth:Enabled"), "1");
    EXPECT_EQ(Get(*printer, "General:BlackMarkMode"), "1");
    EXPECT_EQ(Get(*printer, "General:ProtocolMode"), "0");
}

// ---- get and set

TEST_F(PrinterSettings, GetCopiesABoundedValueAndRereadsTheLiveKeys) {
    // Load order for ZL31 is clock, serial, battery; the first Get below starts it.
    auto printer = Open(MORVANE_MODEL_ZL31);
    line.Expect(kClockQuery, Z("24 03 15 05 13 45 30"))
        .Expect(kSerialQuery, Z("ABCDEFGHIJKLM"))
        .Expect(kBatteryQuery, {0x20, 0x3E});
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    // A size smaller than the value copies only that many bytes with no terminator, so "115200"
    // into 4 bytes leaves "1152" and the rest untouched.
    ASSERT_EQ(printer->Settings().Get("General:PortSpeed", buffer, 4), kOk);
    EXPECT_EQ(std::string(buffer, 10), "1152xxxxxx");
    // Keys match regardless of case, and with room to spare the bytes after the value are
    // zero-filled up to the given size.
    ASSERT_EQ(printer->Settings().Get("general:portspeed", buffer, 10), kOk);
    EXPECT_EQ(std::string(buffer, 10), std::string("115200\0\0\0\0", 10));
    EXPECT_EQ(printer->Settings().Get("General:PortSpeed", buffer, 0), kOk);

    line.ClearWritten();
    // Only the live keys are read again: the clock for General:RTC and the battery query for head
    // temperature, with no serial query.
    line.Expect(kClockQuery, Z("24 03 15 05 13 46 00")).Expect(kBatteryQuery, {0x20, 0x40});
    EXPECT_EQ(Get(*printer, "General:RTC"), "2024/03/15 13:46:00");
    EXPECT_EQ(Get(*printer, "Identification:HeadTemperature"), "32");
    EXPECT_EQ(line.written(), Concat({kClockQuery, kBatteryQuery}));
    // A live key whose re-read fails keeps its last value.
    EXPECT_EQ(Get(*printer, "General:RTC"), "2024/03/15 13:46:00");

    // An unknown key, a partial key, an entry of another model and the empty key all report -7.
    for (const char* key : {"USBB:Enabled", "LAN:EnableDHCP", "Identification:UniversalReader", "General:Port", ""})
        EXPECT_EQ(Get(*printer, key), "<-7>") << key;
    // A null key, a null buffer or a negative size is rejected before any lookup.
    EXPECT_EQ(printer->Settings().Get(nullptr, buffer, 4), kInvalidArgument);
    EXPECT_EQ(printer->Settings().Get("General:PortSpeed", nullptr, 4), kInvalidArgument);
    EXPECT_EQ(printer->Settings().Get("General:PortSpeed", buffer, -1), kInvalidArgument);
}

TEST_F(PrinterSettings, SetWorksOnAvailableEntriesOnly) {
    auto printer = Open(MORVANE_MODEL_HX41, 100, 57600);
    // The line speed given at construction fills General:PortSpeed without a load.
    EXPECT_EQ(std::string(printer->Settings().Table().Find("General:PortSpeed")->value), "57600");
    // With no load at firmware 100, the line speed is the only available entry, so every other key
    // of the table is refused with kNotSupported.
    for (int i = 0; i < settings::SettingsTable::kCount; ++i) {
        const char* key = printer->Settings().Table().At(i).key;
        const bool portSpeed = std::string(key) == "General:PortSpeed";
        EXPECT_EQ(printer->Settings().Set(key, "1"), portSpeed ? kOk : kNotSupported) << key;
    }
    EXPECT_TRUE(line.written().empty()) << "a set never loads";
    // Set matches keys regardless of case as Get does.
    EXPECT_EQ(printer->Settings().Set("GENERAL:PORTSPEED", "9600"), kOk);
    EXPECT_EQ(printer->Settings().Set("General:Port", "9600"), kNotSupported);
    EXPECT_EQ(printer->Settings().Set("General:PortSpeed", nullptr), kInvalidArgument);
    EXPECT_EQ(printer->Settings().Set(nullptr, "1"), kInvalidArgument);
    // An overlong value is accepted but stored cut to 199 characters, and the entry is marked
    // changed.
    EXPECT_EQ(printer->Settings().Set("General:PortSpeed", std::string(250, '7').c_str()), kOk);
    const auto& entry = *printer->Settings().Table().Find("General:PortSpeed");
    EXPECT_EQ(std::string(entry.value), std::string(199, '7'));
    EXPECT_EQ(entry.changed, 1);
}

TEST_F(PrinterSettings, ParameterQueryAndWrite) {
    auto printer = Open(MORVANE_MODEL_MQ22);
    line.Expect(kSoundQuery, Z("0 21"));
    // The query for parameter 0 is answered "0 21": the first number names the parameter and the
    // second is its value.
    EXPECT_EQ(printer->Settings().ReadParameter(0), 21);
    line.Expect(Bytes{0x1D, ')', '3', 0}, Z("4 1"));
    // A reply naming parameter 4 to a question about 3, a reply with no value and no reply at all
    // each give kTimeout.
    EXPECT_EQ(printer->Settings().ReadParameter(3), kTimeout);  // answer for another parameter
    line.Expect(Bytes{0x1D, ')', '3', 0}, Z("3"));
    EXPECT_EQ(printer->Settings().ReadParameter(3), kTimeout);  // no value
    EXPECT_EQ(printer->Settings().ReadParameter(3), kTimeout);  // no answer
    line.ClearWritten();
    // The write sends the parameter digit, a space and the value in decimal, ended by a zero byte;
    // parameter 123456 is refused and writes nothing.
    EXPECT_TRUE(printer->Settings().WriteParameter(0, 17));
    EXPECT_FALSE(printer->Settings().WriteParameter(123456, 789));
    EXPECT_EQ(line.written(), (Bytes{0x1D, ')', '0', ' ', '1', '7', 0}));
}

TEST_F(PrinterSettings, Mq22SoundRoundTrip) {
    auto printer = Open(MORVANE_MODEL_MQ22);
    // One reply to parameter 0 fills all four sound entries.
    line.Expect(kSoundQuery, Z("0 0"));
    for (const char* key : {"Sound:PowerOn", "Sound:MSR", "Sound:Barcode", "Sound:Bell"})
        EXPECT_EQ(Get(*printer, key), "0") << key;
    ASSERT_EQ(printer->Settings().Set("Sound:Bell", "1"), kOk);
    line.ClearWritten();
    EXPECT_EQ(printer->Settings().Commit(), kOk);
    // For MQ22 the commit resets, writes parameter 0 as 17 with only Bell set, then stores;
    // afterwards the entry is no longer changed.
    EXPECT_EQ(line.written(), Concat({kReset, {0x1D, ')', '0', ' ', '1', '7', 0}, kStoreGreater}));
    EXPECT_EQ(printer->Settings().Table().Find("Sound:Bell")->changed, 0);
}

void TurnTraceOn() {
#if defined(_WIN32)
    // Windows has no setenv, so the variable is set through its own call.
    _putenv_s("MORVANE_TRACE", "1");
#else
    setenv("MORVANE_TRACE", "1", 1);
#endif
}

// EXPECT_EXIT runs the block in a child process, which sets the trace switch before the first
// printer is built and sends standard error to a file. The child exits 2 if the redirect fails and
// 1 if a password or pairing key appears in plain text or the masked password and plain SSID lines
// are missing; _Exit skips destructors so nothing else writes to the file.
TEST_F(PrinterSettings, SecretsNeverReachTheTrace) {
    // The trace reads its switch once per process: the check runs in a
    // fresh one with the trace on and standard error in a file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = ::testing::TempDir() + "settings_trace.txt";
    EXPECT_EXIT(
        {
            TurnTraceOn();
            if (std::freopen(path.c_str(), "w", stderr) == nullptr) std::_Exit(2);
            auto printer = Open(MORVANE_MODEL_HX41, 170);
            Change(*printer,
                   {{"WiFi:Password", "hunter2"}, {"Bluetooth:PairingKey", "4711"}, {"WiFi:NetworkSSID", "Shop"}});
            printer->Settings().Commit();
            std::fflush(stderr);
            std::ifstream file(path);
            const std::string trace((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const bool clean = trace.find("hunter2") == std::string::npos && trace.find("4711") == std::string::npos;
            const bool shown = trace.find("WiFi:Password changed to ***") != std::string::npos &&
                               trace.find("WiFi:NetworkSSID changed to Shop") != std::string::npos;
            std::_Exit(clean && shown ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- commit sequences

struct CommitCase {
    const char* name;
    int model;
    std::vector<std::pair<const char*, const char*>> changes;
    // Exact bytes the commit must write, and below, the total sleep it must take on the fake
    // clock.
    Bytes sent;
    int waitedMs;
    int result = kOk;  // -9: a changed entry could not be carried
};

class CommitSequences : public PrinterSettings, public ::testing::WithParamInterface<CommitCase> {};

// Entries are forced available and set as Change does, inline so a parameterised case can list
// them.
TEST_P(CommitSequences, SendTheChangedEntriesInTheModelsOrder) {
    const auto& c = GetParam();
    auto printer = Open(c.model, 170);
    for (const auto& [key, value] : c.changes) {
        printer->Settings().Table().Find(key)->available = 1;
        ASSERT_EQ(printer->Settings().Set(key, value), kOk) << key;
    }
    // The clock keeps counting from the connection, so only the commit's share is compared.
    const auto before = clock.slept();
    EXPECT_EQ(printer->Settings().Commit(), c.result);
    EXPECT_EQ(line.written(), c.sent);
    EXPECT_EQ(clock.slept() - before, c.waitedMs);
}

// HX41 commit order for every supported entry: Bluetooth name, timeout, option flags, clock, line
// speed, density, country, code page, euro position, line spacing and print speed, then store. In
// the option-flag text, unchanged positions show as dots.
const Bytes kHx41All = Concat({{0x1B, 'y'},
                               Text("BTH:"),
                               {3},
                               Text("Desk"),
                               {0},                 // Bluetooth
                               {0x1B, 'x', 20, 0},  // timeout
                               {0x1D, ')'},
                               Text("1........."),  // option flags
                               {0x1D, 'c'},
                               Text("24 03 15 05 13 45"),
                               {0},               // clock
                               {0x1B, 'S', 7},    // line speed
                               {0x1B, 'Y', 4},    // density
                               {0x1B, 'R', 2},    // country
                               {0x1B, 'u', 17},   // code page
                               {0x1B, '#', 128},  // euro position
                               {0x1B, '3', 40},   // line spacing
                               {0x1B, 'X', 1},    // print speed
                               kStoreCaret});

// Unchanged commits still send each model's closing commands, RQ8 nothing, HX44 a row of dotted
// flags as well, ZL71 and ZL12 a reset first. HX43 writes the line speed before the timeout. ZL31
// sends five binary parameter writes of 250 ms each. In the cases with kInvalidArgument an entry
// is not sent while the rest still goes out, and ZL71 sends no line speed yet reports kOk.
INSTANTIATE_TEST_SUITE_P(
    Models, CommitSequences,
    ::testing::Values(
        CommitCase{"RQ8Unchanged", MORVANE_MODEL_RQ8, {}, {}, 0},
        CommitCase{"HX41Unchanged", MORVANE_MODEL_HX41, {}, kStoreCaret, 1500},
        CommitCase{"HX43Unchanged", MORVANE_MODEL_HX43, {}, kStoreCaret, 1500},
        CommitCase{
            "HX44Unchanged", MORVANE_MODEL_HX44, {}, Concat({{0x1D, ')'}, Text("..............."), kStoreCaret}), 3000},
        CommitCase{"ZL72Unchanged", MORVANE_MODEL_ZL72, {}, kStoreCaret, 1500},
        CommitCase{"ZL71Unchanged", MORVANE_MODEL_ZL71, {}, Concat({kReset, kStoreGreater}), 1500},
        CommitCase{"ZL31Unchanged", MORVANE_MODEL_ZL31, {}, kStoreGreater, 1500},
        CommitCase{"ZL12Unchanged", MORVANE_MODEL_ZL12, {}, Concat({kReset, kStoreGreater}), 1500},
        CommitCase{"HX41Everything",
                   MORVANE_MODEL_HX41,
                   {{"Print:Speed", "50"},
                    {"Print:LineSpace", "40"},
                    {"Print:EuroPosition", "128"},
                    {"Print:CodePage", "17"},
                    {"Print:Country", "258"},
                    {"Print:Density", "120"},
                    {"General:PortSpeed", "38400"},
                    {"General:RTC", "2024/03/15 13:45:30"},
                    {"Sound:PowerOn", "1"},
                    {"General:Timeout", "20"},
                    {"Bluetooth:DeviceName", "Desk"}},
                   kHx41All,
                   1500 + 250 + 1500 + 250 + 1500 + 1500 + 1500},
        CommitCase{"HX43TimeoutAfterLineSpeed",
                   MORVANE_MODEL_HX43,
                   {{"General:Timeout", "0"}, {"General:PortSpeed", "9600"}},
                   Concat({{0x1B, 'S', 3}, {0x1B, 'x', 0}, kStoreCaret}),
                   1500 + 250 + 1500},
        CommitCase{
            "ZL72Lan",
            MORVANE_MODEL_ZL72,
            {{"LAN:LocalPort", "9100"}, {"General:DefaultDisplay", "1"}},
            Concat(
                {{0x1B, 'y'}, Text("LAN:"), {4}, Text("238C"), {0}, {0x1D, ')'}, Text("............1"), kStoreCaret}),
            4500},
        CommitCase{"ZL31Parameters",
                   MORVANE_MODEL_ZL31,
                   {{"General:SmallRoll", "1"},
                    {"General:XonXoff", "1"},
                    {"General:PortSpeed", "38400"},
                    {"Print:CodePage", "2"}},
                   Concat({{0x1D, ')', 1, 1},
                           {0x1D, ')', 2, 0},
                           {0x1D, ')', 3, 1},
                           {0x1D, ')', 4, 1},
                           {0x1D, ')', 8, 1},
                           {0x1B, 't', 2},
                           kStoreGreater}),
                   5 * 250 + 1500},
        CommitCase{"ZL13EuroNotSupported",
                   MORVANE_MODEL_ZL13,
                   {{"Print:EuroPosition", "5"}, {"Print:Speed", "118"}},
                   Concat({{0x1B, 'X', 1}, kStoreGreater}),
                   1500,
                   kInvalidArgument},
        CommitCase{"RQ8Parameters",
                   MORVANE_MODEL_RQ8,
                   {{"Print:Font", "1"}, {"Print:CRasLF", "13"}, {"General:PortSpeed", "14400"}},
                   Concat({{0x1D, ')', 2, 13}, {0x1D, ')', 3, 1}}),
                   500,
                   kInvalidArgument},
        CommitCase{"ZL71NoLineSpeed",
                   MORVANE_MODEL_ZL71,
                   {{"General:PortSpeed", "9600"}, {"Print:Country", "3"}},
                   Concat({kReset, {0x1B, 'R', 3}, kStoreGreater}),
                   1500}),
    CaseName());

TEST_F(PrinterSettings, AnInterfaceWithAValueItsCommandCannotCarrySendsNothingAndTheRestGoesOn) {
    auto hx41 = Open(MORVANE_MODEL_HX41, 170);
    // The SSID holds a byte the WiFi command cannot carry, so the whole WiFi command is withheld,
    // taking the password with it, while the country still goes out.
    Change(*hx41, {{"WiFi:NetworkSSID", "Shop\x1FGuest"}, {"WiFi:Password", "NewPass123"}, {"Print:Country", "3"}});
    EXPECT_EQ(hx41->Settings().Commit(), kInvalidArgument);
    EXPECT_EQ(line.written(), Concat({{0x1B, 'R', 3}, kStoreCaret}));
    for (const char* key : {"WiFi:NetworkSSID", "WiFi:Password"}) {
        // Both WiFi entries are counted as unsent and stay changed, so the next commit tries them
        // again.
        EXPECT_EQ(hx41->Settings().Unsent(key), 1) << key;
        EXPECT_EQ(hx41->Settings().Table().Find(key)->changed, 1) << key;
    }
    EXPECT_EQ(hx41->Settings().Unsent("Print:Country"), 0);

    // Mended, both go in one command and nothing is left unsent.
    line.ClearWritten();
    // A multi-byte UTF-8 name can be carried, so SSID and password now travel together under tags
    // 9 and 13.
    ASSERT_EQ(hx41->Settings().Set("WiFi:NetworkSSID", "Caf\xC3\xA9 Bar"), kOk);
    EXPECT_EQ(hx41->Settings().Commit(), kOk);
    EXPECT_EQ(line.written(), Concat({{0x1B},
                                      Text("yWIFI:"),
                                      {9},
                                      Text("Caf\xC3\xA9 Bar"),
                                      {13},
                                      Text("NewPass123"),
                                      {0},
                                      {0x1B, 'R', 3},
                                      kStoreCaret}));
    EXPECT_EQ(hx41->Settings().Unsent("WiFi:NetworkSSID"), 0);
    EXPECT_EQ(hx41->Settings().Table().Find("WiFi:Password")->changed, 0);
}

TEST_F(PrinterSettings, SecondCommitResendsWhatStaysChanged) {
    auto hx41 = Open(MORVANE_MODEL_HX41);
    // Sound:PowerOn 0 goes out in the option flags and the country as its own command, while speed
    // 55 is not sent.
    Change(*hx41, {{"Print:Country", "3"}, {"Print:Speed", "55"}, {"Sound:PowerOn", "0"}});
    // 55 is no speed of the model: each commit sends the rest and says so.
    EXPECT_EQ(hx41->Settings().Commit(), kInvalidArgument);
    EXPECT_TRUE(hx41->Settings().Table().Unsent(settings::kPrintSpeed));
    EXPECT_FALSE(hx41->Settings().Table().Unsent(settings::kPrintCountry));
    EXPECT_EQ(hx41->Settings().Commit(), kInvalidArgument);
    // The first commit sends the flags, the country and store; the second repeats only the country
    // and store.
    EXPECT_EQ(line.written(),
              Concat({{0x1D, ')'}, Text("0........."), {0x1B, 'R', 3}, kStoreCaret, {0x1B, 'R', 3}, kStoreCaret}));
    EXPECT_EQ(std::string(hx41->Settings().Table().Find("Print:Speed")->value), "55");
    EXPECT_EQ(hx41->Settings().Table().Find("Print:Speed")->changed, 1);

    line.ClearWritten();
    auto rq8 = Open(MORVANE_MODEL_RQ8);
    Change(*rq8, {{"Print:CRasLF", "13"}});
    // RQ8 reports success and its second commit writes nothing more, so only one parameter write
    // appears.
    EXPECT_EQ(rq8->Settings().Commit(), kOk);
    EXPECT_EQ(rq8->Settings().Commit(), kOk);
    EXPECT_EQ(line.written(), (Bytes{0x1D, ')', 2, 13}));

    line.ClearWritten();
    auto zl12 = Open(MORVANE_MODEL_ZL12);
    // A clock value that cannot be parsed sends no clock command; the reset and store still go out
    // and the entry stays changed.
    Change(*zl12, {{"General:RTC", "not a time"}});
    EXPECT_EQ(zl12->Settings().Commit(), kInvalidArgument);
    EXPECT_EQ(line.written(), Concat({kReset, kStoreGreater}));
    EXPECT_EQ(zl12->Settings().Table().Find("General:RTC")->changed, 1);
}

TEST_F(PrinterSettings, ZlEscUnderscoreWaitsForThePrinter) {
    auto printer = Open(MORVANE_MODEL_ZL31);
    const auto before = clock.slept();
    // The command is two bytes, and the call sleeps 1250 ms on the fake clock before returning.
    settings::SendEscUnderscore(*printer->Printer().Stream());
    EXPECT_EQ(line.written(), (Bytes{0x1B, 0x5F}));
    EXPECT_EQ(clock.slept() - before, 1250);
}

// ---- the newer family's commit: the sequence, then who the printer is

using morvane::test::PrintTo;

struct IdentityWaitCase {
    const char* name;
    int model;
    std::vector<std::pair<const char*, const char*>> changes;
    bool answered;
    int expected;
};

class NewerCommit : public PrinterSettings, public ::testing::WithParamInterface<IdentityWaitCase> {};

TEST_P(NewerCommit, AsksWhoThePrinterIsAfterTheSequenceWithoutDiscardingInput) {
    const auto& c = GetParam();
    // The same changes are applied to a reference printer and the printer under test, one entry at
    // a time.
    const auto change = [&](ConfigurablePrinter& printer) {
        for (const auto& [key, value] : c.changes) Change(printer, {{key, value}});
    };
    // What the model's commit alone sends.
    auto reference = Open(c.model);
    change(*reference);
    // The commit's purges are counted so the awaiting variant can be held to the same number,
    // showing that no input is discarded before the identity reply.
    int purges = line.purges();
    reference->Settings().Commit();
    const Bytes sequence = line.written();
    const int sequencePurges = line.purges() - purges;

    auto printer = Open(c.model);
    change(*printer);
    // Expecting the whole sequence plus the identity query with one scripted reply of 32 spaces
    // answers the question only after everything is sent.
    if (c.answered) line.Expect(Concat({sequence, kIdentityQuery}), Bytes(32, ' '));
    purges = line.purges();
    EXPECT_EQ(printer->Settings().CommitAndAwaitIdentity(), c.expected);
    EXPECT_EQ(line.written(), Concat({sequence, kIdentityQuery}));
    EXPECT_EQ(line.purges() - purges, sequencePurges);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NewerCommit,
    ::testing::Values(
        IdentityWaitCase{"Answered", MORVANE_MODEL_HX41, {{"Print:Country", "3"}}, true, kOk},
        IdentityWaitCase{"Silent", MORVANE_MODEL_HX41, {{"Print:Country", "3"}}, false, kTimeout},
        // Entries left unsent do not spare the printer the question.
        IdentityWaitCase{
            "AnsweredWithAnEntryUnsent", MORVANE_MODEL_ZL12, {{"General:RTC", "not a time"}}, true, kInvalidArgument},
        IdentityWaitCase{
            "SilentWithAnEntryUnsent", MORVANE_MODEL_ZL12, {{"General:RTC", "not a time"}}, false, kTimeout}),
    CaseName());

// A line that takes a number of bytes, then nothing: a printer that is
// switched off in the middle of a commit.
class HangingLine final : public transport::Stream {
public:
    explicit HangingLine(ScriptedStream& line) : line_(line) {}
    int Available() override { return line_.Available(); }
    int Read(std::uint8_t* buffer, int n) override { return line_.Read(buffer, n); }
    int Write(const std::uint8_t* buffer, int n) override {
        // A write larger than what is left is cut to the remainder; once the budget is spent a
        // write returns 0 and reaches nothing.
        const int taken = static_cast<int>(std::min<std::size_t>(left_, static_cast<std::size_t>(n)));
        left_ -= static_cast<std::size_t>(taken);
        return taken == 0 ? 0 : line_.Write(buffer, taken);
    }
    // Flush is answered locally and never passed on to the scripted line.
    int Flush() override { return 0; }
    int PurgeInput() override { return line_.PurgeInput(); }
    void TakeOnly(std::size_t bytes) { left_ = bytes; }
    void Reconnect() { left_ = SIZE_MAX; }

private:
    ScriptedStream& line_;
    std::size_t left_ = SIZE_MAX;
};

TEST_F(PrinterSettings, CommitStopsWhenThePrinterGoesAwayAndKeepsTheRestChanged) {
    HangingLine hanging(line);
    PrinterInfo info = InfoFor(MORVANE_MODEL_HX41);
    auto* printer = Connect(MORVANE_MODEL_HX41, &hanging, info);
    Change(*printer,
           {{"General:Timeout", "20"}, {"USBA:Enabled", "1"}, {"Print:Country", "3"}, {"General:PortSpeed", "9600"}});
    // 16 bytes take the four-byte timeout command and the twelve-byte option-flag command whole,
    // so the line-speed write is the first to find nothing left.
    hanging.TakeOnly(4 + 12);  // the timeout and the option flags
    // The commit stops at the first write accepted as zero bytes and reports kTimeout.
    EXPECT_EQ(printer->Settings().Commit(), kTimeout);
    EXPECT_EQ(line.written(), Concat({{0x1B, 'x', 20, 0}, {0x1D, ')'}, Text("........1.")}));
    auto& table = printer->Settings().Table();
    // USBA went out in the flags and is cleared; the line speed and country never left and stay
    // changed.
    EXPECT_EQ(table.Find("USBA:Enabled")->changed, 0);
    EXPECT_EQ(table.Find("General:PortSpeed")->changed, 1);
    EXPECT_EQ(table.Find("Print:Country")->changed, 1);

    hanging.Reconnect();
    line.ClearWritten();
    EXPECT_EQ(printer->Settings().Commit(), kOk);
    // After reconnecting, the timeout command goes out again with the line speed, country and
    // store, and the line speed is no longer changed.
    EXPECT_EQ(line.written(), Concat({{0x1B, 'x', 20, 0}, {0x1B, 'S', 3}, {0x1B, 'R', 3}, kStoreCaret}));
    EXPECT_EQ(table.Find("General:PortSpeed")->changed, 0);
}

}  // namespace
}  // namespace morvane::test
