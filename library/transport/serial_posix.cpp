/*
 * Implements the serial back end on a non-blocking POSIX terminal descriptor. Open turns a
 * COM-style port name into a device path and hands the descriptor to Adopt, which locks the
 * terminal and resets the remembered DTR, RTS and time-limit state; Close clears the exclusive
 * flag again. SetLineState puts the terminal in raw mode with VMIN and VTIME at 0. Read and Write
 * therefore loop over non-blocking calls, waiting in poll() until a Deadline on LineClock(), built
 * from the stored TimeLimits, runs out. Every failure goes through Fail, which keeps the error
 * number and marks the link lost when an open line reports a vanished device.
 */
#include "transport/serial_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "transport/clock.h"
#include "transport/deadline.h"
#include "transport/serial_custom_rate_linux.h"
#include "transport/system_error.h"

namespace morvane::transport {
namespace {

// Pairs a numeric rate with the termios speed constant that cfsetispeed and cfsetospeed take
// instead of the number.
struct RateEntry {
    std::uint32_t rate;
    speed_t constant;
};

// Any rate not listed here is set through SetCustomBaudRate instead.
constexpr RateEntry kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Linear search of the 30 entries. For example, 115200 gives B115200, while 250000 gives nullopt
// and takes the termios2 path.
std::optional<speed_t> StandardRate(std::uint32_t rate) {
    for (const auto& entry : kStandardRates)
        if (entry.rate == rate) return entry.constant;
    return std::nullopt;
}

// ioctl errors that mean "this device has no modem lines" (a pseudo-terminal).
bool IsUnsupported(int error) { return error == ENOTTY || error == EINVAL || error == ENOTSUP || error == EIO; }

// What a terminal reports once its other end is gone: a pseudo-terminal
// whose master closed, a USB adapter pulled out.
bool MeansLineGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

// A device without modem lines counts as success, so pseudo-terminals accept any fixed DTR or RTS
// level. On a real failure errno is left for the caller.
bool SetModemLine(int fd, int line, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return IsUnsupported(errno);
}

}  // namespace

std::optional<std::string> ResolveSerialDevice(const char* portName) {
    if (portName == nullptr) return std::nullopt;
    const char* name = portName;
    if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
    if (std::strncmp(name, "COM", 3) != 0) return std::nullopt;
    char* end = nullptr;
    const long port = std::strtol(name + 3, &end, 10);
    if (end == name + 3 || *end != '\0' || port < 0 || port > 99999) return std::nullopt;

    // MORVANE_COM plus at most five digits fits in 32 bytes. Example: \\.\COM12 looks up
    // MORVANE_COM12 and, when that is unset or empty, falls back to /dev/ttyS11.
    char variable[32];
    std::snprintf(variable, sizeof variable, "MORVANE_COM%ld", port);
    if (const char* device = std::getenv(variable); device != nullptr && *device != '\0') return std::string(device);
    // COM0 has no /dev/ttyS counterpart, so only the environment can map it.
    if (port == 0) return std::nullopt;
    return "/dev/ttyS" + std::to_string(port - 1);
}

PosixSerialBackend::~PosixSerialBackend() { Close(); }

// linkLost_ changes only while a descriptor is held, so refusals in Adopt, before fd_ is set, and
// close errors, after fd_ is reset, never mark the link lost.
bool PosixSerialBackend::Fail(const char* operation, int error) {
    lastError_ = error;
    if (IsOpen() && MeansLineGone(error)) linkLost_ = true;
    TraceSystemError(operation, error);
    return false;
}

bool PosixSerialBackend::Open(const char* deviceName) {
    if (IsOpen()) return Fail("serial open", EBUSY);
    const auto path = ResolveSerialDevice(deviceName);
    if (!path) return Fail("serial open: no device for the port name", ENODEV);
    // O_NONBLOCK stays on for the timed loops in Read and Write; O_NOCTTY keeps the port from
    // becoming the process's controlling terminal.
    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail("serial open", errno);
    return Adopt(fd);
}

bool PosixSerialBackend::Adopt(int fd) {
    if (IsOpen()) {
        ::close(fd);
        return Fail("serial open", EBUSY);
    }
    // TIOCEXCL keeps other opens out, but not root's; the lock covers that
    // for every process that also takes it.
    const char* refused = !isatty(fd)                         ? "serial open: not a terminal"
                          : flock(fd, LOCK_EX | LOCK_NB) != 0 ? "serial open: lock"
                          : ioctl(fd, TIOCEXCL) != 0          ? "serial open: exclusive use"
                                                              : nullptr;
    if (refused != nullptr) {
        // errno is saved before close() can overwrite it. The ternary chain stops at the first
        // failing check, so the saved code belongs to that check.
        const int error = errno;
        ::close(fd);
        return Fail(refused, error);
    }
    // A newly adopted line starts with default time limits and DTR and RTS remembered as 1,
    // whatever an earlier descriptor used.
    fd_ = fd;
    linkLost_ = false;
    limits_ = TimeLimits{};
    dtrControl_ = 1;
    rtsControl_ = 1;
    return true;
}

bool PosixSerialBackend::Close() {
    if (!IsOpen()) return true;
    // The exclusive flag belongs to the terminal, not to this descriptor:
    // clear it so the next open succeeds when someone else keeps the line.
    ioctl(fd_, TIOCNXCL);
    // fd_ is cleared whatever close() returns, and EINTR counts as success, so the descriptor is
    // never closed a second time.
    const int result = ::close(fd_);
    fd_ = -1;
    if (result == 0 || errno == EINTR) return true;
    return Fail("serial close", errno);
}

bool PosixSerialBackend::GetLineState(LineState& state) {
    termios tio{};
    if (!IsOpen()) return Fail("serial line state", EBADF);
    if (tcgetattr(fd_, &tio) != 0) return Fail("serial line state", errno);
    std::uint32_t rate = 0;
    // Reading through termios2 rather than cfgetospeed means rates set by SetCustomBaudRate come
    // back as plain numbers.
    if (!GetActualBaudRate(fd_, rate)) return Fail("serial line speed", errno);
    state.baudRate = rate;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            state.byteSize = 5;
            break;
        case CS6:
            state.byteSize = 6;
            break;
        case CS7:
            state.byteSize = 7;
            break;
        default:
            state.byteSize = 8;
            break;
    }
    // While PARENB is set, the code last stored by SetLineState is reported, not one rebuilt from
    // PARODD and CMSPAR.
    state.parity = (tio.c_cflag & PARENB) == 0 ? 0 : parity_;
    // Uses the coding SetLineState reads: 0 for one stop bit, 2 for two. Any nonzero value given
    // to the setter reads back as 2.
    state.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 0;
    state.binary = true;
    state.outxCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    state.outxDsrFlow = false;
    state.dtrControl = dtrControl_;
    state.dsrSensitivity = false;
    state.outX = (tio.c_iflag & IXON) != 0;
    state.inX = (tio.c_iflag & IXOFF) != 0;
    state.nullStrip = false;
    // Hardware flow control reports rtsControl 2, the value SetLineState maps to CRTSCTS;
    // otherwise the remembered fixed level is reported.
    state.rtsControl = state.outxCtsFlow ? 2 : rtsControl_;
    state.abortOnError = false;
    state.xonChar = static_cast<char>(tio.c_cc[VSTART]);
    state.xoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    return true;
}

