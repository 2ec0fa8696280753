// The control socket: one listening Unix stream socket and up to
// kMostClients clients, all served by one thread that sleeps in poll() until
// a client writes, a client can take more of its answers, or the server
// stops. Nothing blocks on a client: its answers wait in a bounded buffer.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBacklog = 8;
constexpr std::size_t kLongestLine = 4096;
// Answers waiting for a client that does not read them; past this the
// client is dropped, so that it cannot hold the others up or grow the
// printer without end.
constexpr std::size_t kMostPendingAnswers = 64 * 1024;
// More clients than this are turned away at once.
constexpr std::size_t kMostClients = 32;
// Out of descriptors, the waiting connection cannot be taken; accepting
// pauses this long rather than being tried again at once.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

struct Client {
    std::string input;   // a line not yet complete
    std::string output;  // answers not yet taken by the client
};

bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

// Sends what the socket takes now; false when the client has gone.
bool Flush(int fd, std::string& output) {
    while (!output.empty()) {
        const ssize_t n = ::send(fd, output.data(), output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            output.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

}  // namespace

class ControlServer::Impl {
public:
    Impl(VirtualPrinter& printer, std::string path) : printer_(printer), path_(std::move(path)) {}
    ~Impl() { Stop(); }

    bool Start();
    void Stop();

    VirtualPrinter& printer_;
    const std::string path_;

private:
    void Serve();
    // Takes the connections waiting; false when out of descriptors.
    bool AcceptWaiting(std::map<int, Client>& clients);
    // Reads and answers what the client wrote; false when it is to be let go.
    bool HandleInput(int fd, Client& client);

    int listen_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

bool ControlServer::Impl::Start() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.empty() || path_.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path_.c_str());
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (listen_ < 0 || wake_ < 0 || ::bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_, kBacklog) != 0) {
        const int error = errno;
        Stop();
        errno = error;
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void ControlServer::Impl::Stop() {
    if (thread_.joinable()) {
        stopping_ = true;
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (listen_ >= 0) {
        ::close(listen_);
        ::unlink(path_.c_str());
    }
    if (wake_ >= 0) ::close(wake_);
    listen_ = wake_ = -1;
}

void ControlServer::Impl::Serve() {
    std::map<int, Client> clients;
    Clock::time_point acceptPausedUntil{};
    while (!stopping_) {
        const auto now = Clock::now();
        const bool accepting = now >= acceptPausedUntil;
        // A negative descriptor is left out by poll: so is the listening
        // socket while accepting pauses.
        std::vector<pollfd> fds{{wake_, POLLIN, 0}, {accepting ? listen_ : -1, POLLIN, 0}};
        for (const auto& [fd, client] : clients)
            fds.push_back({fd, static_cast<short>(POLLIN | (client.output.empty() ? 0 : POLLOUT)), 0});
        const int timeout =
            accepting ? -1
                      : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil - now).count());
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stopping_) break;
        if ((fds[1].revents & POLLIN) && !AcceptWaiting(clients)) acceptPausedUntil = Clock::now() + kAcceptPause;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            const auto it = clients.find(fds[i].fd);
            bool keep = true;
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) keep = HandleInput(it->first, it->second);
            if (keep && (fds[i].revents & POLLOUT)) keep = Flush(it->first, it->second.output);
            if (!keep) {
                ::close(it->first);
                clients.erase(it);
            }
        }
    }
    for (const auto& client : clients) ::close(client.first);
}

bool ControlServer::Impl::AcceptWaiting(std::map<int, Client>& clients) {
    for (;;) {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return !OutOfDescriptors(errno);  // EAGAIN: all taken
        }
        if (clients.size() >= kMostClients) {
            std::string refusal = "error: too many clients\n";
            Flush(fd, refusal);
            ::close(fd);
            continue;
        }
        clients.emplace(fd, Client{});
    }
}

bool ControlServer::Impl::HandleInput(int fd, Client& client) {
    std::array<char, 1024> buffer{};
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
        Flush(fd, client.output);  // what it can still take of its answers
        return false;
    }
    client.input.append(buffer.data(), static_cast<std::size_t>(n));
    for (auto end = client.input.find('\n'); end != std::string::npos; end = client.input.find('\n')) {
        const std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 1);
        client.output += RunControlCommand(printer_, line);
        client.output += '\n';
        if (client.output.size() > kMostPendingAnswers) return false;  // it does not read its answers
    }
    if (client.input.size() > kLongestLine) {
        client.output += "error: line too long\n";
        Flush(fd, client.output);
        return false;
    }
    return Flush(fd, client.output);
}

ControlServer::ControlServer(VirtualPrinter& printer, std::string path)
    : impl_(std::make_unique<Impl>(printer, std::move(path))) {}
ControlServer::~ControlServer() = default;
bool ControlServer::Start() { return impl_->Start(); }
const std::string& ControlServer::Path() const { return impl_->path_; }

}  // namespace morvane::virtualprinter
