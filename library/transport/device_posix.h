#pragma once

#include <memory>

#include "transport/descriptor_line_posix.h"
#include "transport/serial_posix.h"

namespace morvane::transport {

// A device given by its path. A terminal (a serial adapter, a modem-class
// or Bluetooth serial device) gets the termios line as a numbered port
// does; any other character device (a USB printer-class device) is used
// with plain reads and writes.
class PosixDeviceBackend final : public PosixDescriptorLine {
public:
    PosixDeviceBackend() = default;

    bool Open(const char* path) override;
    bool IsOpen() const override { return terminal_ ? terminal_->IsOpen() : PosixDescriptorLine::IsOpen(); }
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
    int LastError() const override;
    bool LinkLost() const override;

    // Whether the open device is a terminal with line settings.
    bool IsTerminal() const { return terminal_ != nullptr; }

private:
    std::unique_ptr<PosixSerialBackend> terminal_;
    // The error of an open refused before either kind took the device.
    int openError_ = 0;
};

}  // namespace morvane::transport
