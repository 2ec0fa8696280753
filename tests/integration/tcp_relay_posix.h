#pragma once

#include <string>
#include <thread>

namespace morvane::test {

// A printer on the network for the tests: listens on the loopback address
// of one family and relays every connection, one at a time, to a device
// (the virtual printer's pseudo-terminal), byte for byte both ways.
class TcpRelay {
public:
    // family: AF_INET or AF_INET6.
    TcpRelay(std::string device, int family);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // False when the family has no loopback address here.
    bool Listening() const { return listener_ >= 0; }
    int Port() const { return port_; }
    // "tcp://127.0.0.1:port" or "tcp://[::1]:port".
    std::string Address() const;

private:
    void Run();
    void Serve(int connection);

    std::string device_;
    int family_;
    int listener_ = -1;
    int port_ = 0;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// A loopback port on which nothing listens (bound, then let go).
int ClosedLoopbackPort();

}  // namespace morvane::test