bool PosixSerialBackend::SetLineState(const LineState& state) {
    termios tio{};
    if (!IsOpen()) return Fail("serial line setup", EBADF);
    if (tcgetattr(fd_, &tio) != 0) return Fail("serial line setup", errno);
    // cfmakeraw turns off canonical input, echo and output processing so bytes pass unchanged.
    // CLOCAL ignores modem status and CREAD enables the receiver.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (state.byteSize) {
        case 5:
            tio.c_cflag |= CS5;
            break;
        case 6:
            tio.c_cflag |= CS6;
            break;
        case 7:
            tio.c_cflag |= CS7;
            break;
        case 8:
            tio.c_cflag |= CS8;
            break;
        // An invalid size or parity returns before tcsetattr, so no part of the request reaches
        // the terminal.
        default:
            return Fail("serial line setup: byte size", EINVAL);
    }
    // Parity codes are 0 none, 1 odd, 2 even, 3 mark and 4 space. CMSPAR fixes the parity bit, at
    // 1 with PARODD and at 0 without.
    switch (state.parity) {
        case 0:
            break;
        case 1:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            tio.c_cflag |= PARENB;
            break;
        case 3:
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 4:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return Fail("serial line setup: parity", EINVAL);
    }
    if (state.stopBits != 0) tio.c_cflag |= CSTOPB;
    // termios offers RTS handshake only as CRTSCTS, which also enables CTS output flow.
    if (state.outxCtsFlow || state.rtsControl == 2) tio.c_cflag |= CRTSCTS;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (state.outX) tio.c_iflag |= IXON;
    if (state.inX) tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(state.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(state.xoffChar);
    // With both at 0, read() returns at once with whatever is queued; Read supplies the waiting.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    // A standard rate goes in with the other settings. Otherwise tio keeps the speed from
    // tcgetattr, and the custom rate is applied after tcsetattr, which would put the old speed
    // back if it ran later.
    const auto standard = StandardRate(state.baudRate);
    if (standard) {
        cfsetispeed(&tio, *standard);
        cfsetospeed(&tio, *standard);
    }
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return Fail("serial line setup", errno);
    // Zeroed so that a rate accepted but read back differently, which sets no errno, fails with
    // EINVAL rather than a stale code.
    errno = 0;
    // A driver may take the speed without an error yet run at another one.
    if (!standard && !SetCustomBaudRate(fd_, state.baudRate))
        return Fail("serial line speed", errno != 0 ? errno : EINVAL);
    if (!ApplyModemLines(state)) return Fail("serial modem lines", errno);
    // The remembered values change only after every step succeeded. A failure above may leave
    // termios changed while GetLineState still reports the earlier parity and line controls.
    parity_ = state.parity;
    dtrControl_ = state.dtrControl;
    rtsControl_ = state.rtsControl;
    return true;
}

