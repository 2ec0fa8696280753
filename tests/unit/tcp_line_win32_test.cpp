// The TCP back end of Windows over a loopback listener of the test's own.

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_names.h"
#include "transport/tcp_win32.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using transport::Win32TcpBackend;

// A loopback listener that takes one connection.
class Listener {
public:
    // If Winsock failed to start, the socket is never made and port_ stays 0. The zeroed address
    // asks for port 0, so the system picks a free loopback port, which getsockname reads back; any
    // failed step also leaves port_ at 0.
    Listener() {
        if (sockets_.Error() != 0) return;
        socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname both reads and rewrites this length, so it must start as the size of the
        // buffer.
        int length = sizeof address;
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socket_, 1) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The port comes back in network byte order.
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    std::string Address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // The backlog of one lets the backend's Open complete its connection before this call takes
    // it.
    SOCKET Accept() const { return accept(socket_, nullptr, nullptr); }
    void Close() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }

private:
    // Constructed before the body calls socket(), and the destructor body closes the socket before
    // this member is destroyed.
    transport::WinsockUse sockets_;
    SOCKET socket_ = INVALID_SOCKET;
    int port_ = 0;
};

// A single send, which may move fewer than n bytes; callers compare the result with n.
int SendAll(SOCKET socket, const std::uint8_t* bytes, int n) {
    return send(socket, reinterpret_cast<const char*>(bytes), n, 0);
}

TEST(TcpLine, CarriesBytesBothWaysAndReportsThePeerGone) {
    Listener listener;
    Win32TcpBackend backend;
    ASSERT_TRUE(backend.Open(listener.Address().c_str())) << backend.LastError();
    const SOCKET peer = listener.Accept();
    ASSERT_NE(peer, INVALID_SOCKET);
    transport::TimeLimits limits;
    // Generous limits so the reads and writes below cannot hang the test.
    limits.readTotalConstant = 5000;
    limits.writeTotalConstant = 5000;
    ASSERT_TRUE(backend.SetTimeLimits(limits));

    const std::uint8_t sent[] = {0x1B, 0x5A};
    int put = 0;
    ASSERT_TRUE(backend.Write(sent, 2, put));
    EXPECT_EQ(put, 2);
    char arrived[2] = {};
    // MSG_WAITALL waits for both bytes, since TCP may deliver them in separate pieces.
    ASSERT_EQ(recv(peer, arrived, 2, MSG_WAITALL), 2);
    EXPECT_EQ(arrived[1], 0x5A);

    const std::uint8_t reply[] = {1, 2, 3, 4};
    ASSERT_EQ(SendAll(peer, reply, 4), 4);
    std::uint8_t first[1] = {};
    int got = 0;
    ASSERT_TRUE(backend.Read(first, 1, got));
    EXPECT_EQ(got, 1);
    EXPECT_EQ(first[0], 1);
    int count = 0;
    ASSERT_TRUE(backend.InputQueue(count));
    // Reading one byte leaves the other three of the reply counted by InputQueue until PurgeInput
    // drops them.
    EXPECT_EQ(count, 3) << "the rest waits, read ahead";
    ASSERT_TRUE(backend.PurgeInput());
    ASSERT_TRUE(backend.InputQueue(count));
    EXPECT_EQ(count, 0);

    // A read with nothing coming ends at its time limit with nothing.
    limits.readTotalConstant = 20;
    // Shortened so the empty read ends after 20 ms, returning true with got 0.
    ASSERT_TRUE(backend.SetTimeLimits(limits));
    ASSERT_TRUE(backend.Read(first, 1, got));
    EXPECT_EQ(got, 0);

    closesocket(peer);
    // Closing the peer makes the backend's socket readable; after that InputQueue fails and
    // LastError reports the reset.
    EXPECT_TRUE(backend.WaitReadable(5000));
    EXPECT_FALSE(backend.InputQueue(count));
    EXPECT_EQ(backend.LastError(), WSAECONNRESET);
    // Writing to the vanished peer fails.
    for (int i = 0; i < 100 && backend.Write(sent, 2, put); ++i) backend.WaitReadable(10);
    // Which of these three errors appears depends on how the stack ended the connection.
    EXPECT_TRUE(backend.LastError() == WSAECONNRESET || backend.LastError() == WSAECONNABORTED ||
                backend.LastError() == WSAESHUTDOWN)
        << backend.LastError();
    EXPECT_TRUE(backend.Close());
    EXPECT_FALSE(backend.IsOpen());
}

TEST(TcpLine, ReopensAfterClose) {
    Listener listener;
    Win32TcpBackend backend;
    ASSERT_TRUE(backend.Open(listener.Address().c_str())) << backend.LastError();
    EXPECT_FALSE(backend.Open(listener.Address().c_str())) << "an open line is not opened twice";
    const SOCKET first = listener.Accept();
    ASSERT_TRUE(backend.Close());
    ASSERT_TRUE(backend.Open(listener.Address().c_str())) << backend.LastError();
    const SOCKET second = listener.Accept();
    EXPECT_NE(second, INVALID_SOCKET);
    // Both accepted sockets stay open until here, so the old and new connections overlap.
    closesocket(first);
    closesocket(second);
}

struct ConnectFailure {
    const char* name;
    std::string address;  // "$closed": a loopback port nobody listens on
    int error;
};

class TcpConnect : public ::testing::TestWithParam<ConnectFailure> {};

TEST_P(TcpConnect, FailsWithTheReason) {
    const ConnectFailure& c = GetParam();
    std::string address = c.address;
    // The listener is destroyed when this block ends, so its port is known but nobody listens on
    // it when Open connects.
    if (address == "$closed") {
        Listener listener;
        address = listener.Address();
    }  // closed here
    Win32TcpBackend backend;
    EXPECT_FALSE(backend.Open(address.c_str()));
    EXPECT_FALSE(backend.IsOpen());
    EXPECT_EQ(backend.LastError(), c.error);
}

// Each case pairs an address with the LastError value the failed Open must leave.
INSTANTIATE_TEST_SUITE_P(Addresses, TcpConnect,
                         ::testing::Values(ConnectFailure{"Refused", "$closed", WSAECONNREFUSED},
                                           ConnectFailure{"NotTcp", "COM3", WSAEINVAL},
                                           ConnectFailure{"Malformed", "tcp://host:0", WSAEINVAL},
                                           ConnectFailure{"UnknownHost", "tcp://no-such-host.invalid",
                                                          WSAEHOSTUNREACH}),
                         CaseName());

}  // namespace
}  // namespace morvane::test
