// The lines of the virtual printer: one serving thread reads what the host
// writes on the pty's slave or sends over the TCP connection, runs it
// through the transport under the mutex, and writes the replies back on the
// line the request came from. The test thread reads logs and flips faults
// through the same mutex. The pty's opens and closes are watched with
// inotify so that the printer notices when the host lets go of the port; a
// TCP host letting go is seen by the read that ends.
#include "morvane/virtual_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "printer_device.h"
#include "receipt_book.h"
#include "tcp_line.h"
#include "transport.h"

namespace morvane::virtualprinter {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIdlePollMs = 1000;      // the loop wakes through the event fd anyway
constexpr int kHangupPauseMs = 50;     // back-off while the line reports hang-up
constexpr int kStalledWriteMs = 1000;  // a host that reads nothing for this long loses the reply
constexpr std::size_t kReadChunk = 4096;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// A line the printer talks on: the pty's master side or a TCP connection
// (written with send, so that a host gone away is an error, not SIGPIPE).
struct Line {
    int fd = -1;
    bool socket = false;
};

// What a read from a line brought.
enum class Input { kNothing, kTaken, kClosed };

int ToPollTimeout(Clock::duration left) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

}  // namespace

class VirtualPrinter::Impl {
public:
    Impl(Options options, ReceiptListener onReceipt)
        : options_(std::move(options)),
          onReceipt_(std::move(onReceipt)),
          device_(options_, options_.framed ? 1 : RawTransport::kChannel),
          transport_(MakeTransport(options_.framed, device_)),
          receipts_(options_.outputDir, PaperWidth(options_.model)) {}

    ~Impl() { Stop(); }

    bool Start();
    void Stop();
    void HangUp();
    bool Running() const { return running_; }
    void Poke() const;

    // Tells the listener about receipts written; called without the mutex.
    void Announce(const std::vector<WrittenReceipt>& written) const;
    // Lets go of the items of receipts that have ended, so that a printer
    // that runs for long holds one receipt at most; called with the mutex.
    void ForgetEndedReceipts();

    const Options options_;
    const ReceiptListener onReceipt_;
    std::string devicePath_;
    std::string tcpAddress_;  // host:port bound at the latest start
    uint16_t tcpPort_ = 0;
    mutable std::mutex mutex_;                // guards device_ and transport_
    mutable std::condition_variable logged_;  // signalled whenever the logs grow, or a TCP host comes or goes
    bool tcpHostConnected_ = false;           // guarded by mutex_, for those who wait for it
    PrinterDevice device_;
    std::unique_ptr<Transport> transport_;
    ReceiptBook receipts_;

private:
    static int PaperWidth(int model) {
        const auto& models = Models();
        return model >= 0 && model < static_cast<int>(models.size())
                   ? models[static_cast<std::size_t>(model)].paperWidth
                   : 0;
    }
    bool TearOff() const { return Models()[static_cast<std::size_t>(options_.model)].tearOff; }
    bool OpenPty();
    bool OpenLines();
    void CloseLines();
    void Serve();
    Line PtyLine() const { return {master_, false}; }
    Line TcpConnection() const { return {tcp_.Connection(), true}; }
    // Reads what the host wrote on the line and answers it.
    Input HandleInput(Line line);
    // Paced line: how many bytes to take at once, and the time at which
    // bytes taken now have arrived over the line.
    std::size_t ReadChunk() const;
    Clock::time_point Arrival(std::size_t bytes);
    void WatchHostOpens();
    void HostClosed();
    // The TCP host has gone, or is sent away.
    void ConnectionEnded();
    // A tear-off model's receipt ends when its host lets go of the line.
    void EndReceiptWithTheHost();
    // Drops the TCP connection for the hang-ups asked since the last turn.
    void AnswerHangUps();
    void SendUnprompted();
    void Send(const std::vector<Reply>& replies, int delayMs, Line line);
    bool WriteAll(const Reply& reply, Line line);
    // Sleeps for the given time unless Stop() comes first; false when stopping.
    bool PauseUnlessStopping(Clock::duration duration);

