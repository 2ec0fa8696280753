// The back ends of addresses other than numbered ports: a device by its
// path (a terminal or a plain character device) and a TCP stream, over a
// pseudo-terminal and a loopback listener.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "support/test_names.h"
#include "transport/device_posix.h"
#include "transport/tcp_posix.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using transport::PosixDeviceBackend;
using transport::PosixTcpBackend;

// One device-path scenario: whether Open must succeed, whether the opened device must count as a
// terminal, and the errno that LastError must report when the open is refused (0 where it opens).
struct DeviceCase {
    const char* name;
    std::string path;  // "$pty" and "$file" stand for a pseudo-terminal and a plain file
    bool opens;
    bool terminal;
    int error;  // of a refused open
};

class DevicePath : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DevicePath, OpensAsTerminalOrPlainDeviceOrNotAtAll) {
    const DeviceCase& c = GetParam();
    // A pseudo-terminal master is opened for every case so that its slave path exists; grantpt and
    // unlockpt must succeed before the slave can be opened by name.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    TempDir folder;
    const std::string file = (folder.Path() / "plain").string();
    // Creates an empty file and closes it at once. A failed open yields -1, whose close also
    // fails, so the assertion catches either step.
    ASSERT_GE(close(open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    // "$pty" becomes the slave's name from ptsname and "$file" the file just created; any other
    // path is used unchanged.
    const std::string path = c.path == "$pty" ? ptsname(master) : c.path == "$file" ? file : c.path;

    PosixDeviceBackend backend;
    EXPECT_EQ(backend.Open(path.c_str()), c.opens);
    EXPECT_EQ(backend.IsOpen(), c.opens);
    EXPECT_EQ(backend.IsTerminal(), c.terminal);
    if (!c.opens) {
        EXPECT_EQ(backend.LastError(), c.error);
    } else {
        // Line settings hold either way: a plain device keeps them unapplied.
        transport::LineState state;
        // Only the baud rate is set. Reading 9600 back checks that the backend remembers it for
        // the terminal and the plain device alike.
        state.baudRate = 9600;
        EXPECT_TRUE(backend.SetLineState(state));
        transport::LineState read;
        ASSERT_TRUE(backend.GetLineState(read));
        EXPECT_EQ(read.baudRate, 9600u);
        EXPECT_TRUE(backend.Close());
        EXPECT_FALSE(backend.IsOpen());
    }
    close(master);
}

// ENODEV marks paths that exist but are not character devices (a regular file, a directory);
// ENOENT marks a path that does not exist.
INSTANTIATE_TEST_SUITE_P(Paths, DevicePath,
                         ::testing::Values(DeviceCase{"Terminal", "$pty", true, true, 0},
                                           DeviceCase{"PlainCharacterDevice", "/dev/null", true, false, 0},
                                           DeviceCase{"PlainFile", "$file", false, false, ENODEV},
                                           DeviceCase{"Folder", "/dev", false, false, ENODEV},
                                           DeviceCase{"Missing", "/dev/nonexistent-printer", false, false, ENOENT}),
                         CaseName());

// A plain device whose reads find nothing ends a read at its time limit
// with what it has, and counts nothing waiting.
TEST(PlainDevice, EmptyInputIsNothingWaiting) {
    PosixDeviceBackend backend;
    ASSERT_TRUE(backend.Open("/dev/null"));
    transport::TimeLimits limits;
    // The 20 ms total read limit bounds the Read below. /dev/null gives end of input at once,
    // which must come back as a successful read of zero bytes.
    limits.readTotalConstant = 20;
    ASSERT_TRUE(backend.SetTimeLimits(limits));
    int count = -1;
    ASSERT_TRUE(backend.InputQueue(count));
    EXPECT_EQ(count, 0);
    std::uint8_t byte = 0;
    int got = -1;
    EXPECT_TRUE(backend.Read(&byte, 1, got));
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(backend.WaitReadable(10)) << "a device at its end must not wake a poller at once";
    int put = 0;
    const std::uint8_t bytes[] = {0x1B, 0x40};
    // /dev/null accepts every byte, so both count as put.
    EXPECT_TRUE(backend.Write(bytes, 2, put));
    EXPECT_EQ(put, 2);
}

// A loopback listener that takes one connection.
class Listener {
public:
    // Binds to port 0 on loopback, so the kernel picks a free port, then reads it back with
    // getsockname. If any step fails, port_ stays 0.
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A backlog of one is enough, since each test connects at most once per listener.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 1) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string Address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // Each test calls the backend's Open first, so the connection is already pending and this
    // returns without waiting on the client.
    int Accept() const { return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
    // Resetting fd_ to -1 makes the destructor's later call do nothing.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(TcpLine, CarriesBytesBothWaysAndReportsThePeerGone) {
    Listener listener;
    PosixTcpBackend backend;
    ASSERT_TRUE(backend.Open(listener.Address().c_str())) << backend.LastError();
    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    transport::TimeLimits limits;
    // Five-second limits only bound a hang; every read and write here is expected to complete at
    // once.
    limits.readTotalConstant = 5000;
    limits.writeTotalConstant = 5000;
    ASSERT_TRUE(backend.SetTimeLimits(limits));

    const std::uint8_t sent[] = {0x1B, 0x5A};
    int put = 0;
    ASSERT_TRUE(backend.Write(sent, 2, put));
    EXPECT_EQ(put, 2);
    std::uint8_t arrived[2] = {};
    ASSERT_EQ(read(peer, arrived, 2), 2);
    EXPECT_EQ(arrived[1], 0x5A);

    const std::uint8_t reply[] = {1, 2, 3, 4};
    ASSERT_EQ(write(peer, reply, 4), 4);
    std::uint8_t first[1] = {};
    int got = 0;
    // One byte of four is read. The count of 3 that follows shows the backend has already taken
    // the other bytes off the socket into its own buffer, and PurgeInput empties that buffer.
    ASSERT_TRUE(backend.Read(first, 1, got));
    EXPECT_EQ(first[0], 1);
    int count = 0;
    ASSERT_TRUE(backend.InputQueue(count));
    EXPECT_EQ(count, 3) << "the rest waits, read ahead";
    ASSERT_TRUE(backend.PurgeInput());
    ASSERT_TRUE(backend.InputQueue(count));
    EXPECT_EQ(count, 0);

    // After the peer closes, the socket becomes readable at end of stream. InputQueue then fails,
    // and ECONNRESET is the code the backend gives for a vanished peer.
    close(peer);
    EXPECT_TRUE(backend.WaitReadable(5000));
    EXPECT_FALSE(backend.InputQueue(count));
    EXPECT_EQ(backend.LastError(), ECONNRESET);
    // Writing to the vanished peer fails; it does not end the program.
    for (int i = 0; i < 100 && backend.Write(sent, 2, put); ++i) {
    }
    // A write to a closed TCP peer can fail as EPIPE or ECONNRESET depending on timing, so the
    // loop writes up to 100 times until one fails.
    EXPECT_TRUE(backend.LastError() == EPIPE || backend.LastError() == ECONNRESET) << backend.LastError();
}

// A line tells a lost link from a silent one: the peer or the terminal's
// other side gone, not a time limit that ran out; a new open forgets it.
enum class Line { kTcp, kTerminal };
// otherEndGoes says whether the peer socket or the pty master is closed before the line is used.
struct LossCase {
    const char* name;
    Line line;
    bool otherEndGoes;
};

class LinkLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(LinkLoss, IsReportedOnlyWhenTheOtherEndIsGone) {
    const LossCase& c = GetParam();
    Listener listener;
    int master = -1;
    std::string path;
    std::unique_ptr<transport::SerialBackend> backend;
    int peer = -1;
    if (c.line == Line::kTcp) {
        backend = std::make_unique<PosixTcpBackend>();
        path = listener.Address();
        ASSERT_TRUE(backend->Open(path.c_str()));
        peer = listener.Accept();
    } else {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        path = ptsname(master);
        backend = std::make_unique<PosixDeviceBackend>();
        ASSERT_TRUE(backend->Open(path.c_str()));
        // For a terminal the master is the other end; closing it hangs up the slave the backend
        // holds.
        peer = master;
    }
    ASSERT_GE(peer, 0);
    transport::TimeLimits limits;
    limits.readTotalConstant = 50;
    limits.writeTotalConstant = 50;
    ASSERT_TRUE(backend->SetTimeLimits(limits));
    // Closing before any I/O lets the read and writes below meet the loss. In the silent cases
    // they only run out their 50 ms limits.
    if (c.otherEndGoes) close(peer);

    // Whatever the read and the writes report, only the loss is asked.
    std::uint8_t byte = 0;
    int got = 0;
    backend->Read(&byte, 1, got);
    const std::uint8_t bytes[] = {0x1B, 0x76};
    int put = 0;
    for (int i = 0; i < 3; ++i) backend->Write(bytes, 2, put);
    EXPECT_EQ(backend->LinkLost(), c.otherEndGoes);
    // In the silent cases the peer stays open until after the check, so nothing but the time
    // limits can end the read and the writes.
    if (!c.otherEndGoes) close(peer);

    if (c.line == Line::kTcp) {
        // Opened again to a listening peer, the line is whole again.
        ASSERT_TRUE(backend->Close());
        Listener next;
        ASSERT_TRUE(backend->Open(next.Address().c_str()));
        EXPECT_FALSE(backend->LinkLost());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, LinkLoss,
                         ::testing::Values(LossCase{"TcpPeerCloses", Line::kTcp, true},
                                           LossCase{"TcpPeerSilent", Line::kTcp, false},
                                           LossCase{"TerminalHungUp", Line::kTerminal, true},
                                           LossCase{"TerminalSilent", Line::kTerminal, false}),
                         CaseName());

// An address that Open must refuse, with the errno that LastError must then hold.
struct ConnectFailure {
    const char* name;
    std::string address;  // "$closed": a loopback port nobody listens on
    int error;
};

class TcpConnect : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(TcpConnect, FailsWithTheReason) {
    const ConnectFailure& c = GetParam();
    std::string address = c.address;
    // The listener is destroyed at the end of this block, so the port was just bound but nobody
    // listens, and a connect there is refused.
    if (address == "$closed") {
        Listener listener;
        address = listener.Address();
    }  // closed here
    PosixTcpBackend backend;
    EXPECT_FALSE(backend.Open(address.c_str()));
    EXPECT_FALSE(backend.IsOpen());
    EXPECT_EQ(backend.LastError(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Addresses, TcpConnect,
                         ::testing::Values(ConnectFailure{"Refused", "$closed", ECONNREFUSED},
                                           ConnectFailure{"NotTcp", "/dev/ttyS0", EINVAL},
                                           ConnectFailure{"Malformed", "tcp://host:0", EINVAL},
                                           ConnectFailure{"UnknownHost", "tcp://no-such-host.invalid", EHOSTUNREACH}),
                         CaseName());

}  // namespace
}  // namespace morvane::test
