#pragma once

#include "transport/descriptor_line_posix.h"

namespace morvane::transport {

// A printer on the network: a TCP stream to "tcp://host[:port]", which
// carries the printer's bytes exactly as a serial line does. The connect
// gives up after kConnectTimeLimitMs over all the host's addresses; the
// connection sends small writes at once and notices a peer that vanished.
class PosixTcpBackend final : public PosixDescriptorLine {
public:
    static constexpr int kConnectTimeLimitMs = 3000;

    // address: "tcp://host[:port]"; a name is resolved, IPv4 or IPv6.
    bool Open(const char* address) override;

protected:
    ssize_t ReadSome(std::uint8_t* buffer, std::size_t n) override;
    ssize_t WriteSome(const std::uint8_t* buffer, std::size_t n) override;
    bool EndOfInputMeansHangUp() const override { return true; }
    const char* Kind() const override { return "tcp"; }
};

}  // namespace morvane::transport