    int master_ = -1;
    int ownSlave_ = -1;  // keeps the line up while no host has the slave open
    int wake_ = -1;      // event fd: Stop() and raw output queued from outside
    int watch_ = -1;     // inotify fd: the host opening and closing the slave
    int hostOpens_ = 0;  // the host's opens of the slave not closed yet
    TcpLine tcp_;        // touched by the serving thread only, once it runs
    // Hang-ups asked from other threads and answered by the serving thread,
    // which alone may close the connection it polls.
    std::mutex hangupMutex_;
    std::condition_variable hangupAnswered_;
    uint64_t hangupsAsked_ = 0;
    uint64_t hangupsAnswered_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    Clock::time_point lineFreeAt_{};  // paced line: when the bytes taken so far have all arrived
};

bool VirtualPrinter::Impl::OpenPty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return false;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    std::array<char, 128> name{};
    termios mode{};
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || ::ptsname_r(master_, name.data(), name.size()) != 0 ||
        ::tcgetattr(master_, &mode) != 0) {
        return false;
    }
    // The line discipline is shared by both sides: raw here means the host's
    // bytes arrive untouched (no echo, no CR/LF mapping, no signals).
    ::cfmakeraw(&mode);
    if (::tcsetattr(master_, TCSANOW, &mode) != 0) return false;
    if (::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) return false;
    devicePath_ = name.data();
    ownSlave_ = ::open(devicePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Watched after ownSlave_ is open, so only the host's opens are counted.
    watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    hostOpens_ = 0;
    if (watch_ >= 0 && ::inotify_add_watch(watch_, devicePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) CloseFd(watch_);
    return ownSlave_ >= 0;
}

bool VirtualPrinter::Impl::OpenLines() {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return false;
    if (options_.pty && !OpenPty()) return false;
    if (options_.listen.empty()) return true;
    const auto address = ParseListenAddress(options_.listen);
    if (!address) {
        errno = EINVAL;
        return false;
    }
    if (!tcp_.Listen(*address)) return false;
    tcpAddress_ = tcp_.BoundAddress();
    tcpPort_ = tcp_.BoundPort();
    return true;
}

void VirtualPrinter::Impl::CloseLines() {
    CloseFd(master_);
    CloseFd(ownSlave_);
    CloseFd(wake_);
    CloseFd(watch_);
    tcp_.Close();
}

bool VirtualPrinter::Impl::Start() {
    if (running_) return true;
    if (options_.model < 0 || options_.model >= static_cast<int>(Models().size())) return false;
    if (!options_.pty && options_.listen.empty()) {
        errno = EINVAL;
        return false;
    }
    if (!OpenLines()) {
        const int error = errno;
        CloseLines();
        errno = error;
        return false;
    }
    {
        // A new line starts with no half-received frame or command.
        const std::lock_guard lock(mutex_);
        device_.ResetInput();
        transport_ = MakeTransport(options_.framed, device_);
    }
    stopping_ = false;
    running_ = true;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void VirtualPrinter::Impl::Stop() {
    if (!running_) return;
    stopping_ = true;
    Poke();
    thread_.join();
    CloseLines();
    running_ = false;
    {
        const std::lock_guard lock(mutex_);
        tcpHostConnected_ = false;
    }
    logged_.notify_all();
    {
        // Whoever waits for a hang-up has it: the lines are gone.
        const std::lock_guard lock(hangupMutex_);
        hangupsAnswered_ = hangupsAsked_;
    }
    hangupAnswered_.notify_all();
}

void VirtualPrinter::Impl::HangUp() {
    if (!running_) return;
    // A pty cannot be taken from its host and given back under the same
    // name: pulling it away is switching the printer off.
    if (options_.listen.empty()) {
        Stop();
        return;
    }
    std::unique_lock lock(hangupMutex_);
    const uint64_t asked = ++hangupsAsked_;
    lock.unlock();
    Poke();
    lock.lock();
    hangupAnswered_.wait(lock, [&] { return hangupsAnswered_ >= asked || !running_; });
}

void VirtualPrinter::Impl::AnswerHangUps() {
    uint64_t asked = 0;
    {
        const std::lock_guard lock(hangupMutex_);
        if (hangupsAsked_ == hangupsAnswered_) return;
        asked = hangupsAsked_;
    }
    if (tcp_.Connection() >= 0) ConnectionEnded();
    {
        const std::lock_guard lock(hangupMutex_);
        hangupsAnswered_ = asked;
    }
    hangupAnswered_.notify_all();
}

void VirtualPrinter::Impl::Poke() const {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void VirtualPrinter::Impl::Serve() {
    while (!stopping_) {
        // Closed lines are -1, which poll passes over.
        std::array<pollfd, 5> fds{{{master_, POLLIN, 0},
                                   {wake_, POLLIN, 0},
                                   {watch_, POLLIN, 0},
                                   {tcp_.Listener(), POLLIN, 0},
                                   {tcp_.Connection(), POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), kIdlePollMs) < 0) {
            if (errno != EINTR) PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
            continue;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const auto drained = ::read(wake_, &count, sizeof count);
        }
        if (stopping_) break;
        if (fds[0].revents & POLLIN) {
            HandleInput(PtyLine());
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the slave (cannot happen while ownSlave_ is open, but
            // a hang-up must never turn this loop into a spin).
            PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
        }
        if (fds[2].revents & POLLIN) WatchHostOpens();
        // A host that closed is seen by the read returning nothing.
        if ((fds[4].revents & (POLLIN | POLLHUP | POLLERR)) && HandleInput(TcpConnection()) == Input::kClosed)
            ConnectionEnded();
        if (fds[3].revents & POLLIN) {
            if (!tcp_.AcceptWaiting()) PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
            if (tcp_.Connection() >= 0) {
                {
                    const std::lock_guard lock(mutex_);
                    tcpHostConnected_ = true;
                }
                logged_.notify_all();
            }
        }
        AnswerHangUps();
        SendUnprompted();
    }
}

void VirtualPrinter::Impl::WatchHostOpens() {
    alignas(inotify_event) std::array<char, 4096> events{};
    bool closed = false;
    ssize_t n = 0;
    while ((n = ::read(watch_, events.data(), events.size())) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
            if (event->mask & IN_OPEN) ++hostOpens_;
            if ((event->mask & IN_CLOSE) && hostOpens_ > 0 && --hostOpens_ == 0) closed = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (closed && hostOpens_ == 0) HostClosed();
}

void VirtualPrinter::Impl::HostClosed() {
    // What the host wrote before closing may still be on its way through the
    // line discipline; a read waits for it, so read until nothing is left.
    while (HandleInput(PtyLine()) == Input::kTaken) {
    }
    EndReceiptWithTheHost();
}

void VirtualPrinter::Impl::ConnectionEnded() {
    tcp_.Drop();
    EndReceiptWithTheHost();
    {
        // A connection is a line of its own: what one host left half-sent
        // must not run into the bytes of the next.
        const std::lock_guard lock(mutex_);
        device_.ResetInput();
        transport_ = MakeTransport(options_.framed, device_);
        tcpHostConnected_ = false;
    }
    logged_.notify_all();
}

void VirtualPrinter::Impl::EndReceiptWithTheHost() {
    std::vector<WrittenReceipt> written;
    {
        const std::lock_guard lock(mutex_);
        if (TearOff()) {
            if (auto receipt = receipts_.EndInProgress(device_.Engine().Items()))
                written.push_back(std::move(*receipt));
            ForgetEndedReceipts();
        }
    }
    Announce(written);
}

void VirtualPrinter::Impl::ForgetEndedReceipts() {
    const std::size_t ended = receipts_.Ended();
    if (ended == 0) return;
    device_.ForgetPrinted(ended);
    receipts_.Forgotten(ended);
}

void VirtualPrinter::Impl::Announce(const std::vector<WrittenReceipt>& written) const {
    if (!onReceipt_) return;
    for (const WrittenReceipt& receipt : written) onReceipt_(receipt);
}

std::size_t VirtualPrinter::Impl::ReadChunk() const {
    if (options_.baud <= 0) return kReadChunk;
    // About 10 ms of the line a read, so a host that writes faster than the
    // line finds the pseudo-terminal full and waits, as on a real port.
    const auto bytes = static_cast<std::size_t>(options_.baud / 10 / 100);
    return std::clamp<std::size_t>(bytes, 1, kReadChunk);
}

Clock::time_point VirtualPrinter::Impl::Arrival(std::size_t bytes) {
    const auto now = Clock::now();
    if (options_.baud <= 0) return now;
    // Bytes that were already waiting follow the earlier ones on the line
    // without a gap; after an idle line they start arriving now. The slack
    // keeps a late wake-up from adding to every later byte.
    constexpr auto kSlack = std::chrono::milliseconds(2);
    const auto start = lineFreeAt_ + kSlack >= now ? lineFreeAt_ : now;
    lineFreeAt_ = start + std::chrono::microseconds(static_cast<long long>(bytes) * 10'000'000LL / options_.baud);
    return lineFreeAt_;
}

Input VirtualPrinter::Impl::HandleInput(Line line) {
    // A raw printer that is busy (stopped, its buffer full) takes nothing
    // more: the host's bytes wait on the line until printing goes on, which
    // wakes this thread. A framed printer answers busy instead.
    bool busy = false;
    if (!options_.framed) {
        const std::lock_guard lock(mutex_);
        busy = device_.Busy();
    }
    if (busy) {
        PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
        return Input::kNothing;
    }
    std::array<uint8_t, kReadChunk> buffer{};
    const ssize_t n = ::read(line.fd, buffer.data(), ReadChunk());
    if (n <= 0) {
        if (line.socket) {
            const bool gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            return gone ? Input::kClosed : Input::kNothing;
        }
        if (n == 0 || errno == EIO) PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
        return Input::kNothing;
    }
    // On a paced line the bytes are not all here before the line has
    // carried them: take them when they have arrived.
    const auto arrived = Arrival(static_cast<std::size_t>(n));
    if (arrived > Clock::now() && !PauseUnlessStopping(arrived - Clock::now())) return Input::kNothing;
    std::vector<Reply> replies;
    std::vector<WrittenReceipt> written;
    int delayMs = 0;
    {
        const std::lock_guard lock(mutex_);
        replies = transport_->Consume(std::span(buffer.data(), static_cast<std::size_t>(n)));
        delayMs = device_.CurrentFaults().replyDelayMs;
        written = receipts_.AfterInput(device_.Engine().Items());
        ForgetEndedReceipts();
    }
    logged_.notify_all();
    if (!replies.empty() && options_.latencyMs > 0) {
        const auto due = arrived + std::chrono::milliseconds(options_.latencyMs);
        if (due > Clock::now() && !PauseUnlessStopping(due - Clock::now())) return Input::kNothing;
    }
    Send(replies, delayMs, line);
    Announce(written);
    return Input::kTaken;
}

void VirtualPrinter::Impl::SendUnprompted() {
    // What the printer says unasked goes to the host it serves over TCP, else
    // to the pty; with neither it waits in the device.
    const Line line = tcp_.Connection() >= 0 ? TcpConnection() : PtyLine();
    if (line.fd < 0) return;
    std::vector<Reply> replies;
    int delayMs = 0;
    {
        const std::lock_guard lock(mutex_);
        replies = transport_->Unprompted();
        delayMs = device_.CurrentFaults().replyDelayMs;
    }
    Send(replies, delayMs, line);
}

void VirtualPrinter::Impl::Send(const std::vector<Reply>& replies, int delayMs, Line line) {
    for (const Reply& reply : replies) {
        if (delayMs > 0 && !PauseUnlessStopping(std::chrono::milliseconds(delayMs))) return;
        if (!WriteAll(reply, line)) return;
    }
}

bool VirtualPrinter::Impl::WriteAll(const Reply& reply, Line line) {
    std::size_t done = 0;
    while (done < reply.size()) {
        const std::size_t left = reply.size() - done;
        const ssize_t n = line.socket ? ::send(line.fd, reply.data() + done, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                                      : ::write(line.fd, reply.data() + done, left);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return true;  // line gone: the reply is lost, as on a real cable
        // The host's input buffer is full: wait until it reads or give up on it.
        std::array<pollfd, 2> fds{{{line.fd, POLLOUT, 0}, {wake_, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), kStalledWriteMs) <= 0) return true;
        if (stopping_) return false;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const auto drained = ::read(wake_, &count, sizeof count);
        }
    }
    return true;
}

bool VirtualPrinter::Impl::PauseUnlessStopping(Clock::duration duration) {
    const auto deadline = Clock::now() + duration;
    while (!stopping_) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return true;
        pollfd fd{wake_, POLLIN, 0};
        if (::poll(&fd, 1, ToPollTimeout(left)) > 0 && (fd.revents & POLLIN)) {
            // Woken early (queued output or Stop): the main loop looks at both
            // on its next turn, so the wake-up itself can be consumed here.
            uint64_t count = 0;
            [[maybe_unused]] const auto drained = ::read(wake_, &count, sizeof count);
        }
    }
    return false;
}

VirtualPrinter::VirtualPrinter(Options options, ReceiptListener onReceipt)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(onReceipt))) {}
VirtualPrinter::~VirtualPrinter() = default;

bool VirtualPrinter::Start() { return impl_->Start(); }
void VirtualPrinter::Stop() { impl_->Stop(); }
void VirtualPrinter::HangUp() { impl_->HangUp(); }
bool VirtualPrinter::Running() const { return impl_->Running(); }
const std::string& VirtualPrinter::DevicePath() const { return impl_->devicePath_; }
std::string VirtualPrinter::TcpAddress() const {
    return impl_->tcpAddress_.empty() ? std::string() : "tcp://" + impl_->tcpAddress_;
}
uint16_t VirtualPrinter::TcpPort() const { return impl_->tcpPort_; }
const Options& VirtualPrinter::GetOptions() const { return impl_->options_; }

void VirtualPrinter::Visit(const std::function<void(const PrinterView&)>& visit) const {
    const std::lock_guard lock(impl_->mutex_);
    visit(PrinterView(*impl_));
}

void VirtualPrinter::SetFaults(const Faults& faults) {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.CurrentFaults() = faults;
}

void VirtualPrinter::SetSensorByte(uint8_t sensor) {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.SetSensorByte(sensor);
}

void VirtualPrinter::QueueForHost(int channel, std::span<const uint8_t> bytes) {
    {
        const std::lock_guard lock(impl_->mutex_);
        impl_->device_.QueueForHost(channel, bytes);
    }
    impl_->Poke();  // a raw printer sends it at once
}

void VirtualPrinter::ClearLog() {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.ClearLog();
    impl_->receipts_.Restart();
}

std::string VirtualPrinter::WriteReceiptNow() {
    std::optional<WrittenReceipt> written;
    {
        const std::lock_guard lock(impl_->mutex_);
        written = impl_->receipts_.WriteInProgress(impl_->device_.Engine().Items());
        impl_->ForgetEndedReceipts();
    }
    if (!written) return {};
    impl_->Announce({*written});
    return written->path;
}

void VirtualPrinter::ChangePaper(PaperChange change) {
    std::vector<WrittenReceipt> written;
    {
        const std::lock_guard lock(impl_->mutex_);
        impl_->device_.ChangePaper(change);
        written = impl_->receipts_.AfterInput(impl_->device_.Engine().Items());
        impl_->ForgetEndedReceipts();
    }
    impl_->logged_.notify_all();
    impl_->Announce(written);
    // A raw line that stopped reading while the printer was busy reads again.
    impl_->Poke();
}

void VirtualPrinter::QueueSwipe(const Swipe& swipe) {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.Peripherals().QueueSwipe(swipe);
}

void VirtualPrinter::QueueScan(const Scan& scan) {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.Peripherals().QueueScan(scan);
}

void VirtualPrinter::SetSmartCardInserted(bool inserted) {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.Peripherals().SetSmartCardInserted(inserted);
}

void VirtualPrinter::SetContactlessCard(bool present) {
    const std::lock_guard lock(impl_->mutex_);
    impl_->device_.Peripherals().SetContactlessCard(present);
}

bool VirtualPrinter::WaitForFrames(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex_);
    return impl_->logged_.wait_for(lock, limit, [&] { return impl_->device_.Frames().size() >= count; });
}

bool VirtualPrinter::WaitForTcpHost(bool connected, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex_);
    return impl_->logged_.wait_for(lock, limit, [&] { return impl_->tcpHostConnected_ == connected; });
}

