// The printer's own configuration: what the configuration queries answer,
// how the writes change it, and its file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "configuration_file.h"
#include "host_line.h"
#include "morvane/virtual_printer.h"
#include "printer_device.h"
#include "transport.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::HostLine;
using testing::Text;

// Channel index under which Inspect and WaitForReceived report the bytes of an unframed printer,
// the mode Start uses.
constexpr int kRawChannel = 0;

// String replies of the printer end with a zero byte; Z builds that form.
Bytes Z(const std::string& text) { return Concat({Text(text.c_str()), {0}}); }

class ConfigurationTest : public ::testing::Test {
protected:
    // Starts an unframed printer of the named model with firmware 170, the given settings and an
    // optional configuration file, then opens a host line on its device. The old host line is
    // closed before the printer it belongs to is replaced, so a second call in one test restarts
    // the printer.
    void Start(const char* model, std::map<std::string, std::string> settings = {}, std::string file = {}) {
        Options options;
        options.framed = false;
        options.model = ModelIndexByName(model);
        options.firmware = "170";
        options.settings = std::move(settings);
        options.configFile = std::move(file);
        host_.reset();
        printer_ = std::make_unique<VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start());
        host_ = std::make_unique<HostLine>(printer_->DevicePath());
        ASSERT_TRUE(host_->IsOpen());
    }
    void Send(const Bytes& bytes) {
        // Waits until the printer has taken in every byte written here, counted from what it had
        // received before, so a following Value or Inspect does not run ahead of the command.
        const std::size_t before = printer_->Inspect(&PrinterView::Received, kRawChannel).size();
        ASSERT_TRUE(host_->Write(bytes));
        ASSERT_TRUE(printer_->WaitForReceived(kRawChannel, before + bytes.size(), testing::kPatience));
    }
    std::string Value(const std::string& key) { return printer_->Inspect(&PrinterView::Configuration)[key]; }

    std::unique_ptr<VirtualPrinter> printer_;
    std::unique_ptr<HostLine> host_;
};

struct QueryCase {
    const char* name;
    const char* model;
    std::map<std::string, std::string> settings;
    Bytes query;
    Bytes reply;
};

