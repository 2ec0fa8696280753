/*
 * Parses "tcp:" listen addresses and runs the printer's TCP endpoint. ParseListenAddress turns the
 * option text into a host and port, Listen resolves the host and binds the first address that
 * accepts, AcceptWaiting takes waiting connections and keeps at most one, and Drop and Close
 * release the descriptors. Both kinds of socket are non-blocking and close-on-exec, so the serving
 * loop can poll them and AcceptWaiting can drain the queue until accept would block.
 */
#include "tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>

namespace morvane::virtualprinter {
namespace {

constexpr int kBacklog = 4;
// Used when the text names no host, so "tcp:9100" and "tcp::9100" both listen only on the local
// machine.
constexpr const char* kLoopback = "127.0.0.1";

// Resetting to -1 lets Close run twice and keeps the "< 0" checks elsewhere accurate.
void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A host that is turned away gets a reset, not an orderly close that could
// pass for a printer that has nothing to say.
void Refuse(int fd) {
    // Linger on with a zero timeout makes close send a reset and discard unsent data.
    const linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(fd);
}

bool DescribeBound(int fd, std::string& address, uint16_t& port) {
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return false;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (bound.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(bound);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text.data(), text.size());
        port = ntohs(in6.sin6_port);
        address = "[" + std::string(text.data()) + "]:" + std::to_string(port);
    } else {
        const auto& in4 = reinterpret_cast<const sockaddr_in&>(bound);
        ::inet_ntop(AF_INET, &in4.sin_addr, text.data(), text.size());
        port = ntohs(in4.sin_port);
        address = std::string(text.data()) + ":" + std::to_string(port);
    }
    return true;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    constexpr std::string_view kScheme = "tcp:";
    if (!text.starts_with(kScheme)) return std::nullopt;
    text.remove_prefix(kScheme.size());
    ListenAddress address;
    std::string_view portText = text;
    // Splitting at the last colon keeps an IPv6 address whole: "[::1]:9100" gives host "[::1]" and
    // port "9100".
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        std::string_view host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (host.starts_with('[') || host.ends_with(']')) {
            // A lone bracket, or "[]" with nothing inside, is rejected.
            if (host.size() < 3 || !host.starts_with('[') || !host.ends_with(']')) return std::nullopt;
            host = host.substr(1, host.size() - 2);
        }
        // Neither a URL nor a path: only a name or an address.
        if (host.find_first_of("/ \t") != std::string_view::npos) return std::nullopt;
        address.host = host;
    }
    if (address.host.empty()) address.host = kLoopback;
    unsigned port = 0;
    // from_chars into an unsigned rejects a sign, and the checks below reject empty text, trailing
    // characters such as "9100x" and values over 65535; 0 is accepted and lets the kernel pick a
    // port.
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc{} || end != portText.data() + portText.size() || port > 65535)
        return std::nullopt;
    address.port = static_cast<uint16_t>(port);
    return address;
}

bool TcpLine::Listen(const ListenAddress& address) {
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    if (const int status = ::getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); status != 0) {
        // getaddrinfo returns EAI codes rather than setting errno, so only EAI_SYSTEM keeps the
        // errno it left.
        errno = status == EAI_SYSTEM ? errno : EADDRNOTAVAIL;
        return false;
    }
    int lastError = EADDRNOTAVAIL;
    // Setting listener_ ends the loop at the first address that binds, listens and reports its
    // name.
    for (const addrinfo* at = found; at != nullptr && listener_ < 0; at = at->ai_next) {
        listener_ = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
        if (listener_ < 0) {
            lastError = errno;
            continue;
        }
        // A printer restarted on its port must not wait for the old
        // connections to time out.
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(listener_, at->ai_addr, at->ai_addrlen) != 0 || ::listen(listener_, kBacklog) != 0 ||
            !DescribeBound(listener_, boundAddress_, boundPort_)) {
            lastError = errno;
            CloseFd(listener_);
        }
    }
    ::freeaddrinfo(found);
    // When every address fails, callers see the error from the last attempt.
    if (listener_ < 0) errno = lastError;
    return listener_ >= 0;
}

void TcpLine::Close() {
    CloseFd(connection_);
    CloseFd(listener_);
}

bool TcpLine::AcceptWaiting() {
    for (;;) {
        // Loops until accept would block; any other error leaves the connection waiting in the
        // queue.
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (connection_ >= 0) {
            Refuse(fd);
            continue;
        }
        // Replies are a few bytes each and a host waits for every one.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connection_ = fd;
    }
}

bool TcpLine::Drop() {
    // The listener stays open, so the next host can connect.
    if (connection_ < 0) return false;
    CloseFd(connection_);
    return true;
}

}  // namespace morvane::virtualprinter
