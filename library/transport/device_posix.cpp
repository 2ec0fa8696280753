/*
 * Opens a device path for the serial logic and routes every later call to one of two handlers
 * chosen at open time. The device must be a character device. A terminal is handed to an owned
 * PosixSerialBackend that runs the termios line, and every call then goes to it. Any other
 * character device gets an exclusive flock and is served by the inherited PosixDescriptorLine
 * code. Whether terminal_ is set decides each forwarding; openError_ keeps the reason an open was
 * refused before either handler took the descriptor.
 */
#include "transport/device_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "transport/system_error.h"

namespace morvane::transport {

bool PosixDeviceBackend::Open(const char* path) {
    // Cleared first so that an error from an earlier refused open does not outlive a new attempt.
    openError_ = 0;
    // Each refusal records the error for LastError(), traces it, and yields false, so every early
    // return leaves the same state.
    const auto refuse = [this](const char* operation, int error) {
        openError_ = error;
        TraceSystemError(operation, error);
        return false;
    };
    // EBUSY while either handler holds a line: a second open would orphan the first descriptor.
    if (IsOpen()) return refuse("device open", EBUSY);
    if (path == nullptr) return refuse("device open", EINVAL);
    struct stat status {};
    // errno is read right after the failing stat, before any other call can overwrite it.
    if (::stat(path, &status) != 0) return refuse("device open", errno);
    // Only a character device is a line; a file or a folder is a mistake.
    if (!S_ISCHR(status.st_mode)) return refuse("device open: not a character device", ENODEV);
    // Opened once, then judged: a second open of a terminal would move its
    // modem lines, and of a pseudo-terminal would hang up its other side.
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse("device open", errno);
    // From here on the terminal object owns the descriptor, and it runs its time limits on this
    // back end's clock.
    if (isatty(fd)) {
        terminal_ = std::make_unique<PosixSerialBackend>();
        terminal_->UseClock(LineClock());
        if (terminal_->Adopt(fd)) return true;
        // A refused adoption reports the terminal's own error; terminal_ is then dropped so that
        // IsTerminal() and the forwarders fall back to the base line.
        openError_ = terminal_->LastError();
        terminal_.reset();
        return false;
    }
    // A printer-class device has no exclusive mode of its own; the lock
    // keeps out every process that also takes it.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may set errno itself.
        const int error = errno;
        ::close(fd);
        return refuse("device open: lock", error);
    }
    Adopt(fd);
    return true;
}

bool PosixDeviceBackend::Close() {
    // For a terminal, the base line never held the descriptor, so only the terminal object is
    // closed; resetting it lets the next Open take either path.
    if (!terminal_) return PosixDescriptorLine::Close();
    const bool closed = terminal_->Close();
    terminal_.reset();
    return closed;
}

int PosixDeviceBackend::LastError() const {
    if (terminal_) return terminal_->LastError();
    // An open refusal outranks the base line's error, because no descriptor was adopted to fail
    // later.
    return openError_ != 0 ? openError_ : PosixDescriptorLine::LastError();
}

bool PosixDeviceBackend::LinkLost() const {
    // Each forwarder below picks the handler by whether terminal_ is set, so a call made while
    // closed reaches the base line.
    return terminal_ ? terminal_->LinkLost() : PosixDescriptorLine::LinkLost();
}

bool PosixDeviceBackend::GetLineState(LineState& state) {
    return terminal_ ? terminal_->GetLineState(state) : PosixDescriptorLine::GetLineState(state);
}

bool PosixDeviceBackend::SetLineState(const LineState& state) {
    return terminal_ ? terminal_->SetLineState(state) : PosixDescriptorLine::SetLineState(state);
}

bool PosixDeviceBackend::GetTimeLimits(TimeLimits& limits) {
    return terminal_ ? terminal_->GetTimeLimits(limits) : PosixDescriptorLine::GetTimeLimits(limits);
}

bool PosixDeviceBackend::SetTimeLimits(const TimeLimits& limits) {
    return terminal_ ? terminal_->SetTimeLimits(limits) : PosixDescriptorLine::SetTimeLimits(limits);
}

bool PosixDeviceBackend::Read(std::uint8_t* buffer, int n, int& got) {
    return terminal_ ? terminal_->Read(buffer, n, got) : PosixDescriptorLine::Read(buffer, n, got);
}

bool PosixDeviceBackend::Write(const std::uint8_t* buffer, int n, int& put) {
    return terminal_ ? terminal_->Write(buffer, n, put) : PosixDescriptorLine::Write(buffer, n, put);
}

bool PosixDeviceBackend::Drain() { return terminal_ ? terminal_->Drain() : PosixDescriptorLine::Drain(); }

bool PosixDeviceBackend::PurgeInput() {
    return terminal_ ? terminal_->PurgeInput() : PosixDescriptorLine::PurgeInput();
}

bool PosixDeviceBackend::InputQueue(int& count) {
    return terminal_ ? terminal_->InputQueue(count) : PosixDescriptorLine::InputQueue(count);
}

bool PosixDeviceBackend::WaitReadable(int ms) {
    return terminal_ ? terminal_->WaitReadable(ms) : PosixDescriptorLine::WaitReadable(ms);
}

}  // namespace morvane::transport
