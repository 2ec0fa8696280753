// The host's end of a virtual printer line, opened the way a serial port
// driver opens it (plain POSIX open of the slave and raw termios), or a TCP
// connection to the printer's network port.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/test_bytes.h"

namespace morvane::virtualprinter::testing {

using morvane::test::Bytes;
using morvane::test::Concat;
using morvane::test::Frame;
using morvane::test::Text;

// Generous bound so that a printer that never answers fails the test
// instead of hanging it; replies normally arrive within microseconds.
inline constexpr std::chrono::milliseconds kPatience{5000};

class HostLine {
public:
    explicit HostLine(const std::string& devicePath);
    // Connects to a TCP port; IsOpen() tells whether the connection was made
    // (a printer serving another host accepts and then resets it).
    HostLine(const std::string& host, uint16_t port);
    ~HostLine();
    HostLine(const HostLine&) = delete;
    HostLine& operator=(const HostLine&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    bool Write(const Bytes& bytes);
    // Reads until count bytes have arrived or kPatience has passed; returns
    // what arrived, so a short reply shows up as a mismatch.
    Bytes Read(std::size_t count);
    // What is readable right now, without waiting.
    Bytes ReadAvailable();
    // Waits (at most kPatience) for the line to report a hang-up.
    bool WaitForHangUp();
    // TCP: waits (at most kPatience) for the printer to close or reset the
    // connection; false when it sent anything instead, or kept it open.
    bool WaitForClose();

private:
    int fd_ = -1;
    bool socket_ = false;
};

}  // namespace morvane::virtualprinter::testing
