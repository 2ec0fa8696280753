// Driving the virtual printer's peripherals from outside: the swipe and
// scan texts and the control commands, and the peripherals as the host
// reaches them over the framed line.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_line.h"
#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::HostLine;
using testing::Text;

struct SwipeCase {
    const char* name;
    const char* text;
    bool valid;
    const char* tracks[3];
};

class SwipeTexts : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeTexts, SplitAtTheEndSentinels) {
    const auto& c = GetParam();
    const auto swipe = ParseSwipe(c.text);
    ASSERT_EQ(swipe.has_value(), c.valid);
    if (!c.valid) return;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(swipe->tracks[i], c.tracks[i]) << "track " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Control, SwipeTexts,
    ::testing::Values(SwipeCase{"TwoTracks", "%B1^A^2512101?;1=2512101?", true, {"%B1^A^2512101?", ";1=2512101?", ""}},
                      SwipeCase{"ThreeTracksWithBlanks", " %B1^A^2?  ;2=3? ;9? ", true, {"%B1^A^2?", ";2=3?", ";9?"}},
                      SwipeCase{"Track2Alone", ";4111=2512?", true, {"", ";4111=2512?", ""}},
                      SwipeCase{"NoEndSentinel", "%B1^A^2512101", false, {}},
                      SwipeCase{"UnknownStart", "X1?", false, {}}, SwipeCase{"Empty", "", false, {}},
                      SwipeCase{"FourthTrack", ";1?;2?;3?", false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ControlCommands, ChangeThePeripheralsOrExplainWhyNot) {
    VirtualPrinter printer(Options{});
    EXPECT_EQ(RunControlCommand(printer, "swipe %B1^A^2512101?"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "scan 8 4006381333931 extra"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "status"), "ok swipes=1 scans=1 paper=ok cover=closed held=0");
    EXPECT_EQ(RunControlCommand(printer, "insert-card now"), "error: insert-card takes no argument");
    EXPECT_EQ(RunControlCommand(printer, "swipe"), "error: swipe needs tracks such as %B...^...^...? and ;...=...?");
    EXPECT_EQ(RunControlCommand(printer, "scan -1 x"),
              "error: scan needs a symbology number and data, such as scan 8 4006381333931");
    EXPECT_EQ(RunControlCommand(printer, ""), "error: empty command");
    EXPECT_EQ(RunControlCommand(printer, "eject").rfind("error: unknown command 'eject'", 0), 0u);
}

// A client of the control socket, connected to a path.
int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// One answer line (without its line end), or what came before kPatience
// ran out or the server let go.
std::string ReadLine(int fd) {
    std::string line;
    const auto end = std::chrono::steady_clock::now() + testing::kPatience;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd poller{fd, POLLIN, 0};
        char c = 0;
        if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0 || ::recv(fd, &c, 1, 0) != 1)
            return line;
        if (c == '\n') return line;
        line += c;
    }
}

std::string SocketPath(const char* what) {
    return (std::filesystem::temp_directory_path() /
            ("morvane-control-" + std::string(what) + "-" + std::to_string(::getpid()) + ".sock"))
        .string();
}