class Queries : public ConfigurationTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(Queries, AnswerInTheModelsFormat) {
    const auto& c = GetParam();
    Start(c.model, c.settings);
    ASSERT_TRUE(host_->Write(c.query));
    // Reads exactly the reply's length, then checks that nothing more is waiting, so an over-long
    // answer fails too.
    EXPECT_EQ(host_->Read(c.reply.size()), c.reply);
    EXPECT_TRUE(host_->ReadAvailable().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Models, Queries,
    ::testing::Values(
        QueryCase{
            "Serial", "HX-41", {{"Identification:SerialNumber", "ABC-DEFGHI-JK-LM"}}, {0x1B, 'N'}, Z("ABCDEFGHIJKLM")},
        QueryCase{"Clock", "ZL-31", {{"General:RTC", "2024/03/15 13:45:30"}}, {0x1D, 'C'}, Z("24/03/15 01 13:45:30")},
        QueryCase{"Battery",
                  "HX-41",
                  {{"Identification:BatteryLevel", "7.4"}, {"Identification:HeadTemperature", "30"}},
                  {0x1B, '`'},
                  {74 + 32, 62}},
        QueryCase{"FlagsPlain",
                  "HX-41",
                  {{"Print:Country", "7"}, {"Print:Density", "120"}, {"Print:Speed", "37"}},
                  {0x1B, 's', '0'},
                  Z("1,0,0,7,0,4,2,10,128")},
        QueryCase{"FlagsOptions",
                  "ZL-72",
                  {{"Sound:PowerOn", "1"}, {"General:DefaultDisplay", "2"}},
                  {0x1B, 's', '0'},
                  Z("1000000000002,0,0,0,3,1,10,128")},
        QueryCase{"FlagsByte13",
                  "HX-44",
                  {{"Bluetooth:Discoverable", "0"}},
                  {0x1B, 's', '0'},
                  Z("HX44CFG,000001,0,0,3,1,10,128")},
        QueryCase{"Wifi",
                  "HX-43",
                  {{"WiFi:IPAddress", "10.0.0.5"}, {"WiFi:IBSSChannel", "11"}, {"WiFi:EnableDHCP", "1"}},
                  {0x1B, 's', '6'},
                  Concat({{1}, Text("0A000005"), {2},  Text("FFFFFF00"), {3},  Text("C0A80101"), {4}, Text("D"),
                          {5}, Text("238C"),     {6},  Text("0"),        {7},  Text("B"),        {8}, Text("1"),
                          {9}, Text("Morvane"),  {10}, Text("0"),        {13}, Text("secret"),   {0}})},
        QueryCase{"Bluetooth",
                  "HX-41",
                  {{"Bluetooth:DeviceName", "Desk"}},
                  {0x1B, 's', '5'},
                  Concat({Text("BT"), {1}, Text("1"), {1}, Text("0000"), {1}, Text("Desk"), {0}})},
        QueryCase{
            "SoundParameter", "MQ-22", {{"Sound:Bell", "1"}, {"Sound:MSR", "0"}}, {0x1D, ')', '0', 0}, Z("0 27")}),
    [](const ::testing::TestParamInfo<QueryCase>& param) { return std::string(param.param.name); });

TEST_F(ConfigurationTest, WritesChangeTheConfigurationAndTheIdentity) {
    Start("HX-41");
    Send(Concat({{0x1D, ')'}, Text("1......0..")}));  // power-on sound on, discoverable
    Send(Concat({{0x1B, 'y'}, Text("WIFI:"), {1}, Text("0A000005"), {7}, Text("12"), {0}}));
    // The date write's numbers fill year, month, day, hour and minute in that order, with seconds
    // set to zero; its fourth number does not show in General:RTC.
    Send(Concat({{0x1D, 'c'}, Text("27 01 02 05 03 04"), {0}}));
    // Single-byte settings: ESC R 9 sets the country to 9, ESC x 0 sets the timeout to 0, and ESC
    // S 7 selects the port speed read back as 38400.
    Send({0x1B, 'R', 9, 0x1B, 'x', 0, 0x1B, 'S', 7, 0x1B, 'X', 2, 0x1B, 'Y', 4});
    EXPECT_EQ(Value("Sound:PowerOn"), "1");
    EXPECT_EQ(Value("Bluetooth:Discoverable"), "1");
    EXPECT_EQ(Value("WiFi:IPAddress"), "10.0.0.5");
    EXPECT_EQ(Value("WiFi:IBSSChannel"), "12");
    EXPECT_EQ(Value("General:RTC"), "2027/01/02 03:04:00");
    EXPECT_EQ(Value("Print:Country"), "9");
    EXPECT_EQ(Value("General:Timeout"), "0");
    EXPECT_EQ(Value("General:PortSpeed"), "38400");
    EXPECT_EQ(Value("Print:Speed"), "37");
    EXPECT_EQ(Value("Print:Density"), "120");
    ASSERT_TRUE(host_->Write({0x1B, 'Z'}));
    const Bytes identity = host_->Read(32);
    ASSERT_EQ(identity.size(), 32u);
    EXPECT_EQ(identity[30], 0x04);  // power-on sound: byte 30 bit 2
    EXPECT_EQ(identity[31], 0x00);  // discoverable: bit 2 clear
    // Every write above was accepted and understood.
    EXPECT_TRUE(printer_->Inspect(&PrinterView::RejectedWrites).empty());
    EXPECT_TRUE(printer_->Inspect(&PrinterView::UnknownCommands).empty());
}

TEST_F(ConfigurationTest, WritesItCannotReadAreRejectedWithoutChangingAnything) {
    Start("ZL-72");
    // A field that cannot be read spoils the whole command: field 1 holds no valid address, so the
    // SSID in field 9 of the same command also stays at Morvane.
    Send(Concat({{0x1B, 'y'}, Text("WIFI:"), {1}, Text("12"), {9}, Text("new"), {0}}));
    // LAN port text that is not hex leaves LocalPort at 9100.
    Send(Concat({{0x1B, 'y'}, Text("LAN:"), {4}, Text("ZZZZ"), {0}}));
    Send(Concat({{0x1D, 'c'}, Text("tomorrow"), {0}}));
    // The empty field 11 after the password is enough to reject the command, so the password stays
    // as it was.
    Send(Concat({{0x1B, 'y'}, Text("WIFI:"), {13}, Text("s3cret"), {11}, {0}}));
    EXPECT_EQ(Value("WiFi:NetworkSSID"), "Morvane");
    EXPECT_EQ(Value("LAN:LocalPort"), "9100");
    EXPECT_EQ(Value("WiFi:Password"), "secret");
    // One entry per rejected command, named by the command, in the order sent.
    const std::vector<std::string> rejected{"ESC y", "ESC y", "GS c", "ESC y"};
    EXPECT_EQ(printer_->Inspect(&PrinterView::RejectedWrites), rejected);
}

TEST_F(ConfigurationTest, StoreWritesTheFileAndARestartReadsIt) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("morvane-config-" + std::to_string(::getpid()) + ".json")).string();
    std::filesystem::remove(file);
    Start("HX-43", {}, file);
    Send(Concat({{0x1B, 'y'}, Text("BTH:"), {3}, Text("Counter"), {0}}));
    // A configuration write alone leaves the file absent; only ESC ^ writes it.
    EXPECT_FALSE(std::filesystem::exists(file)) << "written before the store";
    Send({0x1B, '^'});
    EXPECT_EQ(printer_->Inspect(&PrinterView::Stores), 1);
    std::map<std::string, std::string> stored;
    std::string error;
    ASSERT_TRUE(ReadConfigurationFile(file, stored, error)) << error;
    EXPECT_EQ(stored["Bluetooth:DeviceName"], "Counter");

    // No settings are passed this time, so the device name can only come from the file.
    Start("HX-43", {}, file);
    EXPECT_EQ(Value("Bluetooth:DeviceName"), "Counter");
    std::filesystem::remove(file);

    // A JSON array, an object whose value is a number, and a missing file are each refused by
    // ReadConfigurationFile.
    std::ofstream(file) << "[1, 2]";
    EXPECT_FALSE(ReadConfigurationFile(file, stored, error));
    EXPECT_NE(error.find("not a JSON object"), std::string::npos);
    std::ofstream(file) << R"({"Print:Density": 100})";
    EXPECT_FALSE(ReadConfigurationFile(file, stored, error));
    std::filesystem::remove(file);
    EXPECT_FALSE(ReadConfigurationFile(file, stored, error));
}

