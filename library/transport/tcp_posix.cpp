#include "transport/tcp_posix.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "transport/address.h"
#include "transport/deadline.h"
#include "transport/trace.h"

namespace morvane::transport {
namespace {

// A printer switched off or unplugged is noticed within about half a
// minute even while the library only waits for it.
constexpr int kKeepAliveIdleS = 10;
constexpr int kKeepAliveIntervalS = 5;
constexpr int kKeepAliveProbes = 3;

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) freeaddrinfo(first);
    }
};

void TuneConnection(int fd) {
    const int on = 1;
    // The framed protocol waits for an acknowledgement after every frame:
    // holding a small frame back for more would stall each exchange.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepAliveIdleS, sizeof kKeepAliveIdleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepAliveIntervalS, sizeof kKeepAliveIntervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepAliveProbes, sizeof kKeepAliveProbes);
}

}  // namespace

bool PosixTcpBackend::Open(const char* address) {
    if (IsOpen()) return Fail("connect", EBUSY);
    const auto parsed = address != nullptr ? ParseLineAddress(address) : std::nullopt;
    if (!parsed || parsed->kind != LineAddress::Kind::kTcp) return Fail("connect: not a TCP address", EINVAL);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList addresses;
    const std::string service = std::to_string(parsed->number);
    if (const int error = getaddrinfo(parsed->text.c_str(), service.c_str(), &hints, &addresses.first); error != 0) {
        if (TraceEnabled()) Trace("tcp resolve %s failed: %s\n", parsed->text.c_str(), gai_strerror(error));
        return Fail("resolve", error == EAI_SYSTEM ? errno : EHOSTUNREACH);
    }

    // One time limit for all the host's addresses, tried in the resolver's
    // order.
    const Deadline deadline(LineClock(), kConnectTimeLimitMs);
    int lastError = EHOSTUNREACH;
    for (const addrinfo* entry = addresses.first; entry != nullptr; entry = entry->ai_next) {
        const int fd =
            ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int error = 0;
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd pfd{fd, POLLOUT, 0};
                int ready = 0;
                do {
                    ready = poll(&pfd, 1, deadline.RemainingMs());
                } while (ready < 0 && errno == EINTR);
                socklen_t length = sizeof error;
                if (ready == 0)
                    error = ETIMEDOUT;
                else if (ready < 0)
                    error = errno;
                else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
            }
        }
        if (error == 0) {
            TuneConnection(fd);
            Adopt(fd);
            return true;
        }
        ::close(fd);
        lastError = error;
        if (error == ETIMEDOUT || deadline.Passed()) break;
    }
    return Fail("connect", lastError);
}

ssize_t PosixTcpBackend::ReadSome(std::uint8_t* buffer, std::size_t n) { return ::recv(Descriptor(), buffer, n, 0); }

// A peer that has gone must fail the write, not end the program.
ssize_t PosixTcpBackend::WriteSome(const std::uint8_t* buffer, std::size_t n) {
    return ::send(Descriptor(), buffer, n, MSG_NOSIGNAL);
}

}  // namespace morvane::transport
