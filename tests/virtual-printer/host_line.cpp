/*
 * HostLine is the host's end of the virtual printer: it opens the printer's device in raw,
 * non-blocking mode, or connects over TCP to a numeric IPv4 or IPv6 address, and then moves bytes
 * under a deadline of kPatience. Write keeps going through partial writes and would-block results,
 * polling for room; Read gathers up to a given count; ReadAvailable takes whatever is already
 * there; WaitForClose and WaitForHangUp notice the far side going away. fd_ stays -1 when opening
 * fails, and Close sets it back to -1, so the destructor closes nothing twice.
 */
#include "host_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace morvane::virtualprinter::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero because poll waits forever when given a negative timeout; a deadline that has
// passed makes the poll return at once.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HostLine::HostLine(const std::string& devicePath) {
    // O_NONBLOCK leaves all waiting to poll under a deadline, and O_NOCTTY keeps the device from
    // becoming the test's controlling terminal.
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios mode{};
    if (::tcgetattr(fd_, &mode) != 0) {
        Close();
        return;
    }
    ::cfmakeraw(&mode);
    ::tcsetattr(fd_, TCSANOW, &mode);
}

// socket_ makes Write use send instead of write; host must be a numeric address, since inet_pton
// does not look up names, and anything else leaves fd_ at -1.
HostLine::HostLine(const std::string& host, uint16_t port) : socket_(true) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    socklen_t length = 0;
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        address = reinterpret_cast<const sockaddr*>(&v4);
        length = sizeof v4;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        address = reinterpret_cast<const sockaddr*>(&v6);
        length = sizeof v6;
    } else {
        return;
    }
    fd_ = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // Connected while blocking, then read and written without blocking as a pty.
    if (::connect(fd_, address, length) != 0 || ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) Close();
}

HostLine::~HostLine() { Close(); }

void HostLine::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HostLine::Write(const Bytes& bytes) {
    std::size_t done = 0;
    const auto deadline = Clock::now() + kPatience;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const ssize_t n =
            socket_ ? ::send(fd_, bytes.data() + done, left, MSG_NOSIGNAL) : ::write(fd_, bytes.data() + done, left);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // On EAGAIN, EINTR or a zero-length write it waits for room, and a single deadline covers
        // the whole write.
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd fd{fd_, POLLOUT, 0};
        if (::poll(&fd, 1, MillisecondsUntil(deadline)) <= 0) return false;
    }
    return true;
}

Bytes HostLine::Read(std::size_t count) {
    Bytes got;
    const auto deadline = Clock::now() + kPatience;
    while (got.size() < count) {
        pollfd fd{fd_, POLLIN, 0};
        // It stops at the deadline or when poll reports no readable data, such as a hang-up alone,
        // and returns what it has gathered so far.
        if (::poll(&fd, 1, MillisecondsUntil(deadline)) <= 0 || !(fd.revents & POLLIN)) break;
        std::array<uint8_t, 4096> buffer{};
        // It never asks for more than is still missing, so the bytes of a later reply stay on the
        // line.
        const ssize_t n = ::read(fd_, buffer.data(), std::min(buffer.size(), count - got.size()));
        if (n <= 0) break;
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    }
    return got;
}

Bytes HostLine::ReadAvailable() {
    Bytes got;
    std::array<uint8_t, 4096> buffer{};
    ssize_t n = 0;
    // The loop ends when read returns 0 or fails, as it does with EAGAIN once the non-blocking
    // descriptor is empty.
    while ((n = ::read(fd_, buffer.data(), buffer.size())) > 0)
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    return got;
}

bool HostLine::WaitForClose() {
    pollfd fd{fd_, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(kPatience.count())) <= 0) return false;
    std::array<uint8_t, 1> buffer{};
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    // A zero-length read means the peer closed in order; ECONNRESET means the connection was
    // reset.
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

bool HostLine::WaitForHangUp() {
    pollfd fd{fd_, POLLIN, 0};
    // On a pty, POLLHUP signals that the other side has closed.
    return ::poll(&fd, 1, static_cast<int>(kPatience.count())) > 0 && (fd.revents & POLLHUP);
}

}  // namespace morvane::virtualprinter::testing