// A store that cannot be written (here: the file size limit stands in for a
// full disk) keeps the old file whole, leaves nothing beside it and is
// answered as failed; a store that can replaces the file with one for its
// owner's eyes only.
TEST(ConfigurationFileTest, StoreReplacesTheFileWholeOrNotAtAll) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("morvane-store-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "printer.json").string();
    Options options;
    options.model = 4;  // HX-41: stores with ESC ^
    options.configFile = file;
    const Bytes store = Frame(1, 2, {0x1B, '^'});
    {
        // The first store runs in its own scope, so its device and transport are gone before the
        // file is examined.
        PrinterDevice device(options, 1);
        FramedTransport transport(device);
        const auto replies = transport.Consume(store);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], (Bytes{0x81, 0x00, 0x00, 0x00}));
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The stored file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream in(file);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // More than 200 bytes, well past the 100-byte limit set in the child, so no rewrite of it can
    // succeed there.
    ASSERT_GT(before.size(), 200u);

    // The size limit is set in a child process so it never restricts the test runner itself.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // No file of this process may grow past 100 bytes from here on.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
        // The changed device name makes the content to store differ from the file, so an unchanged
        // file shows that nothing of it was written.
        options.settings["Bluetooth:DeviceName"] = "Counter";
        PrinterDevice device(options, 1);
        FramedTransport transport(device);
        const auto replies = transport.Consume(store);
        // Codes 100 to 102 mark which step of the child's setup went wrong. _exit skips the exit
        // handlers and stdio flushing the child inherited from the test runner.
        if (replies.size() != 1 || replies[0].size() != 4) ::_exit(101);
        // The failed store is also listed as one rejected write.
        if (device.Configuration().Rejected().size() != 1) ::_exit(102);
        ::_exit(replies[0][1]);  // the reply's flags
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit code carries the flags byte of the store's reply.
    EXPECT_EQ(WEXITSTATUS(status), FramedTransport::kFlagFailed);
    std::ifstream again(file);
    const std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, before);
    // Only printer.json remains, so the failed store left no other file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "the temporary file was left behind";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace morvane::virtualprinter
