#pragma once

#include <optional>
#include <string>

#include "transport/serial_backend.h"

namespace morvane::transport {

// Maps a port name ("COM3" or "\\.\COM12") to a device path: the value of
// the environment variable MORVANE_COM<n> when set, else /dev/ttyS<n-1>.
// Port 0 and names of another form have no device.
std::optional<std::string> ResolveSerialDevice(const char* portName);

// termios back end. The descriptor stays non-blocking; the time limits are
// kept here, on the library's clock, and enforced with poll(), since
// termios has only inter-byte timers. Every failure is traced with its
// error number and kept for LastError().
class PosixSerialBackend final : public SerialBackend {
public:
    PosixSerialBackend() = default;
    ~PosixSerialBackend() override;
    PosixSerialBackend(const PosixSerialBackend&) = delete;
    PosixSerialBackend& operator=(const PosixSerialBackend&) = delete;

    bool Open(const char* deviceName) override;
    // Takes over a descriptor opened for reading and writing, non-blocking
    // and without controlling terminal, as Open() would have opened it;
    // refused (and closed) when it is no terminal or in use elsewhere.
    bool Adopt(int fd);
    bool IsOpen() const override { return fd_ >= 0; }
    bool Close() override;
    bool GetLineState(LineState& state) override;
    bool SetLineState(const LineState& state) override;
    bool GetTimeLimits(TimeLimits& limits) override;
    bool SetTimeLimits(const TimeLimits& limits) override;
    bool Read(std::uint8_t* buffer, int n, int& got) override;
    bool Write(const std::uint8_t* buffer, int n, int& put) override;
    bool Drain() override;
    bool PurgeInput() override;
    bool InputQueue(int& count) override;
    bool WaitReadable(int ms) override;
    int LastError() const override { return lastError_; }
    bool LinkLost() const override { return linkLost_; }

private:
    bool ApplyModemLines(const LineState& state);
    // Records and traces why an operation failed; always false.
    bool Fail(const char* operation, int error);
    enum class Wait { kReady, kExpired, kFailed };
    // poll() for the events for at most waitMs (-1: no limit).
    Wait WaitFor(short events, int waitMs, const char* operation);

    int fd_ = -1;
    int lastError_ = 0;
    bool linkLost_ = false;
    TimeLimits limits_;
    // termios does not report how DTR and RTS are driven; remember it.
    std::uint8_t dtrControl_ = 1;
    std::uint8_t rtsControl_ = 1;
    std::uint8_t parity_ = 0;
};

}  // namespace morvane::transport
