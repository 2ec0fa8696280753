#include "host_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace morvane::virtualprinter::testing {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

HostLine::HostLine(const std::string& devicePath) {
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

HostLine::~HostLine() { Close(); }

void HostLine::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HostLine::Write(const Bytes& bytes) {
    std::size_t done = 0;
    const auto deadline = Clock::now() + kPatience;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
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
        if (::poll(&fd, 1, MillisecondsUntil(deadline)) <= 0 || !(fd.revents & POLLIN)) break;
        std::array<uint8_t, 4096> buffer{};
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
    while ((n = ::read(fd_, buffer.data(), buffer.size())) > 0)
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
    return got;
}

bool HostLine::WaitForHangUp() {
    pollfd fd{fd_, POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(kPatience.count())) > 0 && (fd.revents & POLLHUP);
}

}  // namespace morvane::virtualprinter::testing
