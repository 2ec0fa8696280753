// The morvane-virtual-printer program: start-up lines, serving, clean exit.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host_line.h"

// Declared for posix_spawn below, which passes the test's own environment to each started program.
extern char** environ;

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::HostLine;
using testing::Text;

// A started program with its standard output on a pipe.
struct Program {
    // Stays -1 when the pipe or the spawn fails; every test asserts pid > 0 before going on.
    pid_t pid = -1;
    // Read end of the pipe carrying the program's standard output; WaitForExit closes it.
    int out = -1;
};

// Runs the built program with args after its path. argv points into the strings of all, which live
// until the spawn returns, and ends with the null entry posix_spawn needs.
Program Spawn(const std::vector<std::string>& args) {
    std::vector<std::string> all{MORVANE_VIRTUAL_PRINTER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);

    std::array<int, 2> pipeFds{};
    // O_CLOEXEC keeps both pipe ends out of the program after exec. The copy that dup2 makes on
    // its standard output does not carry the flag, so only that one stays open there.
    if (::pipe2(pipeFds.data(), O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Standard error goes to /dev/null so the pipe carries only the lines the tests compare.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Program program;
    // posix_spawn does no PATH search, so argv[0] must be a path to the executable.
    if (posix_spawn(&program.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) program.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // The parent's write end was closed just before. Once the program exits, a read on this end
    // returns end of file, and ReadLines stops at once instead of waiting out kPatience.
    program.out = pipeFds[0];
    return program;
}

// Exit code, or -1 when the program did not exit normally.
int WaitForExit(Program& program) {
    int status = 0;
    // Blocks until the program ends. A program stopped by a signal it does not handle counts as
    // -1, so the 0 the tests expect after kill shows the program catches SIGTERM and SIGINT and
    // exits by itself.
    if (::waitpid(program.pid, &status, 0) != program.pid) return -1;
    ::close(program.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard output up to the given number of lines (or its end).
std::vector<std::string> ReadLines(int fd, std::size_t count) {
    // Starts with one open line; each newline opens the next, and the loop ends once count lines
    // are complete and a new one is open. With count 2 and "a\nb\n" the vector goes [""],
    // ["a",""], ["a","b",""], and pop_back leaves ["a","b"]. At end of file, or after kPatience
    // without a byte, the unfinished last line is dropped the same way.
    std::vector<std::string> lines(1);
    while (lines.size() <= count) {
        pollfd poller{fd, POLLIN, 0};
        char c = 0;
        // One byte per read, so nothing past the count-th newline is taken from the pipe and a
        // later call starts at the next line. poll returning 0 on timeout, or read returning 0 at
        // end of file, ends the loop.
        if (::poll(&poller, 1, static_cast<int>(testing::kPatience.count())) <= 0 || ::read(fd, &c, 1) != 1) break;
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    lines.pop_back();
    return lines;
}

TEST(CommandLineTest, ServesUntilTerminatedAndCleansUp) {
    // The link name carries the process id so separate runs of the suite don't share it. The
    // program makes the link and, as the end of the test checks, removes it on exit.
    const std::string link =
        (std::filesystem::temp_directory_path() / ("morvane-vp-test-" + std::to_string(::getpid()))).string();
    Program program = Spawn({"--raw", "--model", "zl-13", "--firmware", "205", "--name", "ZL13 TEST", "--sensor",
                             "0x81", "--port", "3", "--link", link});
    ASSERT_GT(program.pid, 0);
    // The first line is the device path; the second is the MORVANE_COM line, whose number follows
    // --port.
    const auto lines = ReadLines(program.out, 2);
    ASSERT_EQ(lines.size(), 2u);
    const std::string& path = lines[0];
    EXPECT_EQ(lines[1], "MORVANE_COM3=" + path);
    EXPECT_EQ(std::filesystem::read_symlink(link), path);

    {
        // The host line closes at the end of this block, before the program is told to stop.
        HostLine host(link);
        ASSERT_TRUE(host.IsOpen());
        // Raw mode: ESC Z asks for the identity and ESC v for the sensor byte, answered in that
        // order. The reply is the name and firmware from the options, seven zero bytes, then the
        // 0x81 given by --sensor.
        ASSERT_TRUE(host.Write({0x00, 0x00, 0x00, 0x00, 0x1B, 0x5A, 0x1B, 0x76}));
        EXPECT_EQ(host.Read(33), Concat({Text("ZL13 TEST             205"), {0, 0, 0, 0, 0, 0, 0}, {0x81}}));
    }

    ::kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST(CommandLineTest, DefaultsToFramedHX41OnCom1) {
    Program program = Spawn({});
    ASSERT_GT(program.pid, 0);
    const auto lines = ReadLines(program.out, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "MORVANE_COM1=" + lines[0]);
    {
        HostLine host(lines[0]);
        ASSERT_TRUE(host.IsOpen());
        // Framed mode: a data frame of type 0x02 carrying ESC Z, with length 2 in bytes 2 and 3,
        // then an empty frame of type 0x03.
        ASSERT_TRUE(host.Write({0x01, 0x02, 0x00, 0x02, 0x1B, 0x5A, 0x01, 0x03, 0x00, 0x00}));
        // The reply is the acknowledgement header 81 00 00 00, then a header whose length 0x20
        // announces the 32 identity bytes that follow. No sensor byte comes, since no ESC v was
        // sent.
        EXPECT_EQ(
            host.Read(40),
            Concat({{0x81, 0, 0, 0, 0x81, 0, 0, 0x20}, Text("HX-41                 100"), {0, 0, 0, 0, 0, 0, 0}}));
    }
    ::kill(program.pid, SIGINT);
    EXPECT_EQ(WaitForExit(program), 0);
}

TEST(CommandLineTest, ListensOnTcpAloneAndSaysWhere) {
    // --no-pty leaves TCP as the only way in, so just one line comes out. Port 0 lets the system
    // pick a free port, which that line reports.
    Program program = Spawn({"--raw", "--sensor", "0x42", "--no-pty", "--listen", "tcp:127.0.0.1:0"});
    ASSERT_GT(program.pid, 0);
    const auto lines = ReadLines(program.out, 1);
    ASSERT_EQ(lines.size(), 1u);
    const std::string prefix = "tcp://127.0.0.1:";
    ASSERT_TRUE(lines[0].starts_with(prefix)) << lines[0];
    const int port = std::stoi(lines[0].substr(prefix.size()));
    ASSERT_GT(port, 0);
    {
        HostLine host("127.0.0.1", static_cast<uint16_t>(port));
        ASSERT_TRUE(host.IsOpen());
        ASSERT_TRUE(host.Write({0x1B, 0x76}));
        EXPECT_EQ(host.Read(1), Bytes{0x42});
    }
    ::kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);
}

TEST(CommandLineTest, OutWritesEachReceiptAndSaysSo) {
    const auto base = std::filesystem::temp_directory_path() / ("morvane-vp-out-" + std::to_string(::getpid()));
    // Cleared first so receipts from an earlier run with the same process id cannot change the
    // numbering checked below; the program makes the missing folders itself.
    std::filesystem::remove_all(base);
    const std::string dir = (base / "receipts").string();  // made by the program
    Program program = Spawn({"--raw", "--model", "ZL-12", "--out", dir});
    ASSERT_GT(program.pid, 0);
    const auto lines = ReadLines(program.out, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "MORVANE_COM1=" + lines[0]);
    {
        HostLine host(lines[0]);
        ASSERT_TRUE(host.IsOpen());
        // ESC i cuts, which ends the receipt and writes it as the first PNG.
        ASSERT_TRUE(host.Write(Concat({Text("Cut here\n"), {0x1B, 0x69}})));
        EXPECT_EQ(ReadLines(program.out, 1),
                  std::vector<std::string>{"Receipt 1 written: " + dir + "/receipt-0001.png (576 x 30 dots)"});
        // SIGUSR1 writes the receipt in progress; the sensor answer shows the
        // text has arrived before the signal is sent.
        ASSERT_TRUE(host.Write(Concat({Text("Pending\n"), {0x1B, 0x76}})));
        // Only the arrival of a byte matters here, not its value.
        ASSERT_EQ(host.Read(1).size(), 1u);
        ::kill(program.pid, SIGUSR1);
        EXPECT_EQ(ReadLines(program.out, 1),
                  std::vector<std::string>{"Receipt 2 written: " + dir + "/receipt-0002.png (576 x 30 dots)"});
    }
    ::kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/receipt-0002.png"));
    std::filesystem::remove_all(base);
}

// A restart on the same folder numbers on after the receipts already there,
// and stopping writes the receipt in progress.
class StopSignals : public ::testing::TestWithParam<int> {};

TEST_P(StopSignals, RestartNumbersOnAndStoppingWritesTheReceiptInProgress) {
    // The folder name also carries the signal so the two instances never share files.
    const auto base = std::filesystem::temp_directory_path() /
                      ("morvane-vp-again-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const std::string dir = base.string();
    // Of these, only receipt-0007 and receipt-0009-002 count: the next receipt is 10, one past the
    // highest 9. The .txt file and the notes- file, though numbered higher, are passed over.
    for (const char* earlier : {"receipt-0007.png", "receipt-0009-002.png", "receipt-0012.txt", "notes-0050.png"})
        std::ofstream(base / earlier) << "earlier";
    Program program = Spawn({"--raw", "--model", "ZL-12", "--out", dir});
    ASSERT_GT(program.pid, 0);
    const auto lines = ReadLines(program.out, 2);
    ASSERT_EQ(lines.size(), 2u);
    {
        HostLine host(lines[0]);
        ASSERT_TRUE(host.IsOpen());
        ASSERT_TRUE(host.Write(Concat({Text("Cut here\n"), {0x1B, 0x69}})));
        EXPECT_EQ(ReadLines(program.out, 1),
                  std::vector<std::string>{"Receipt 10 written: " + dir + "/receipt-0010.png (576 x 30 dots)"});
        ASSERT_TRUE(host.Write(Concat({Text("Pending\n"), {0x1B, 0x76}})));
        ASSERT_EQ(host.Read(1).size(), 1u);
        ::kill(program.pid, GetParam());
        EXPECT_EQ(ReadLines(program.out, 1),
                  std::vector<std::string>{"Receipt 11 written: " + dir + "/receipt-0011.png (576 x 30 dots)"});
    }
    EXPECT_EQ(WaitForExit(program), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/receipt-0011.png"));
    std::ifstream earlier(base / "receipt-0007.png");
    // The earlier files are left as they were.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
    std::filesystem::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(CommandLineTest, StopSignals, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& param) { return std::string(param.param == SIGTERM ? "Term" : "Int"); });

TEST(CommandLineTest, BadArgumentsExitWithUsageError) {
    // Each list is invalid on its own: an unknown model or option, a missing value, values of the
    // wrong form or range, an empty or 23-character name, a value given with = to a flag, a listen
    // address without the tcp: prefix, --no-pty with nothing to listen on, and --no-pty together
    // with --link.
    const std::vector<std::vector<std::string>> cases = {
        {"--model", "XX-99"},  {"--model"},         {"--firmware", "12"},
        {"--firmware", "1a2"}, {"--sensor", "256"}, {"--sensor", "-1"},
        {"--port", "x"},       {"--name", ""},      {"--name", std::string(23, 'N')},
        {"--bogus"},           {"--raw=1"},         {"--out"},
        {"--baud", "0"},       {"--baud", "fast"},  {"--latency", "-1"},
        {"--latency"},         {"--config"},        {"--listen", "127.0.0.1:9100"},
        {"--listen"},          {"--no-pty"},        {"--no-pty", "--listen", "tcp:0", "--link", "/tmp/x"},
        {"--no-pty=1"},
    };
    for (const auto& args : cases) {
        Program program = Spawn(args);
        // An ASSERT here ends the whole test at the first list whose program fails to start.
        ASSERT_GT(program.pid, 0);
        // The empty result comes at end of file when the program exits, not after kPatience; usage
        // errors exit with 2.
        EXPECT_TRUE(ReadLines(program.out, 1).empty()) << args[0];  // no device line on stdout
        EXPECT_EQ(WaitForExit(program), 2) << args[0];
    }
}

TEST(CommandLineTest, ConfigFileIsReadAtStartAndMustBeJson) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("morvane-vp-config-" + std::to_string(::getpid()) + ".json"))
            .string();
    // The serial number comes back without its dashes and ended by a zero byte, as the reply below
    // shows.
    std::ofstream(file) << R"({"Identification:SerialNumber": "XYZ-123456-78-90"})";
    Program program = Spawn({"--raw", "--config", file});
    ASSERT_GT(program.pid, 0);
    const auto lines = ReadLines(program.out, 2);
    ASSERT_EQ(lines.size(), 2u);
    {
        HostLine host(lines[0]);
        ASSERT_TRUE(host.Write({0x1B, 0x4E}));  // serial number
        EXPECT_EQ(host.Read(14), Concat({Text("XYZ1234567890"), {0}}));
    }
    ::kill(program.pid, SIGTERM);
    EXPECT_EQ(WaitForExit(program), 0);

    // Opening with ofstream truncates, so the file now holds only text that is not JSON. Such a
    // file ends the program with code 1, not the usage code 2.
    std::ofstream(file) << "not json";
    Program refused = Spawn({"--config", file});
    ASSERT_GT(refused.pid, 0);
    EXPECT_TRUE(ReadLines(refused.out, 1).empty());
    EXPECT_EQ(WaitForExit(refused), 1);
    std::filesystem::remove(file);
}

TEST(CommandLineTest, HelpExitsCleanly) {
    Program program = Spawn({"--help"});
    ASSERT_GT(program.pid, 0);
    const auto lines = ReadLines(program.out, 1);
    ASSERT_EQ(lines.size(), 1u);
    // Only the first line of the help text is checked.
    EXPECT_TRUE(lines[0].starts_with("Usage: morvane-virtual-printer"));
    EXPECT_EQ(WaitForExit(program), 0);
}

}  // namespace
}  // namespace morvane::virtualprinter
