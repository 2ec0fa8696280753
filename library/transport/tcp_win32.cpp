/*
 * Carries a printer's bytes over a non-blocking Windows socket behind the serial backend
 * interface. Open resolves the address and tries each result under one shared connect deadline.
 * After that, Read, PurgeInput and InputQueue all draw on ahead_, which ReadAhead fills with one
 * non-blocking recv, so a count from InputQueue is made of bytes already held. Read and Write loop
 * over non-blocking calls and sleep in select() through Wait, bounded by deadlines built from
 * limits_ on the library's clock. Every failure passes through Fail, which records lastError_,
 * marks a lost link for connection errors on an open socket, and traces.
 */
#include "transport/tcp_win32.h"

#include <mstcpip.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "transport/address.h"
#include "transport/deadline.h"
#include "transport/system_error.h"
#include "transport/trace.h"

namespace morvane::transport {
namespace {

// A printer switched off or unplugged is noticed within about half a
// minute even while the library only waits for it (the system sends its
// own number of probes, every interval).
constexpr ULONG kKeepAliveIdleMs = 10000;
constexpr ULONG kKeepAliveIntervalMs = 5000;
constexpr DWORD kKeepAliveProbes = 3;

// The size of one recv into the look-ahead; a long read may take several chunks.
constexpr std::size_t kAheadSize = 4096;
// A purge reads what is queued, but stops at this much so that a peer
// sending without end cannot keep it going.
constexpr std::size_t kPurgeLimit = 1 << 20;

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList() {
        if (first != nullptr) freeaddrinfo(first);
    }
};

void TuneConnection(SOCKET socket) {
    const BOOL on = TRUE;
    // The framed protocol waits for an acknowledgement after every frame:
    // holding a small frame back for more would stall each exchange.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on);
    // The first field switches keepalive on, and the times are in milliseconds: the first probe
    // follows 10 s of silence and repeats every 5 s. None of these results is checked, so a
    // connection whose tuning fails is still adopted.
    tcp_keepalive keepAlive{1, kKeepAliveIdleMs, kKeepAliveIntervalMs};
    DWORD returned = 0;
    WSAIoctl(socket, SIO_KEEPALIVE_VALS, &keepAlive, sizeof keepAlive, nullptr, 0, &returned, nullptr, nullptr);
#ifdef TCP_KEEPCNT
    // Older systems have no such option and keep their own count.
    setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&kKeepAliveProbes),
               sizeof kKeepAliveProbes);
#else
    static_cast<void>(kKeepAliveProbes);
#endif
}

// Splits ms into the seconds and microseconds select() takes: 2500 ms gives 2 s and 500000 us.
timeval Interval(int ms) {
    timeval interval{};
    interval.tv_sec = ms / 1000;
    interval.tv_usec = (ms % 1000) * 1000;
    return interval;
}

// Counts in this interface are int, so a look-ahead larger than INT_MAX is reported as INT_MAX.
int ClampedSize(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

}  // namespace

// Requests Windows Sockets 2.2. A non-zero result is kept, and every Open then fails with it.
WinsockUse::WinsockUse() {
    WSADATA data;
    error_ = WSAStartup(MAKEWORD(2, 2), &data);
}

WinsockUse::~WinsockUse() {
    // Only a startup that succeeded is matched by a cleanup.
    if (error_ == 0) WSACleanup();
}

// The destructor body runs before the winsock_ member is destroyed, so the socket is closed while
// sockets are still started.
Win32TcpBackend::~Win32TcpBackend() { Close(); }

bool Win32TcpBackend::Fail(const char* operation, int error) {
    lastError_ = error;
    // On an open connection these mean the peer is gone, not a slow one.
    if (IsOpen() && (error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAENOTCONN ||
                     error == WSAESHUTDOWN || error == WSAENETRESET || error == WSAETIMEDOUT))
        linkLost_ = true;
    char text[96];
    // An operation name too long for 96 bytes is cut short; snprintf always terminates the text.
    std::snprintf(text, sizeof text, "tcp %s", operation);
    TraceSystemError(text, error);
    return false;
}

