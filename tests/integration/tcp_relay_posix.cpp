/*
 * Runs a network printer for the tests. The constructor binds a loopback listener on a port the
 * system picks, opens a stop pipe, and starts a thread that accepts one connection at a time. For
 * each connection it copies bytes both ways between the client and the device opened in raw mode.
 * The destructor writes a byte to the pipe, which every poll watches, so both the accept loop and
 * a live relay end before the join and the closing of the descriptors.
 */
#include "tcp_relay_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

namespace morvane::test {
namespace {

// Binds a listening socket to the family's loopback address on a port the
// system picks; -1 when it cannot.
int Listen(int family, int& port) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_addr = in6addr_loopback;
        length = sizeof *in6;
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *in;
    }
    // The port left at 0 lets bind choose one, and getsockname reads back which one it chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
}

// Moves what one side has to the other; false when a side is gone.
bool Pass(int from, int to) {
    std::uint8_t buffer[4096];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    // A read of 0 means that side closed. A failed read keeps the relay going only for EAGAIN or
    // EINTR.
    if (got <= 0) return got < 0 && (errno == EAGAIN || errno == EINTR);
    // Loops until all the bytes read are written, since one write may take fewer.
    for (ssize_t put = 0; put < got;) {
        const ssize_t n = ::write(to, buffer + put, static_cast<size_t>(got - put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += n;
    }
    return true;
}

}  // namespace

TcpRelay::TcpRelay(std::string device, int family) : device_(std::move(device)), family_(family) {
    listener_ = Listen(family, port_);
    // On either failure no thread starts. Listening reports a failed listener, and the destructor
    // skips the join.
    if (listener_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay() {
    if (thread_.joinable()) {
        const char stop = 0;
        // Any byte on the pipe wakes the thread's poll, so the write's result is not needed.
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], &stop, 1);
        thread_.join();
    }
    for (const int fd : {listener_, stop_[0], stop_[1]})
        if (fd >= 0) ::close(fd);
}

std::string TcpRelay::Address() const {
    return (family_ == AF_INET6 ? "tcp://[::1]:" : "tcp://127.0.0.1:") + std::to_string(port_);
}

void TcpRelay::Run() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        // Stop is checked before accepting, so a waiting client does not delay shutdown.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        // Serve returns only when a side closes or stop arrives, so a second client waits in the
        // backlog of 4.
        Serve(connection);
        ::close(connection);
    }
}

void TcpRelay::Serve(int connection) {
    // The device is opened afresh for each connection. If the open fails, the connection is
    // dropped at once.
    const int device = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device < 0) return;
    // The printer's bytes must pass unchanged: no echo, no line editing.
    termios tio{};
    if (tcgetattr(device, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(device, TCSANOW, &tio);
    }
    for (;;) {
        pollfd fds[3] = {{connection, POLLIN, 0}, {device, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) break;
        // The stop byte is never read. It stays pending, so Run's next poll sees it too and
        // returns.
        if (fds[2].revents != 0) break;
        if (fds[0].revents != 0 && !Pass(connection, device)) break;
        if (fds[1].revents != 0 && !Pass(device, connection)) break;
    }
    ::close(device);
}

// Binds a port and closes it at once, so nothing listens on the returned port. If the bind fails,
// 0 is returned.
int ClosedLoopbackPort() {
    int port = 0;
    const int fd = Listen(AF_INET, port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace morvane::test
