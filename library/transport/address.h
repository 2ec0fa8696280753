#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane::transport {

// Where a printer is reached, as an application writes it:
//   "3", "COM3", "\\.\COM12"   a numbered port, resolved as the opens by
//                              number resolve it
//   "/dev/ttyUSB0"             a device by its path (a terminal, or a
//                              character device without line settings)
//   "tcp://host[:port]"        a TCP stream; IPv6 literals in brackets
struct LineAddress {
    enum class Kind { kPort, kDevice, kTcp };
    Kind kind = Kind::kPort;
    // kPort: the port number; kTcp: the TCP port.
    int number = 0;
    // kDevice: the path; kTcp: the host name or literal, brackets removed.
    std::string text;

    friend bool operator==(const LineAddress&, const LineAddress&) = default;
};

inline constexpr int kDefaultTcpPort = 9100;
inline constexpr int kHighestPortNumber = 99999;
// A device path fits the serial port's device name with its terminator.
inline constexpr std::size_t kLongestDevicePath = 259;

// The address in the text, or nothing when the text is not one of the
// forms above (blanks, a port of 0, a relative path, a TCP port out of
// range or anything after the host and port are all refused). Names are
// not resolved here.
std::optional<LineAddress> ParseLineAddress(std::string_view text);

}  // namespace morvane::transport