bool Win32TcpBackend::Open(const char* address) {
    // A second Open on an open connection fails without touching that connection.
    if (IsOpen()) return Fail("connect", WSAEISCONN);
    // A fresh attempt starts with no lost link, even if it then fails.
    linkLost_ = false;
    if (winsock_.Error() != 0) return Fail("startup", winsock_.Error());
    const auto parsed = address != nullptr ? ParseLineAddress(address) : std::nullopt;
    if (!parsed || parsed->kind != LineAddress::Kind::kTcp) return Fail("connect: not a TCP address", WSAEINVAL);

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    AddressList addresses;
    const std::string service = std::to_string(parsed->number);
    if (const int error = getaddrinfo(parsed->text.c_str(), service.c_str(), &hints, &addresses.first); error != 0) {
        if (TraceEnabled()) Trace("tcp resolve %s failed (error %d)\n", parsed->text.c_str(), error);
        // Every failure to find the host reads the same: it cannot be reached.
        return Fail("resolve", error == WSA_NOT_ENOUGH_MEMORY ? error : WSAEHOSTUNREACH);
    }

    // One time limit for all the host's addresses, tried in the resolver's
    // order.
    const Deadline deadline(LineClock(), kConnectTimeLimitMs);
    int lastError = WSAEHOSTUNREACH;
    for (const addrinfo* entry = addresses.first; entry != nullptr; entry = entry->ai_next) {
        const SOCKET candidate = WSASocketW(entry->ai_family, entry->ai_socktype, entry->ai_protocol, nullptr, 0,
                                            WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
        if (candidate == INVALID_SOCKET) {
            lastError = WSAGetLastError();
            continue;
        }
        u_long nonBlocking = 1;
        int error = 0;
        // The socket is made non-blocking before connect, so the connect waits only as long as the
        // shared deadline allows.
        if (ioctlsocket(candidate, FIONBIO, &nonBlocking) != 0) {
            error = WSAGetLastError();
        } else if (connect(candidate, entry->ai_addr, static_cast<int>(entry->ai_addrlen)) != 0) {
            error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK) {
                // A connect that failed shows in the exception set, one
                // that succeeded in the write set.
                fd_set writable;
                fd_set failed;
                FD_ZERO(&writable);
                FD_ZERO(&failed);
                FD_SET(candidate, &writable);
                FD_SET(candidate, &failed);
                // Each address gets only what is left of the shared deadline: if the first takes
                // 2000 of 3000 ms, the second gets 1000.
                timeval interval = Interval(deadline.RemainingMs());
                const int ready = select(0, nullptr, &writable, &failed, &interval);
                int length = sizeof error;
                if (ready == 0)
                    error = WSAETIMEDOUT;
                else if (ready == SOCKET_ERROR)
                    error = WSAGetLastError();
                else if (getsockopt(candidate, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
                    error = WSAGetLastError();
                else if (error == 0 && FD_ISSET(candidate, &failed))
                    error = WSAECONNREFUSED;
            }
        }
        if (error == 0) {
            TuneConnection(candidate);
            socket_ = candidate;
            // A new connection starts with default time limits and no bytes left over from an
            // earlier one.
            limits_ = TimeLimits{};
            ahead_.clear();
            return true;
        }
        closesocket(candidate);
        lastError = error;
        // A timeout has used up the shared deadline, so a later address would get no time.
        if (error == WSAETIMEDOUT || deadline.Passed()) break;
    }
    // lastError holds the error of the last address tried, or WSAEHOSTUNREACH if no entry was
    // tried.
    return Fail("connect", lastError);
}

bool Win32TcpBackend::Close() {
    if (!IsOpen()) return true;
    const SOCKET closing = socket_;
    // socket_ is cleared first, so the backend counts as closed even when closesocket fails.
    socket_ = INVALID_SOCKET;
    ahead_.clear();
    return closesocket(closing) == 0 || Fail("close", WSAGetLastError());
}

bool Win32TcpBackend::GetLineState(LineState& state) {
    if (!IsOpen()) return Fail("line state", WSAENOTSOCK);
    // The line state is only stored and echoed back; nothing in it is applied to the socket.
    state = state_;
    return true;
}

bool Win32TcpBackend::SetLineState(const LineState& state) {
    if (!IsOpen()) return Fail("line setup", WSAENOTSOCK);
    state_ = state;
    return true;
}

bool Win32TcpBackend::GetTimeLimits(TimeLimits& limits) {
    if (!IsOpen()) return Fail("time limits", WSAENOTSOCK);
    limits = limits_;
    return true;
}

bool Win32TcpBackend::SetTimeLimits(const TimeLimits& limits) {
    if (!IsOpen()) return Fail("time limits", WSAENOTSOCK);
    limits_ = limits;
    return true;
}

Win32TcpBackend::Ready Win32TcpBackend::Wait(bool forWriting, int ms) {
    fd_set wanted;
    fd_set failed;
    FD_ZERO(&wanted);
    FD_ZERO(&failed);
    FD_SET(socket_, &wanted);
    FD_SET(socket_, &failed);
    timeval interval = Interval(ms);
    // Only one of the read and write sets is passed, and the exception set is always watched, so a
    // broken socket also ends the wait as ready. A negative ms passes a null timeout, which waits
    // without limit.
    const int ready = select(0, forWriting ? nullptr : &wanted, forWriting ? &wanted : nullptr, &failed,
                             ms < 0 ? nullptr : &interval);
    if (ready == SOCKET_ERROR) {
        Fail(forWriting ? "write" : "read", WSAGetLastError());
        return Ready::kFailed;
    }
    return ready == 0 ? Ready::kTimedOut : Ready::kReady;
}

Win32TcpBackend::Step Win32TcpBackend::ReadAhead() {
    std::uint8_t chunk[kAheadSize];
    // recv returning 0 is the peer's orderly close; it is recorded as WSAECONNRESET, so it reads
    // as a lost link.
    const int result = recv(socket_, reinterpret_cast<char*>(chunk), sizeof chunk, 0);
    if (result > 0) {
        ahead_.insert(ahead_.end(), chunk, chunk + result);
        return Step::kData;
    }
    if (result == 0) {
        Fail("read: closed by the other end", WSAECONNRESET);
        return Step::kFailed;
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return Step::kNothing;
    Fail("read", error);
    return Step::kFailed;
}

bool Win32TcpBackend::Read(std::uint8_t* buffer, int n, int& got) {
    got = 0;
    if (!IsOpen()) return Fail("read", WSAENOTSOCK);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("read", WSAEINVAL);
    // The total is a constant plus a multiplier for each byte: constant 100 and multiplier 2 give
    // 200 ms for 50 bytes. Unlike in Write, a zero total is used as it is, not turned into no
    // limit.
    const std::uint32_t totalMs =
        limits_.readTotalConstant + limits_.readTotalMultiplier * static_cast<std::uint32_t>(n);
    const Deadline deadline(LineClock(), totalMs);
    bool expired = false;
    while (got < n) {
        if (!ahead_.empty()) {
            const auto take = std::min<std::size_t>(ahead_.size(), static_cast<std::size_t>(n - got));
            std::memcpy(buffer + got, ahead_.data(), take);
            ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(take));
            got += static_cast<int>(take);
            continue;
        }
        const Step step = ReadAhead();
        // A failure after some bytes still reports success with those bytes; the error stays in
        // lastError_ and linkLost_.
        if (step == Step::kFailed) return got > 0;
        if (step == Step::kData) continue;
        const int waitMs = expired ? 0 : deadline.RemainingMs();
        // Running out of time is not an error here: a timeout shows as success with got below n.
        if (waitMs == 0) return true;
        const Ready ready = Wait(false, waitMs);
        if (ready == Ready::kFailed) return false;
        // select() sleeps on the system's time, which a test clock does not
        // move: a wait that ran its length ends the limit.
        expired = ready == Ready::kTimedOut;
    }
    return true;
}

bool Win32TcpBackend::Write(const std::uint8_t* buffer, int n, int& put) {
    put = 0;
    if (!IsOpen()) return Fail("write", WSAENOTSOCK);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("write", WSAEINVAL);
    const std::uint32_t totalMs =
        limits_.writeTotalConstant + limits_.writeTotalMultiplier * static_cast<std::uint32_t>(n);
    // A zero write total becomes -1 instead of a zero deadline, so a write with no limits set is
    // not cut short at once.
    const Deadline deadline(LineClock(), totalMs == 0 ? -1 : static_cast<std::int64_t>(totalMs));
    bool expired = false;
    while (put < n) {
        const int result = send(socket_, reinterpret_cast<const char*>(buffer + put), n - put, 0);
        if (result > 0) {
            put += result;
            continue;
        }
        // send returning 0 is treated like a full buffer, and the loop waits for the socket to
        // become writable.
        const int error = result < 0 ? WSAGetLastError() : WSAEWOULDBLOCK;
        if (error != WSAEWOULDBLOCK) return Fail("write", error);
        const int waitMs = expired ? 0 : deadline.RemainingMs();
        // As in Read, a write whose time ran out succeeds with put below n.
        if (waitMs == 0) return true;
        const Ready ready = Wait(true, waitMs);
        if (ready == Ready::kFailed) return false;
        expired = ready == Ready::kTimedOut;
    }
    return true;
}

// What was written is with the system, which sends it on its own; there is
// no queue of ours to wait for.
bool Win32TcpBackend::Drain() { return IsOpen() || Fail("drain", WSAENOTSOCK); }

bool Win32TcpBackend::PurgeInput() {
    if (!IsOpen()) return Fail("purge", WSAENOTSOCK);
    std::size_t dropped = 0;
    do {
        // dropped adds up across passes, so the purge ends after about kPurgeLimit bytes even if
        // more keep arriving.
        dropped += ahead_.size();
        ahead_.clear();
        // A hang-up found here is found again by the next read, which
        // reports it.
        if (ReadAhead() != Step::kData) {
            // Both an empty socket and a failure end the purge with success.
            ahead_.clear();
            return true;
        }
    } while (dropped < kPurgeLimit);
    ahead_.clear();
    return true;
}

bool Win32TcpBackend::InputQueue(int& count) {
    count = 0;
    if (!IsOpen()) return Fail("input queue", WSAENOTSOCK);
    // An empty look-ahead triggers one non-blocking read so that bytes waiting in the socket are
    // counted. When bytes are already held, only those are counted.
    if (ahead_.empty() && ReadAhead() == Step::kFailed) return false;
    count = ClampedSize(ahead_.size());
    return true;
}

bool Win32TcpBackend::WaitReadable(int ms) {
    if (!IsOpen()) return false;
    // Held bytes are readable without waiting. A timeout returns true just as readiness does; only
    // a select() failure returns false.
    if (!ahead_.empty()) return true;
    return Wait(false, ms) != Ready::kFailed;
}

}  // namespace morvane::transport