bool PosixSerialBackend::ApplyModemLines(const LineState& state) {
    // Handshake modes are driven by the kernel; only fixed levels are set.
    if (state.dtrControl <= 1 && !SetModemLine(fd_, TIOCM_DTR, state.dtrControl == 1)) return false;
    if (state.rtsControl <= 1 && !SetModemLine(fd_, TIOCM_RTS, state.rtsControl == 1)) return false;
    return true;
}

bool PosixSerialBackend::GetTimeLimits(TimeLimits& limits) {
    if (!IsOpen()) return Fail("serial time limits", EBADF);
    limits = limits_;
    return true;
}

// Limits are only stored here; Read, Write and Drain read them at each call.
bool PosixSerialBackend::SetTimeLimits(const TimeLimits& limits) {
    if (!IsOpen()) return Fail("serial time limits", EBADF);
    limits_ = limits;
    return true;
}

bool PosixSerialBackend::Read(std::uint8_t* buffer, int n, int& got) {
    got = 0;
    if (!IsOpen()) return Fail("serial read", EBADF);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("serial read", EINVAL);
    // No total limit means: hand over what is already there and return.
    const std::uint32_t totalMs =
        limits_.readTotalConstant + limits_.readTotalMultiplier * static_cast<std::uint32_t>(n);
    // Example: readTotalConstant 100 and multiplier 2 with n 50 give a 200 ms deadline.
    const Deadline deadline(LineClock(), totalMs);
    bool expired = false;
    // When time runs out the call returns true with got below n, so the caller sees a short read
    // rather than an error.
    while (got < n) {
        const ssize_t result = ::read(fd_, buffer + got, static_cast<size_t>(n - got));
        if (result > 0) {
            got += static_cast<int>(result);
            continue;
        }
        // With VMIN and VTIME at 0 an empty line reads as 0, not EAGAIN.
        if (result < 0 && errno == EINTR) continue;
        if (result < 0 && errno != EAGAIN) return Fail("serial read", errno);
        // After a poll that timed out, reads continue while data is there, and the first empty
        // read returns.
        const int waitMs = expired ? 0 : deadline.RemainingMs();
        if (waitMs == 0) return true;
        const Wait wait = WaitFor(POLLIN, waitMs, "serial read");
        // A hangup or poll error fails the call, with got holding the bytes already read.
        if (wait == Wait::kFailed) return false;
        expired = wait == Wait::kExpired;
    }
    return true;
}

bool PosixSerialBackend::Write(const std::uint8_t* buffer, int n, int& put) {
    put = 0;
    if (!IsOpen()) return Fail("serial write", EBADF);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("serial write", EINVAL);
    const std::uint32_t totalMs =
        limits_.writeTotalConstant + limits_.writeTotalMultiplier * static_cast<std::uint32_t>(n);
    // No total limit means: wait as long as the line needs.
    const Deadline deadline(LineClock(), totalMs == 0 ? -1 : static_cast<std::int64_t>(totalMs));
    bool expired = false;
    while (put < n) {
        const ssize_t result = ::write(fd_, buffer + put, static_cast<size_t>(n - put));
        if (result > 0) {
            put += static_cast<int>(result);
            continue;
        }
        if (result < 0 && errno == EINTR) continue;
        if (result < 0 && errno != EAGAIN) return Fail("serial write", errno);
        const int waitMs = expired ? 0 : deadline.RemainingMs();
        // The caller learns of the timeout only from put being below n.
        if (waitMs == 0) return true;
        const Wait wait = WaitFor(POLLOUT, waitMs, "serial write");
        if (wait == Wait::kFailed) return false;
        expired = wait == Wait::kExpired;
    }
    return true;
}

