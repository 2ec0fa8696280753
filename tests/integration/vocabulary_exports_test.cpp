// The names the library hands out: setting names with their flags and
// value forms, model names, port devices. Held against what the library
// does with them (the keys its lookups take, the entries it reads again on
// every get, the device an open reaches) and against the virtual printer's
// own model table.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/test_names.h"
#include "vp_fixture.h"

namespace morvane::test {
namespace {

using morvane::test::PrintTo;

// On a failed call EXPECT_GE records the index and the zeroed buffer gives an empty string; flags
// are written only when a pointer is passed.
std::string SettingKey(int32_t index, int32_t* flags = nullptr) {
    char key[MORVANE_SETTING_KEY_SIZE] = {};
    EXPECT_GE(quil_GetSettingKey(index, key, sizeof key, flags), 0) << index;
    return key;
}

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class VocabularyExports : public VirtualPrinterTest {};

TEST_F(VocabularyExports, SettingKeysAreTheOnesThePrintersTableLooksUp) {
    StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), 0);
    ASSERT_EQ(quil_GetSettingCount(), 75);
    std::set<std::string> seen;
    for (int32_t index = 0; index < quil_GetSettingCount(); ++index) {
        const std::string key = SettingKey(index);
        SCOPED_TRACE(key);
        // insert().second is false when the same upper-case form was already seen, so no two keys
        // may differ only in case.
        EXPECT_TRUE(seen.insert(Upper(key)).second) << "two keys differ only in case";
        // A null buffer of length zero asks only for the length, counted without the terminator:
        // 19 for "Identification:Name".
        EXPECT_EQ(quil_GetSettingKey(index, nullptr, 0, nullptr), static_cast<int32_t>(key.size()));
        // Known to the table (0), where an unknown key gives -7.
        EXPECT_EQ(quil_IsSettingUnsent(key.c_str()), 0);
        // The lookup ignores case: the upper-case form of a key is also known.
        EXPECT_EQ(quil_IsSettingUnsent(Upper(key).c_str()), 0);
        // One extra character makes the key unknown, so the lookup matches whole keys and not
        // prefixes.
        EXPECT_EQ(quil_IsSettingUnsent((key + "x").c_str()), MORVANE_ERR_NOT_SUPPORTED);
    }
}

TEST_F(VocabularyExports, LiveSettingsAndOnlyThemAreReadAgainOnEveryGet) {
    vp::VirtualPrinter& printer = StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), 0);
    char value[256];
    ASSERT_EQ(quil_GetPrinterSetting("Identification:Name", value, sizeof value), 0);  // loads the table
    int live = 0;
    for (int32_t index = 0; index < quil_GetSettingCount(); ++index) {
        int32_t flags = 0;
        const std::string key = SettingKey(index, &flags);
        SCOPED_TRACE(key);
        // Bytes the printer received on framed channel 1 before the get; a larger count afterwards
        // means the get asked the printer again.
        const std::size_t before = printer.Inspect(&vp::PrinterView::Received, 1).size();
        const int32_t result = quil_GetPrinterSetting(key.c_str(), value, sizeof value);
        if (result == MORVANE_ERR_NOT_SUPPORTED) continue;  // not on this model
        ASSERT_EQ(result, 0);
        const bool asked = printer.Inspect(&vp::PrinterView::Received, 1).size() > before;
        // A setting is read again exactly when its flags carry MORVANE_SETTING_LIVE; every other
        // get is answered from the loaded table.
        EXPECT_EQ(asked, (flags & MORVANE_SETTING_LIVE) != 0);
        live += asked ? 1 : 0;
    }
    EXPECT_EQ(live, 3);  // the clock, the battery voltage, the head temperature
}

TEST(VocabularyExportsModels, NamesAreTheVirtualPrintersOwn) {
    // The library's model list and the virtual printer's list match in length and in order, index
    // for index.
    ASSERT_EQ(quil_GetModelCount(), static_cast<int32_t>(vp::Models().size()));
    for (int32_t model = 0; model < quil_GetModelCount(); ++model) {
        char name[16] = {};
        // The return value is the name's length without the terminator, and a null buffer of
        // length zero gives the same count.
        const int32_t length = quil_GetModelName(model, name, sizeof name);
        EXPECT_EQ(std::string(name), vp::Models()[static_cast<std::size_t>(model)].modelName) << model;
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(name)));
        EXPECT_EQ(quil_GetModelName(model, nullptr, 0), length);
    }
}

