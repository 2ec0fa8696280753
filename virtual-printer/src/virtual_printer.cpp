// The pty side of the virtual printer: one serving thread reads what the
// host writes on the slave, runs it through the transport under the mutex,
// and writes the replies back. The test thread reads logs and flips faults
// through the same mutex. The line's opens and closes are watched with
// inotify so that the printer notices when the host lets go of the port.
#include "morvane/virtual_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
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
    mutable std::mutex mutex_;                // guards device_ and transport_
    mutable std::condition_variable logged_;  // signalled whenever the logs grow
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
    void ClosePty();
    void Serve();
    // Reads what the host wrote; false when nothing was there to read.
    bool HandleInput();
    // Paced line: how many bytes to take at once, and the time at which
    // bytes taken now have arrived over the line.
    std::size_t ReadChunk() const;
    Clock::time_point Arrival(std::size_t bytes);
    void WatchHostOpens();
    void HostClosed();
    void SendUnprompted();
    void Send(const std::vector<Reply>& replies, int delayMs);
    bool WriteAll(const Reply& reply);
    // Sleeps for the given time unless Stop() comes first; false when stopping.
    bool PauseUnlessStopping(Clock::duration duration);

    int master_ = -1;
    int ownSlave_ = -1;  // keeps the line up while no host has the slave open
    int wake_ = -1;      // event fd: Stop() and raw output queued from outside
    int watch_ = -1;     // inotify fd: the host opening and closing the slave
    int hostOpens_ = 0;  // the host's opens of the slave not closed yet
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
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Watched after ownSlave_ is open, so only the host's opens are counted.
    watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    hostOpens_ = 0;
    if (watch_ >= 0 && ::inotify_add_watch(watch_, devicePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) CloseFd(watch_);
    return ownSlave_ >= 0 && wake_ >= 0;
}

void VirtualPrinter::Impl::ClosePty() {
    CloseFd(master_);
    CloseFd(ownSlave_);
    CloseFd(wake_);
    CloseFd(watch_);
}

bool VirtualPrinter::Impl::Start() {
    if (running_) return true;
    if (options_.model < 0 || options_.model >= static_cast<int>(Models().size())) return false;
    if (!OpenPty()) {
        ClosePty();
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
    ClosePty();
    running_ = false;
}

void VirtualPrinter::Impl::Poke() const {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
}

void VirtualPrinter::Impl::Serve() {
    while (!stopping_) {
        std::array<pollfd, 3> fds{{{master_, POLLIN, 0}, {wake_, POLLIN, 0}, {watch_, POLLIN, 0}}};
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
            HandleInput();
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the slave (cannot happen while ownSlave_ is open, but
            // a hang-up must never turn this loop into a spin).
            PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
        }
        if (fds[2].revents & POLLIN) WatchHostOpens();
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
    while (HandleInput()) {
    }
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

bool VirtualPrinter::Impl::HandleInput() {
    std::array<uint8_t, kReadChunk> buffer{};
    const ssize_t n = ::read(master_, buffer.data(), ReadChunk());
    if (n <= 0) {
        if (n == 0 || errno == EIO) PauseUnlessStopping(std::chrono::milliseconds(kHangupPauseMs));
        return false;
    }
    // On a paced line the bytes are not all here before the line has
    // carried them: take them when they have arrived.
    const auto arrived = Arrival(static_cast<std::size_t>(n));
    if (arrived > Clock::now() && !PauseUnlessStopping(arrived - Clock::now())) return false;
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
        if (due > Clock::now() && !PauseUnlessStopping(due - Clock::now())) return false;
    }
    Send(replies, delayMs);
    Announce(written);
    return true;
}

void VirtualPrinter::Impl::SendUnprompted() {
    std::vector<Reply> replies;
    int delayMs = 0;
    {
        const std::lock_guard lock(mutex_);
        replies = transport_->Unprompted();
        delayMs = device_.CurrentFaults().replyDelayMs;
    }
    Send(replies, delayMs);
}

void VirtualPrinter::Impl::Send(const std::vector<Reply>& replies, int delayMs) {
    for (const Reply& reply : replies) {
        if (delayMs > 0 && !PauseUnlessStopping(std::chrono::milliseconds(delayMs))) return;
        if (!WriteAll(reply)) return;
    }
}

bool VirtualPrinter::Impl::WriteAll(const Reply& reply) {
    std::size_t done = 0;
    while (done < reply.size()) {
        const ssize_t n = ::write(master_, reply.data() + done, reply.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return true;  // line gone: the reply is lost, as on a real cable
        // The host's input buffer is full: wait until it reads or give up on it.
        std::array<pollfd, 2> fds{{{master_, POLLOUT, 0}, {wake_, POLLIN, 0}}};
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
void VirtualPrinter::HangUp() { impl_->Stop(); }
bool VirtualPrinter::Running() const { return impl_->Running(); }
const std::string& VirtualPrinter::DevicePath() const { return impl_->devicePath_; }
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
