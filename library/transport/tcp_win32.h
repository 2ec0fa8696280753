#pragma once

#include <winsock2.h>

#include <cstdint>
#include <vector>

#include "transport/serial_backend.h"

namespace morvane::transport {

// Holds Windows Sockets started for as long as the object lives. The
// system counts startups itself, so every connection holds its own and no
// state of the process is needed to know when the last one ends.
class WinsockUse {
public:
    WinsockUse();
    ~WinsockUse();
    WinsockUse(const WinsockUse&) = delete;
    WinsockUse& operator=(const WinsockUse&) = delete;

    // 0 when sockets can be used; else why not (a Windows Sockets error).
    int Error() const { return error_; }

private:
    int error_ = 0;
};

// A printer on the network: a TCP stream to "tcp://host[:port]", which
// carries the printer's bytes exactly as a serial line does. The connect
// gives up after kConnectTimeLimitMs over all the host's addresses; the
// connection sends small writes at once and notices a peer that vanished.
// The socket is non-blocking: the time limits are kept on the library's
// clock and waited for with select(). A line state is kept only to be
// reported back. Errors are Windows Sockets error numbers (WSAECONNRESET
// for a peer that closed the connection).
class Win32TcpBackend final : public SerialBackend {
public:
    static constexpr int kConnectTimeLimitMs = 3000;

    Win32TcpBackend() = default;
    ~Win32TcpBackend() override;
    Win32TcpBackend(const Win32TcpBackend&) = delete;
    Win32TcpBackend& operator=(const Win32TcpBackend&) = delete;

    // address: "tcp://host[:port]"; a name is resolved, IPv4 or IPv6.
    bool Open(const char* address) override;
    bool IsOpen() const override { return socket_ != INVALID_SOCKET; }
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
    // The other end closed or reset the connection, or it broke.
    bool LinkLost() const override { return linkLost_; }

private:
    enum class Step { kData, kNothing, kFailed };
    enum class Ready { kReady, kTimedOut, kFailed };

    // Records and traces why an operation failed; always false.
    bool Fail(const char* operation, int error);
    // One non-blocking read into the look-ahead.
    Step ReadAhead();
    // Sleeps until the socket can be read (or written), or ms pass (-1: no
    // limit).
    Ready Wait(bool forWriting, int ms);

    WinsockUse winsock_;
    SOCKET socket_ = INVALID_SOCKET;
    int lastError_ = 0;
    bool linkLost_ = false;
    LineState state_;
    TimeLimits limits_;
    // Bytes read ahead to tell how many wait: a socket's own count is not
    // what a later read is sure to get.
    std::vector<std::uint8_t> ahead_;
};

}  // namespace morvane::transport