bool VirtualPrinter::WaitForReceived(int channel, std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(impl_->mutex_);
    return impl_->logged_.wait_for(lock, limit, [&] { return impl_->device_.ReceivedCount(channel) >= count; });
}

// ---- the readings of a view; Visit holds the lock while they run

Faults PrinterView::CurrentFaults() const { return printer_.device_.CurrentFaults(); }
std::vector<uint8_t> PrinterView::Received(int channel) const { return printer_.device_.Received(channel); }
std::vector<std::vector<uint8_t>> PrinterView::Frames() const { return printer_.device_.Frames(); }
std::vector<uint8_t> PrinterView::Printed() const { return printer_.device_.Printed(); }
int PrinterView::IdentityRequests() const { return printer_.device_.IdentityRequests(); }
int PrinterView::SelfTests() const { return printer_.device_.SelfTests(); }

std::vector<PageItem> PrinterView::PageItems() const { return printer_.device_.Engine().Items(); }
Bitmap PrinterView::Picture() const { return printer_.device_.Engine().Picture(); }
std::vector<TextRun> PrinterView::TextRuns() const { return ItemsOf<TextRun>(printer_.device_.Engine().Items()); }
std::vector<BarcodeRecord> PrinterView::Barcodes() const {
    return ItemsOf<BarcodeRecord>(printer_.device_.Engine().Items());
}
std::vector<int> PrinterView::Feeds() const {
    std::vector<int> feeds;
    for (const PaperFeed& feed : ItemsOf<PaperFeed>(printer_.device_.Engine().Items())) feeds.push_back(feed.dots);
    return feeds;
}
int PrinterView::Cuts() const { return printer_.device_.Engine().Cuts(); }
bool PrinterView::PaperOut() const { return printer_.device_.Paper().Out(); }
bool PrinterView::PaperNearEnd() const { return printer_.device_.Paper().NearEnd(); }
bool PrinterView::CoverOpen() const { return printer_.device_.Paper().CoverOpen(); }
std::int64_t PrinterView::PaperLeftDots() const { return printer_.device_.Paper().LeftDots(); }
std::size_t PrinterView::HeldBytes() const { return printer_.device_.HeldBytes(); }
uint8_t PrinterView::SensorByte() const { return printer_.device_.SensorByte(); }
int PrinterView::LogoPrints() const { return printer_.device_.Engine().LogoPrints(); }
int PrinterView::LastLogoMode() const { return printer_.device_.Engine().LastLogoMode(); }
Bitmap PrinterView::StoredLogo() const { return printer_.device_.Engine().StoredLogo(); }
int PrinterView::CodePage() const { return printer_.device_.Engine().CodePage(); }
char PrinterView::CodePageCommand() const { return printer_.device_.Engine().CodePageCommand(); }
int PrinterView::Density() const { return printer_.device_.Engine().Density(); }
std::vector<std::string> PrinterView::UnknownCommands() const { return printer_.device_.Engine().UnknownCommands(); }
std::uint64_t PrinterView::UnknownCommandCount() const { return printer_.device_.Engine().UnknownCommandCount(); }

