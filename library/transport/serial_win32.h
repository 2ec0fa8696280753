#pragma once

#include <windows.h>

#include "transport/serial_backend.h"

namespace morvane::transport {

// Win32 communications back end: a COM port opened synchronously; the line
// state is the port's DCB and the time limits are its COMMTIMEOUTS, so the
// driver enforces them. Every failure is traced with its GetLastError value
// and kept for LastError().
class Win32SerialBackend final : public SerialBackend {
public:
    Win32SerialBackend() = default;
    ~Win32SerialBackend() override;
    Win32SerialBackend(const Win32SerialBackend&) = delete;
    Win32SerialBackend& operator=(const Win32SerialBackend&) = delete;

    // deviceName: "COM3" or "\\.\COM12". A COM port admits one open handle.
    bool Open(const char* deviceName) override;
    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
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
    int LastError() const override { return static_cast<int>(lastError_); }
    bool LinkLost() const override { return linkLost_; }

private:
    // Records and traces why an operation failed; always false.
    bool Fail(const char* operation, DWORD error);
    bool FailLast(const char* operation) { return Fail(operation, GetLastError()); }
    bool ApplyModemLines(const LineState& state);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD lastError_ = 0;
    bool linkLost_ = false;
};

}  // namespace morvane::transport