PosixSerialBackend::Wait PosixSerialBackend::WaitFor(short events, int waitMs, const char* operation) {
    pollfd pfd{fd_, events, 0};
    const int ready = poll(&pfd, 1, waitMs);
    // An interrupted poll is neither failure nor expiry: with ready below 0 it returns kReady, and
    // the caller simply retries.
    if (ready < 0 && errno != EINTR) {
        Fail(operation, errno);
        return Wait::kFailed;
    }
    // poll() reports these even when they were not asked for. Mapping them to EIO lets Fail mark
    // the link lost.
    if ((pfd.revents & (POLLERR | POLLNVAL | POLLHUP)) != 0) {
        Fail(operation, EIO);  // the other end is gone
        return Wait::kFailed;
    }
    // poll() sleeps on the system's time, which a test clock does not move:
    // a wait that ran its length ends the time limit whatever the clock says.
    return ready == 0 ? Wait::kExpired : Wait::kReady;
}

bool PosixSerialBackend::Drain() {
    if (!IsOpen()) return Fail("serial drain", EBADF);
    // tcdrain() has no time limit and would hang on a stalled line: watch
    // the output queue instead, allowing the time the queued bytes need at
    // the line speed plus the write limit.
    std::uint32_t rate = 0;
    // An unreadable or zero rate falls back to 9600, so the divisions below never divide by zero.
    if (!GetActualBaudRate(fd_, rate) || rate == 0) rate = 9600;
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return Fail("serial drain", errno);
    // Allows ten bit times per byte: 960 queued bytes at 9600 baud need 960*10*1000/9600 = 1000
    // ms, plus writeTotalConstant, plus 100 ms of slack.
    const auto budgetMs = static_cast<std::int64_t>(queued) * 10 * 1000 / rate + limits_.writeTotalConstant + 100;
    const Deadline deadline(LineClock(), budgetMs);
    while (queued > 0) {
        if (deadline.Passed()) return Fail("serial drain: output stalled", ETIMEDOUT);
        // The time the queued bytes need at the line speed, 1 to 20 ms a look.
        const auto sleepMs = std::clamp<std::int64_t>(static_cast<std::int64_t>(queued) * 10 * 1000 / rate, 1, 20);
        LineClock().SleepMs(static_cast<int>(sleepMs));
        // The queue is read again after each sleep, so the loop ends as soon as the driver reports
        // it empty.
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0) return Fail("serial drain", errno);
    }
    return true;
}

bool PosixSerialBackend::PurgeInput() {
    if (!IsOpen()) return Fail("serial purge", EBADF);
    // TCIFLUSH drops only received bytes not yet read; queued output is untouched.
    return tcflush(fd_, TCIFLUSH) == 0 || Fail("serial purge", errno);
}

bool PosixSerialBackend::InputQueue(int& count) {
    count = 0;
    if (!IsOpen()) return Fail("serial input queue", EBADF);
    if (ioctl(fd_, FIONREAD, &count) != 0) return Fail("serial input queue", errno);
    // A pseudo-terminal whose other side went away reports nothing queued
    // forever; report the dead line instead.
    pollfd pfd{fd_, POLLIN, 0};
    // The hangup check runs only when nothing is queued, so bytes still waiting can be read first.
    if (count == 0 && poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        return Fail("serial input queue: line hung up", EIO);
    return true;
}

bool PosixSerialBackend::WaitReadable(int ms) {
    if (!IsOpen()) return false;
    pollfd pfd{fd_, POLLIN, 0};
    // Returns true when data arrived, the wait timed out or poll was interrupted. It returns false
    // when closed, on a poll error or on a dead line, and records nothing through Fail.
    if (poll(&pfd, 1, ms) < 0 && errno != EINTR) return false;
    // A dead line wakes poll at once; let the caller sleep instead of spin.
    return (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
}

// Each call makes a new, closed back end; other operations fail with EBADF until Open or Adopt
// succeeds.
std::unique_ptr<SerialBackend> CreatePlatformSerialBackend() { return std::make_unique<PosixSerialBackend>(); }

// Port numbers go through the same COM-name parsing as Open, so the environment override applies
// here too.
std::optional<std::string> SerialPortDevice(int port) { return ResolveSerialDevice(SerialPortName(port).c_str()); }

}  // namespace morvane::transport