TEST_F(VocabularyExports, PortDeviceIsTheDeviceAnOpenReaches) {
    [[maybe_unused]] vp::VirtualPrinter& printer = StartPrinter("ZL-72", true);  // its path only on Linux
    char device[512] = {};
    // StartPrinter mapped kPort to the virtual printer, so this is the pseudo-terminal's path, or
    // COM7 under Windows.
    const int32_t length = quil_GetPortDevice(kPort, device, sizeof device);
#ifdef _WIN32
    EXPECT_STREQ(device, "COM7");
#else
    EXPECT_EQ(std::string(device), printer.DevicePath());
#endif
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(device)));
    EXPECT_EQ(quil_GetPortDevice(kPort, nullptr, 0), length);
    // Opening the same port reaches the printer just started, which reports itself as the ZL-72.
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), 0);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_ZL72);
}

TEST(VocabularyExportsPorts, UnmappedPortsFollowThePlatformsRule) {
#ifndef _WIN32
    // Clears any mapping the environment might hold, so the platform's defaults apply.
    for (const char* variable : {"MORVANE_COM0", "MORVANE_COM1", "MORVANE_COM9", "MORVANE_COM10"}) unsetenv(variable);
#endif
    struct Case {
        int32_t port;
        const char* device;  // nullptr: no device (-7)
    };
#ifdef _WIN32
    const Case cases[] = {{1, "COM1"}, {9, "COM9"}, {10, "\\\\.\\COM10"}, {-1, nullptr}};
#else
    // Port n defaults to /dev/ttyS(n-1): 1 gives ttyS0 and 10 gives ttyS9; port 0 and negative
    // ports have no default device.
    const Case cases[] = {{1, "/dev/ttyS0"}, {9, "/dev/ttyS8"}, {10, "/dev/ttyS9"}, {0, nullptr}, {-1, nullptr}};
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        // Filled beforehand so that a refused call can be seen to leave the buffer as it was.
        char device[64] = "unchanged";
        const int32_t result = quil_GetPortDevice(c.port, device, sizeof device);
        if (c.device == nullptr) {
            EXPECT_EQ(result, MORVANE_ERR_NOT_SUPPORTED);
            EXPECT_STREQ(device, "unchanged");
        } else {
            EXPECT_EQ(result, static_cast<int32_t>(std::strlen(c.device)));
            EXPECT_STREQ(device, c.device);
        }
    }
#ifndef _WIN32
    // A MORVANE_COMn variable gives port n its device, even port 0, which has none by default; 11
    // is the length of "/dev/pts/99".
    setenv("MORVANE_COM0", "/dev/pts/99", 1);
    char device[64] = {};
    EXPECT_EQ(quil_GetPortDevice(0, device, sizeof device), 11);
    EXPECT_STREQ(device, "/dev/pts/99");
    // Removed again so that later tests see port 0 without a device.
    unsetenv("MORVANE_COM0");
#endif
}