std::map<std::string, std::string> PrinterView::Configuration() const {
    return printer_.device_.Configuration().Values();
}
std::map<std::string, std::string> PrinterView::ReportedSettings() const {
    return printer_.device_.Configuration().Reported();
}
std::vector<std::string> PrinterView::RejectedWrites() const { return printer_.device_.Configuration().Rejected(); }
int PrinterView::Stores() const { return printer_.device_.Configuration().Stores(); }

Bitmap PrinterView::RenderReceipt() const {
    return printer_.receipts_.RenderInProgress(printer_.device_.Engine().Items());
}
std::vector<std::string> PrinterView::WrittenReceipts() const { return printer_.receipts_.Written(); }

std::size_t PrinterView::QueuedSwipes() const { return printer_.device_.Peripherals().QueuedSwipes(); }
std::size_t PrinterView::QueuedScans() const { return printer_.device_.Peripherals().QueuedScans(); }
std::array<uint8_t, 16> PrinterView::ContactlessBlock(int block) const {
    if (block < 0 || block >= MifareReader::kBlocks) return {};
    return printer_.device_.Peripherals().Contactless().CardBlock(block);
}
uint32_t PrinterView::ContactlessSerial() const { return printer_.device_.Peripherals().Contactless().Serial(); }
std::vector<uint8_t> PrinterView::SmartCardRecord(int number) const {
    return number == 1 || number == 2 ? printer_.device_.Peripherals().ContactCard().Record(number)
                                      : std::vector<uint8_t>{};
}

}  // namespace morvane::virtualprinter
