#pragma once

#include <cstdint>
#include <memory>

#include "transport/serial_backend.h"
#include "transport/stream.h"

namespace morvane::transport {

// The serial port as a Stream. Line settings are recorded while the port
// is closed and applied at once while it is open.
class RS232Stream : public Stream {
public:
    static constexpr int kDeviceNameSize = 260;

    // The clock counts the line's time limits and waits; it must outlive
    // the stream.
    explicit RS232Stream(std::unique_ptr<SerialBackend> backend = CreatePlatformSerialBackend(),
                         Clock& clock = SystemClock());
    ~RS232Stream() override;
    RS232Stream(const RS232Stream&) = delete;
    RS232Stream& operator=(const RS232Stream&) = delete;

    int Available() override;
    int Read(std::uint8_t* buffer, int n) override;
    int Write(const std::uint8_t* buffer, int n) override;
    int Flush() override;
    int PurgeInput() override;
    void WaitForInput(int ms) override;
    Clock& GetClock() override { return clock_; }

    // "COM%d" for ports up to 9, "\\.\COM%d" from 10 on; -5 while open.
    int SetPortNumber(int port);
    // The name the back end opens as it stands (a device path, an
    // address); -5 while open, -9 when it does not fit.
    int SetDeviceName(const char* name);
    int SetBaudRate(int baudRate);
    int SetByteSize(int byteSize);
    int SetParity(int parity);
    int SetStopBits(int stopBits);
    int SetReadTimeout(int ms);
    int SetWriteTimeout(int ms);
    // 0 none, 1 RTS/CTS, 2 XON/XOFF; acts on an open port only (-10 closed).
    int SetFlowControl(int mode);

    // 0, -5 already open, -3 cannot be opened or configured.
    int Open();
    int Close();

    bool IsOpen() const { return backend_->IsOpen(); }
    const char* DeviceName() const { return deviceName_; }
    int BaudRate() const { return baudRate_; }
    int ReadTimeout() const { return readTimeoutMs_; }
    int WriteTimeout() const { return writeTimeoutMs_; }
    SerialBackend& Backend() { return *backend_; }
    // Whether the back end found the line's other end gone since the open.
    bool LinkLost() const { return backend_->LinkLost(); }
    // Puts another back end in place of the platform's (an in-memory line
    // for measurements). Only while closed; false when open.
    bool ReplaceBackend(std::unique_ptr<SerialBackend> backend);
    // Puts another back end in place and hands back the one it replaces;
    // only while closed (while open: nothing changes, the new one comes
    // back).
    std::unique_ptr<SerialBackend> ExchangeBackend(std::unique_ptr<SerialBackend> backend);

private:
    // The code of the back end's last failure on an open line.
    int LineFailure() const;
    // Closed: record. Open: apply through the line state, record on success.
    template <typename Apply>
    int ChangeLineState(Apply apply);
    template <typename Apply>
    int ChangeTimeLimits(Apply apply);

    std::unique_ptr<SerialBackend> backend_;
    Clock& clock_;
    char deviceName_[kDeviceNameSize] = "COM1";
    int baudRate_ = 115200;
    std::uint8_t byteSize_ = 8;
    std::uint8_t parity_ = 0;
    std::uint8_t stopBits_ = 0;
    int readTimeoutMs_ = 0;
    int writeTimeoutMs_ = 0;
    // The last thing done on the line was a purge of its input.
    bool inputPurged_ = false;
};

}  // namespace morvane::transport
