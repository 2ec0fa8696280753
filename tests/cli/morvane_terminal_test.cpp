// What the tool shows and writes where others could see it: printer texts on
// the terminal, backups on disk, and the line and density it asks for.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

// A name that would retitle the window, and scanned data that would clear
// the screen, with 7-bit and 8-bit controls (raw and UTF-8 encoded) between
// printable UTF-8 text.
const std::string kHostileName = "Till\x1b]0;owned\x1b\\ 4\x7f";
const std::string kHostileNameShown = "Till\\x1b]0;owned\\x1b\\ 4\\x7f";

TEST_F(MorvaneCli, PrinterTextsReachTheTerminalWithTheirControlsEscaped) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.firmware = "167";
    options.settings["Bluetooth:DeviceName"] = kHostileName;
    vp::VirtualPrinter& printer = Start(options);

    CliResult result = Run({"settings", "get", "Bluetooth:DeviceName"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, kHostileNameShown + "\n");
    result = Run({"settings", "get", "Bluetooth:DeviceName", "Print:Density"});
    EXPECT_EQ(result.out, "Bluetooth:DeviceName  " + kHostileNameShown + "\nPrint:Density         100\n");
    result = Run({"settings", "get", "Bluetooth:DeviceName", "--json"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["Bluetooth:DeviceName"], kHostileName);

    printer.QueueScan({8,
                       "12\x1b[2J\xc2\x9b"
                       "34\t5 caf\xc3\xa9 \xf0\x9f\x98\x80 \x9b\x0a"});
    result = Run({"scan"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Data: 12\\x1b[2J\\xc2\\x9b34\t5 caf\xc3\xa9 \xf0\x9f\x98\x80 \\x9b\\x0a\nType: UPCA (8)\n");
}

// A backup with the secrets in it replaces the old file through a new one
// that only its owner can read from the start: a reader that opened the old
// backup earlier reads the old backup, never the passwords.
TEST_F(MorvaneCli, BackupsReplaceTheFileAndSecretsAreNeverReadableByOthers) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.firmware = "167";
    Start(options);
    const std::filesystem::path backup = File("till.json", "an older backup\n");
    ::chmod(backup.c_str(), 0644);
    struct stat before {};
    ASSERT_EQ(::stat(backup.c_str(), &before), 0);
    std::ifstream earlier(backup, std::ios::binary);
    ASSERT_TRUE(earlier.is_open());

    ASSERT_EQ(Run({"settings", "backup", backup.string(), "--show-secrets"}).status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(backup.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0600u);
    EXPECT_NE(after.st_ino, before.st_ino) << "written into the old file";
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "an older backup\n");
    EXPECT_EQ(nlohmann::json::parse(ReadAll(backup))["settings"]["WiFi:Password"], "secret");

    // Without secrets the file gets the mode of any new file.
    ASSERT_EQ(Run({"settings", "backup", backup.string()}).status, 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat(backup.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(backup))["settings"]["WiFi:Password"], "***");

    // Nothing is left beside it, and a folder that cannot be written is
    // reported without touching anything.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"till.json"});
    const CliResult result = Run({"settings", "backup", (folder_ / "missing" / "till.json").string()});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err, "morvane: " + (folder_ / "missing" / "till.json").string() +
                              ": cannot be written (No such file or directory)\n");
}

// What the library marks read-only the tool neither sets nor restores.
TEST_F(MorvaneCli, SettingsTheLibraryNeverSendsAreReadOnly) {
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.firmware = "167";
    vp::VirtualPrinter& printer = Start(options);
    for (const char* key : {"LAN:EnableDHCP", "USBA:RawMode", "USBB:Enabled", "General:USBTimeout"}) {
        const CliResult result = Run({"settings", "set", std::string(key) + "=1", "--commit"});
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "morvane: setting '" + std::string(key) + "' is read-only\n");
    }
    const std::filesystem::path backup =
        File("old.json", R"({"model": "ZL-72", "settings": {"LAN:EnableDHCP": "1", "USBB:RawMode": "1",
                              "Print:Density": "100"}})");
    const CliResult result = Run({"settings", "restore", backup.string(), "--commit"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Nothing to change.\n");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Stores), 0);
}

struct DensityCase {
    const char* name;
    const char* percent;
    int status;
    const char* err;
    int step;  // what the printer received; -1 nothing
};

const DensityCase kDensityCases[] = {
    {"Lightest", "70", 0, "", 0},
    {"Darkest", "150", 0, "", 5},
    {"BetweenSteps", "95", 3, "morvane: density 95 % is not one of the printer's steps: 70, 80, 90, 100, 120, 150\n",
     -1},
    {"BeyondTheDarkest", "1000", 3,
     "morvane: density 1000 % is not one of the printer's steps: 70, 80, 90, 100, 120, 150\n", -1},
};

class DensitySteps : public MorvaneCli, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(DensitySteps, OnlyThePrintersStepsAreTaken) {
    const DensityCase& c = GetParam();
    vp::VirtualPrinter& printer = Start();
    const CliResult result = Run({"density", c.percent});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, c.status == 0 ? "Density set to " + std::string(c.percent) + " %.\n" : "");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Density), c.step);
}

INSTANTIATE_TEST_SUITE_P(Cases, DensitySteps, ::testing::ValuesIn(kDensityCases), CaseName());

// The flag reaches the line: the pty keeps the line settings the tool's
// open made, and both ends of it see them.
TEST_F(MorvaneCli, HardwareFlowReachesTheLine) {
    vp::VirtualPrinter& printer = Start();
    for (const bool flow : {true, false}) {
        std::vector<std::string> args{"info"};
        if (flow) args.insert(args.begin(), "--hardware-flow");
        const CliResult result = Run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        const int fd = ::open(printer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        termios line{};
        ASSERT_EQ(::tcgetattr(fd, &line), 0);
        ::close(fd);
        EXPECT_EQ((line.c_cflag & CRTSCTS) != 0, flow) << (flow ? "with" : "without") << " --hardware-flow";
    }
}

}  // namespace
}  // namespace morvane::test
