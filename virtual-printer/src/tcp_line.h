// The printer's network port: one listening TCP socket and at most one host
// connection, as a real printer's network interface serves one host at a
// time. Only the serving thread touches it.
#pragma once

#include <cstdint>
#include <string>

#include "morvane/printer_options.h"

namespace morvane::virtualprinter {

class TcpLine {
public:
    TcpLine() = default;
    ~TcpLine() { Close(); }
    TcpLine(const TcpLine&) = delete;
    TcpLine& operator=(const TcpLine&) = delete;

    // Binds to the first of the host's addresses that takes it and listens;
    // false (with errno set) when none does.
    bool Listen(const ListenAddress& address);
    // Closes the connection and the listening socket.
    void Close();

    int Listener() const { return listener_; }
    int Connection() const { return connection_; }  // -1 while no host is connected
    // The address bound, as host:port with an IPv6 address in brackets.
    const std::string& BoundAddress() const { return boundAddress_; }
    uint16_t BoundPort() const { return boundPort_; }

    // Takes the connections waiting: the first becomes the connection when
    // none is served; every other is reset at once, so its host sees a
    // refusal rather than a printer that never answers. False when a
    // connection is still waiting but cannot be taken (out of descriptors).
    bool AcceptWaiting();
    // Lets the host go; false when none was connected.
    bool Drop();

private:
    int listener_ = -1;
    int connection_ = -1;
    std::string boundAddress_;
    uint16_t boundPort_ = 0;
};

}  // namespace morvane::virtualprinter
