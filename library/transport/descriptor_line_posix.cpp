#include "transport/descriptor_line_posix.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "transport/deadline.h"
#include "transport/system_error.h"

namespace morvane::transport {
namespace {

constexpr std::size_t kAheadSize = 4096;
// A purge reads what is queued, but stops at this much so that a peer
// sending without end cannot keep it going.
constexpr std::size_t kPurgeLimit = 1 << 20;

// What a descriptor reports once the peer or the device is gone: a
// connection closed or reset (ETIMEDOUT: the keep-alive probes went
// unanswered), a device unplugged.
bool MeansLinkGone(int error) {
    switch (error) {
        case ECONNRESET:
        case ECONNABORTED:
        case EPIPE:
        case ENOTCONN:
        case ETIMEDOUT:
        case EIO:
        case ENXIO:
        case ENODEV:
            return true;
        default:
            return false;
    }
}

}  // namespace

PosixDescriptorLine::~PosixDescriptorLine() { Close(); }

bool PosixDescriptorLine::Fail(const char* operation, int error) {
    lastError_ = error;
    // A connect that failed is no lost link: there was none yet.
    if (IsOpen() && MeansLinkGone(error)) linkLost_ = true;
    char text[96];
    std::snprintf(text, sizeof text, "%s %s", Kind(), operation);
    TraceSystemError(text, error);
    return false;
}

void PosixDescriptorLine::Adopt(int fd) {
    Close();
    fd_ = fd;
    limits_ = TimeLimits{};
    ahead_.clear();
    idleAtEnd_ = false;
    linkLost_ = false;
}

bool PosixDescriptorLine::Close() {
    if (!IsOpen()) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    ahead_.clear();
    if (result == 0 || errno == EINTR) return true;
    return Fail("close", errno);
}

bool PosixDescriptorLine::GetLineState(LineState& state) {
    if (!IsOpen()) return Fail("line state", EBADF);
    state = state_;
    return true;
}

bool PosixDescriptorLine::SetLineState(const LineState& state) {
    if (!IsOpen()) return Fail("line setup", EBADF);
    state_ = state;
    return true;
}

bool PosixDescriptorLine::GetTimeLimits(TimeLimits& limits) {
    if (!IsOpen()) return Fail("time limits", EBADF);
    limits = limits_;
    return true;
}

bool PosixDescriptorLine::SetTimeLimits(const TimeLimits& limits) {
    if (!IsOpen()) return Fail("time limits", EBADF);
    limits_ = limits;
    return true;
}

ssize_t PosixDescriptorLine::ReadSome(std::uint8_t* buffer, std::size_t n) { return ::read(fd_, buffer, n); }

ssize_t PosixDescriptorLine::WriteSome(const std::uint8_t* buffer, std::size_t n) { return ::write(fd_, buffer, n); }

PosixDescriptorLine::Step PosixDescriptorLine::ReadAhead() {
    std::uint8_t chunk[kAheadSize];
    for (;;) {
        const ssize_t result = ReadSome(chunk, sizeof chunk);
        if (result > 0) {
            ahead_.insert(ahead_.end(), chunk, chunk + result);
            idleAtEnd_ = false;
            return Step::kData;
        }
        if (result < 0 && errno == EINTR) continue;
        if (result < 0 && errno == EAGAIN) return Step::kNothing;
        if (result < 0) {
            Fail("read", errno);
            return Step::kFailed;
        }
        if (EndOfInputMeansHangUp()) {
            Fail("read: closed by the other end", ECONNRESET);
            return Step::kFailed;
        }
        idleAtEnd_ = true;
        return Step::kNothing;
    }
}

bool PosixDescriptorLine::Read(std::uint8_t* buffer, int n, int& got) {
    got = 0;
    if (!IsOpen()) return Fail("read", EBADF);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("read", EINVAL);
    const std::uint32_t totalMs =
        limits_.readTotalConstant + limits_.readTotalMultiplier * static_cast<std::uint32_t>(n);
    const Deadline deadline(LineClock(), totalMs);
    bool expired = false;
    while (got < n) {
        if (!ahead_.empty()) {
            const auto take = std::min<std::size_t>(ahead_.size(), static_cast<std::size_t>(n - got));
            std::memcpy(buffer + got, ahead_.data(), take);
            ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(take));
            got += static_cast<int>(take);
            continue;
        }
        const Step step = ReadAhead();
        if (step == Step::kFailed) return got > 0;
        if (step == Step::kData) continue;
        const int waitMs = expired ? 0 : deadline.RemainingMs();
        if (waitMs == 0) return true;
        if (idleAtEnd_) {
            // Nothing to poll for: sleep out the limit, a slice at a time.
            LineClock().SleepMs(std::min(waitMs, 10));
            continue;
        }
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = poll(&pfd, 1, waitMs);
        if (ready < 0 && errno != EINTR) return Fail("read", errno);
        // poll() sleeps on the system's time, which a test clock does not
        // move: a wait that ran its length ends the limit.
        expired = ready == 0;
    }
    return true;
}