TEST(ControlSocket, AClientThatReadsNothingIsDroppedAndTheOthersAreServed) {
    VirtualPrinter printer(Options{});
    ControlServer server(printer, SocketPath("deaf"));
    ASSERT_TRUE(server.Start());
    const int deaf = ConnectTo(server.Path());
    ASSERT_GE(deaf, 0);
    // Far more commands than the answers a client may leave unread, written
    // while the server takes them; a server that waits on the deaf client
    // stops taking them and the writes stall.
    const std::string commands = [] {
        std::string text;
        for (int i = 0; i < 100'000; ++i) text += "status\n";
        return text;
    }();
    std::size_t sent = 0;
    while (sent < commands.size()) {
        pollfd poller{deaf, POLLOUT, 0};
        if (::poll(&poller, 1, 500) <= 0) break;  // stalled
        const ssize_t n = ::send(deaf, commands.data() + sent, commands.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN) continue;
        if (n <= 0) break;  // dropped
        sent += static_cast<std::size_t>(n);
    }

    const int other = ConnectTo(server.Path());
    ASSERT_GE(other, 0);
    ASSERT_EQ(::send(other, "status\n", 7, MSG_NOSIGNAL), 7);
    EXPECT_EQ(ReadLine(other), "ok swipes=0 scans=0 paper=ok cover=closed held=0");

    // The deaf client finds its line closed after the answers that made it out.
    std::size_t answers = 0;
    for (std::string line = ReadLine(deaf); line == "ok swipes=0 scans=0 paper=ok cover=closed held=0";
         line = ReadLine(deaf))
        ++answers;
    EXPECT_LT(answers, 100'000u);
    std::array<char, 16> rest{};
    EXPECT_LE(::recv(deaf, rest.data(), rest.size(), MSG_DONTWAIT), 0);
    ::close(deaf);
    ::close(other);
}

// Out of descriptors, a connection waits in the backlog that the server
// cannot take: the server must not spin on it, and takes it once it can.
TEST(ControlSocket, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
    const std::string path = SocketPath("nofile");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        VirtualPrinter printer(Options{});
        ControlServer server(printer, path);
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || !server.Start()) ::_exit(10);
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::vector<int> fillers;
        for (int fd = ::dup(client); fd >= 0; fd = ::dup(client)) fillers.push_back(fd);
        if (client < 0 || fillers.empty()) ::_exit(11);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(12);
        // Half a second with the connection waiting: a spinning server burns
        // it all on the processor, a waiting one next to nothing.
        const auto cpu = [] {
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
        };
        const auto wallBefore = std::chrono::steady_clock::now();
        const auto cpuBefore = cpu();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto cpuUsed = cpu() - cpuBefore;
        const auto wall = std::chrono::steady_clock::now() - wallBefore;
        const bool spun = cpuUsed * 10 > wall;
        // A few descriptors come free: one for the waiting client, the rest
        // for what the sanitizers' own checks open while it is served.
        for (int i = 0; i < 4 && !fillers.empty(); ++i) {
            ::close(fillers.back());
            fillers.pop_back();
        }
        if (::send(client, "status\n", 7, MSG_NOSIGNAL) != 7) ::_exit(13);
        const bool served = ReadLine(client) == "ok swipes=0 scans=0 paper=ok cover=closed held=0";
        ::_exit(spun ? 1 : served ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the server spun; 2: the waiting client was never served";
}

// The peripherals over the framed line, byte for byte: a command frame in
// a data frame, its reply frames in the fetches that follow.
class PeripheralLineTest : public ::testing::Test {
protected:
    void Open(PeripheralOptions peripherals) {
        Options options;
        options.peripherals = std::move(peripherals);
        printer_ = std::make_unique<VirtualPrinter>(std::move(options));
        ASSERT_TRUE(printer_->Start());
        host_ = std::make_unique<HostLine>(printer_->DevicePath());
    }
    // Sends a peripheral command; what the next fetch hands out.
    Bytes Command(const Bytes& command) {
        EXPECT_TRUE(host_->Write(Frame(16, 2, command)));
        EXPECT_EQ(host_->Read(4), (Bytes{0x90, 0, 0, 0}));
        return Fetch();
    }
    Bytes Fetch() {
        EXPECT_TRUE(host_->Write(Frame(16, 3)));
        Bytes header = host_->Read(4);
        if (header.size() < 4) return header;
        return host_->Read(static_cast<std::size_t>(header[2]) << 8 | header[3]);
    }

    std::unique_ptr<VirtualPrinter> printer_;
    std::unique_ptr<HostLine> host_;
};

TEST_F(PeripheralLineTest, StripeReadHoldsUntilASwipeComes) {
    PeripheralOptions peripherals;
    peripherals.stripeWaitMs = 60000;
    Open(peripherals);
    EXPECT_EQ(Command({0x48, 0, 0, 1, 0x03}), Bytes{});  // no card yet: nothing to hand out
    printer_->QueueSwipe(*ParseSwipe("%B1^A^2?;1=2?"));
    EXPECT_EQ(Fetch(), Concat({{0x00, 0x00, 0x00, 0x10, 0x00, 0xF1}, Text("%B1^A^2?"), {0xF2}, Text(";1=2?")}));
}

TEST_F(PeripheralLineTest, StripeReadGivesUpAfterItsWait) {
    PeripheralOptions peripherals;
    peripherals.stripeWaitMs = 0;
    Open(peripherals);
    EXPECT_EQ(Command({0x48, 0, 0, 1, 0x02}), (Bytes{0x00, 0x00, 0x00, 0x01, 0x08}));
}

TEST_F(PeripheralLineTest, LongAnswersComeInSeveralFrames) {
    PeripheralOptions peripherals;
    peripherals.scans.push_back({3, std::string(200, 'x')});
    Open(peripherals);
    const Bytes reply = Command({0x21, 0, 0, 0});
    ASSERT_EQ(reply.size(), 4u + 128 + 4 + 74);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{0x08, 0x00, 0x00, 0x80}));  // more follows
    EXPECT_EQ(Bytes(reply.begin() + 132, reply.begin() + 136), (Bytes{0x00, 0x00, 0x00, 74}));
}

TEST_F(PeripheralLineTest, UnknownCommandsAndAbsentCardsAreFailed) {
    Open({});
    EXPECT_EQ(Command({0x77, 0, 0, 0}), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Command({0x02, 0, 0, 1, 0x01}), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00}));  // powered
    EXPECT_EQ(Command({0x10, 0, 0, 0}), (Bytes{0x01, 0x00, 0x00, 0x00}));              // but no card to reset
}

}  // namespace
}  // namespace morvane::virtualprinter