TEST(VocabularyExportsForms, SettingsTellTheValuesTheirCommandsCarry) {
    struct Case {
        const char* key;
        int32_t form;
        int32_t minimum;
        int32_t maximum;
        int32_t flags;
    };
    // Forms without a range report zero for both its minimum and its maximum.
    const Case cases[] = {
        {"Identification:Name", MORVANE_SETTING_FORM_TEXT, 0, 0, MORVANE_SETTING_READ_ONLY},
        {"Identification:BatteryLevel", MORVANE_SETTING_FORM_TEXT, 0, 0,
         MORVANE_SETTING_READ_ONLY | MORVANE_SETTING_LIVE},
        {"Sound:Bell", MORVANE_SETTING_FORM_ON_OFF, 0, 0, 0},
        {"Print:Font", MORVANE_SETTING_FORM_CHARACTER, 0, 0, 0},
        {"Print:LineSpace", MORVANE_SETTING_FORM_NUMBER, 0, 255, 0},
        {"General:RTC", MORVANE_SETTING_FORM_CLOCK, 0, 0, MORVANE_SETTING_LIVE},
        {"Bluetooth:PairingKey", MORVANE_SETTING_FORM_TEXT, 0, 0, MORVANE_SETTING_SECRET},
        {"WiFi:IPAddress", MORVANE_SETTING_FORM_ADDRESS, 0, 0, 0},
        {"WiFi:LocalPort", MORVANE_SETTING_FORM_NUMBER, 0, 65535, 0},
        {"WiFi:IBSSChannel", MORVANE_SETTING_FORM_NUMBER, 0, 15, 0},
        {"WiFi:Password", MORVANE_SETTING_FORM_TEXT, 0, 0, MORVANE_SETTING_SECRET},
        {"LAN:EnableDHCP", MORVANE_SETTING_FORM_TEXT, 0, 0, MORVANE_SETTING_READ_ONLY},
        {"LAN:MACAddress", MORVANE_SETTING_FORM_TEXT, 0, 0, MORVANE_SETTING_DEVICE_SPECIFIC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        int32_t index = 0;
        while (index < quil_GetSettingCount() && SettingKey(index) != c.key) ++index;
        ASSERT_LT(index, quil_GetSettingCount());
        // Seeded with values no case expects, so a call that left them untouched fails the
        // comparisons.
        int32_t flags = -1;
        SettingKey(index, &flags);
        EXPECT_EQ(flags, c.flags);
        int32_t minimum = -1;
        int32_t maximum = -1;
        EXPECT_EQ(quil_GetSettingForm(index, &minimum, &maximum), c.form);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
        // Null range pointers are accepted and change nothing in the form returned.
        EXPECT_EQ(quil_GetSettingForm(index, nullptr, nullptr), c.form);
    }
}

struct BadCall {
    const char* name;
    std::function<int32_t(char*)> call;  // given a 64-byte buffer that holds "unchanged"
    int32_t result;
    const char* left;  // what the buffer holds afterwards
};

// As the cases show: -7 for an index out of range (75 is the setting count the first test
// asserts), -9 for a null buffer or a negative length, with the buffer left alone, and -8 for a
// buffer too small, which empties it; a length of zero with a real buffer only returns the length.
const BadCall kBadCalls[] = {
    {"KeyIndexBelowZero", [](char* b) { return quil_GetSettingKey(-1, b, 64, nullptr); }, -7, "unchanged"},
    {"KeyIndexPastTheEnd", [](char* b) { return quil_GetSettingKey(75, b, 64, nullptr); }, -7, "unchanged"},
    {"KeyNullBuffer", [](char*) { return quil_GetSettingKey(0, nullptr, 64, nullptr); }, -9, "unchanged"},
    {"KeyNegativeLength", [](char* b) { return quil_GetSettingKey(0, b, -1, nullptr); }, -9, "unchanged"},
    {"KeyBufferTooSmall", [](char* b) { return quil_GetSettingKey(0, b, 19, nullptr); }, -8, ""},
    {"KeyBufferExactlyFits", [](char* b) { return quil_GetSettingKey(0, b, 20, nullptr); }, 19, "Identification:Name"},
    {"KeyZeroLengthBuffer", [](char* b) { return quil_GetSettingKey(0, b, 0, nullptr); }, 19, "unchanged"},
    {"KeyFlagsLeftOnFailure",
     [](char* b) {
         // Seeded so the test can tell whether a failed call wrote the flags; if it did, the
         // lambda returns 1, which fails the case.
         int32_t flags = 1234;
         const int32_t result = quil_GetSettingKey(0, b, 4, &flags);
         return flags == 1234 ? result : 1;
     },
     -8, ""},
    {"FormIndexBelowZero", [](char*) { return quil_GetSettingForm(-1, nullptr, nullptr); }, -7, "unchanged"},
    {"FormIndexPastTheEnd", [](char*) { return quil_GetSettingForm(75, nullptr, nullptr); }, -7, "unchanged"},
    {"ModelBelowZero", [](char* b) { return quil_GetModelName(-1, b, 64); }, -7, "unchanged"},
    {"ModelPastTheEnd", [](char* b) { return quil_GetModelName(13, b, 64); }, -7, "unchanged"},
    {"ModelNullBuffer", [](char*) { return quil_GetModelName(0, nullptr, 16); }, -9, "unchanged"},
    {"ModelNegativeLength", [](char* b) { return quil_GetModelName(0, b, -5); }, -9, "unchanged"},
    {"ModelBufferTooSmall", [](char* b) { return quil_GetModelName(MORVANE_MODEL_ZL72, b, 5); }, -8, ""},
    {"ModelBufferExactlyFits", [](char* b) { return quil_GetModelName(MORVANE_MODEL_ZL72, b, 6); }, 5, "ZL-72"},
    {"PortNullBuffer", [](char*) { return quil_GetPortDevice(1, nullptr, 64); }, -9, "unchanged"},
    {"PortNegativeLength", [](char* b) { return quil_GetPortDevice(1, b, -1); }, -9, "unchanged"},
    {"PortBufferTooSmall", [](char* b) { return quil_GetPortDevice(1, b, 2); }, -8, ""},
};

class VocabularyExportsBadCalls : public ::testing::TestWithParam<BadCall> {};

TEST_P(VocabularyExportsBadCalls, RefusedWithTheirCode) {
#ifndef _WIN32
    // Port 1 takes its default device, /dev/ttyS0 here and COM1 on Windows, which is longer than
    // the 2-byte buffer of PortBufferTooSmall.
    unsetenv("MORVANE_COM1");
#endif
    // Each call gets the same 64-byte buffer holding "unchanged", so the field left can state what
    // a refused call leaves behind.
    char buffer[64] = "unchanged";
    EXPECT_EQ(GetParam().call(buffer), GetParam().result);
    EXPECT_STREQ(buffer, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Cases, VocabularyExportsBadCalls, ::testing::ValuesIn(kBadCalls), CaseName());

}  // namespace
}  // namespace morvane::test
