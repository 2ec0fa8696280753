#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "transport/clock.h"

namespace morvane::transport {

// Line settings in the form the serial logic works with (the classic
// device-control-block model: speed, framing, flow-control and modem-line
// bits). Each back end maps it onto its platform.
struct LineState {
    std::uint32_t baudRate = 115200;
    std::uint8_t byteSize = 8;  // data bits
    std::uint8_t parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::uint8_t stopBits = 0;  // 0 one, 1 one and a half, 2 two
    bool binary = true;
    bool outxCtsFlow = false;     // CTS output flow control
    bool outxDsrFlow = false;     // DSR output flow control
    std::uint8_t dtrControl = 1;  // 0 disabled (low), 1 enabled (high), 2 handshake
    bool dsrSensitivity = false;
    bool outX = false;  // XON/XOFF output flow control
    bool inX = false;   // XON/XOFF input flow control
    bool nullStrip = false;
    std::uint8_t rtsControl = 1;  // 0 disabled (low), 1 enabled (high), 2 handshake, 3 toggle
    bool abortOnError = false;
    char xonChar = 0x11;
    char xoffChar = 0x13;
};

// Time limits of the port in milliseconds. A read or write gives up when
// its total limit (multiplier x bytes + constant) has passed.
struct TimeLimits {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// The platform operations the serial port needs. Each returns true on
// success. One implementation per platform, each in its own files
// (serial_posix, serial_win32), picked by the build.
class SerialBackend {
public:
    virtual ~SerialBackend() = default;
    // Opens the named device for reading and writing, exclusively, with no
    // controlling terminal and synchronous transfers.
    virtual bool Open(const char* deviceName) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool GetLineState(LineState& state) = 0;
    virtual bool SetLineState(const LineState& state) = 0;
    virtual bool GetTimeLimits(TimeLimits& limits) = 0;
    virtual bool SetTimeLimits(const TimeLimits& limits) = 0;
    // Reads up to n bytes within the read time limit; got = count moved.
    virtual bool Read(std::uint8_t* buffer, int n, int& got) = 0;
    // Writes n bytes within the write time limit; put = count moved.
    virtual bool Write(const std::uint8_t* buffer, int n, int& put) = 0;
    // Waits until written bytes have left the port.
    virtual bool Drain() = 0;
    virtual bool PurgeInput() = 0;
    // Clears a pending line error and reports the bytes waiting.
    virtual bool InputQueue(int& count) = 0;
    // Sleeps until input arrives or ms pass. False when the back end
    // cannot wait that way (the caller then sleeps the whole time).
    virtual bool WaitReadable(int /*ms*/) { return false; }
    // The operating system's error number of the last failed operation; 0
    // when unknown.
    virtual int LastError() const { return 0; }
    // Whether the line found its other end gone since it was opened: a
    // network peer that closed or reset the connection, a terminal hung
    // up, a device unplugged. A time limit that ran out is no such
    // finding: a printer may only be slow. A new open clears it.
    virtual bool LinkLost() const { return false; }

    // The clock the back end's time limits and sleeps count with: the
    // stream that owns the back end hands over its own.
    void UseClock(Clock& clock) { clock_ = &clock; }

protected:
    Clock& LineClock() const { return *clock_; }

private:
    Clock* clock_ = &SystemClock();
};

// The serial back end of the platform the library is built for.
std::unique_ptr<SerialBackend> CreatePlatformSerialBackend();

// The name a numbered port gets: "COM%d" up to 9, "\\.\COM%d" from 10 on
// (the only form Windows opens those by).
std::string SerialPortName(int port);

// The device the platform's back end opens for a numbered port, resolved
// as Open() resolves the port's name; nothing when it stands for none.
std::optional<std::string> SerialPortDevice(int port);

}  // namespace morvane::transport