bool PosixDescriptorLine::Write(const std::uint8_t* buffer, int n, int& put) {
    put = 0;
    if (!IsOpen()) return Fail("write", EBADF);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("write", EINVAL);
    const std::uint32_t totalMs =
        limits_.writeTotalConstant + limits_.writeTotalMultiplier * static_cast<std::uint32_t>(n);
    const Deadline deadline(LineClock(), totalMs == 0 ? -1 : static_cast<std::int64_t>(totalMs));
    bool expired = false;
    while (put < n) {
        const ssize_t result = WriteSome(buffer + put, static_cast<std::size_t>(n - put));
        if (result > 0) {
            put += static_cast<int>(result);
            continue;
        }
        if (result < 0 && errno == EINTR) continue;
        if (result < 0 && errno != EAGAIN) return Fail("write", errno);
        const int waitMs = expired ? 0 : deadline.RemainingMs();
        if (waitMs == 0) return true;
        pollfd pfd{fd_, POLLOUT, 0};
        const int ready = poll(&pfd, 1, waitMs);
        if (ready < 0 && errno != EINTR) return Fail("write", errno);
        if ((pfd.revents & (POLLERR | POLLNVAL)) != 0) return Fail("write", EIO);
        expired = ready == 0;
    }
    return true;
}

// What was written is with the kernel, which sends it on its own; there
// is no queue of ours to wait for.
bool PosixDescriptorLine::Drain() { return IsOpen() || Fail("drain", EBADF); }

bool PosixDescriptorLine::PurgeInput() {
    if (!IsOpen()) return Fail("purge", EBADF);
    std::size_t dropped = 0;
    do {
        dropped += ahead_.size();
        ahead_.clear();
        // A hang-up found here is found again by the next read, which
        // reports it.
        if (ReadAhead() != Step::kData) {
            ahead_.clear();
            return true;
        }
    } while (dropped < kPurgeLimit);
    ahead_.clear();
    return true;
}

bool PosixDescriptorLine::InputQueue(int& count) {
    count = 0;
    if (!IsOpen()) return Fail("input queue", EBADF);
    if (ahead_.empty() && ReadAhead() == Step::kFailed) return false;
    count = static_cast<int>(std::min<std::size_t>(ahead_.size(), 1 << 30));
    return true;
}

bool PosixDescriptorLine::WaitReadable(int ms) {
    if (!IsOpen() || idleAtEnd_) return false;
    if (!ahead_.empty()) return true;
    pollfd pfd{fd_, POLLIN, 0};
    if (poll(&pfd, 1, ms) < 0 && errno != EINTR) return false;
    return (pfd.revents & (POLLERR | POLLNVAL)) == 0;
}

}  // namespace morvane::transport
