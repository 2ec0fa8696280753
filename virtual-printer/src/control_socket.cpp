// The control socket: one listening Unix stream socket and any number of
// clients, all served by one thread that sleeps in poll() until a client
// writes or the server stops.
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
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

constexpr int kBacklog = 8;
constexpr std::size_t kLongestLine = 4096;

void WriteLine(int fd, std::string line) {
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the client left; its answer is lost
        done += static_cast<std::size_t>(n);
    }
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
    // False when the client has gone.
    bool HandleClient(int fd, std::string& partial);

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
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    std::map<int, std::string> clients;  // fd -> a line not yet complete
    while (!stopping_) {
        std::vector<pollfd> fds{{wake_, POLLIN, 0}, {listen_, POLLIN, 0}};
        for (const auto& client : clients) fds.push_back({client.first, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stopping_) break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) clients.emplace(client, std::string{});
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            auto it = clients.find(fds[i].fd);
            if (!HandleClient(it->first, it->second)) {
                ::close(it->first);
                clients.erase(it);
            }
        }
    }
    for (const auto& client : clients) ::close(client.first);
}

bool ControlServer::Impl::HandleClient(int fd, std::string& partial) {
    std::array<char, 1024> buffer{};
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    partial.append(buffer.data(), static_cast<std::size_t>(n));
    for (auto end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
        const std::string line = partial.substr(0, end);
        partial.erase(0, end + 1);
        WriteLine(fd, RunControlCommand(printer_, line));
    }
    if (partial.size() > kLongestLine) {
        WriteLine(fd, "error: line too long");
        return false;
    }
    return true;
}

ControlServer::ControlServer(VirtualPrinter& printer, std::string path)
    : impl_(std::make_unique<Impl>(printer, std::move(path))) {}
ControlServer::~ControlServer() = default;
bool ControlServer::Start() { return impl_->Start(); }
const std::string& ControlServer::Path() const { return impl_->path_; }

}  // namespace morvane::virtualprinter
