// The virtual printer as the Windows test programs see it under Wine: the
// same class as on Linux, each object a connection to morvane-vp-server,
// which runs the real printer natively on a pseudo-terminal. The server's
// port is in the environment variable MORVANE_VP_SERVER.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include "morvane/virtual_peripherals.h"
#include "morvane/virtual_printer.h"
#include "vp_protocol.h"

namespace morvane::virtualprinter {
namespace {

using wine::FromHex;
using wine::HexText;
using wine::ToHex;
using wine::Words;

// Starts Winsock 2.2 when constructed and calls WSACleanup when destroyed; a failed startup
// throws, so no connection is attempted without it.
class WinsockSession {
public:
    WinsockSession() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    }
    ~WinsockSession() { WSACleanup(); }
};

// The function-local static runs WSAStartup once, on the first connection, and WSACleanup at
// program exit; if the constructor throws, the next call tries again.
void EnsureWinsock() { static WinsockSession session; }

// The printer runs natively: a Windows path it is given becomes the Unix
// path Wine maps it to (through Wine's own kernel32 export).
std::string UnixPath(const std::string& windowsPath) {
    // An empty path is returned as it is, without asking Wine for a translation.
    if (windowsPath.empty()) return windowsPath;
    using ToUnix = char*(CDECL*)(LPCWSTR);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    // Without the export (not running under Wine) the Windows path is returned unchanged.
    if (toUnix == nullptr) return windowsPath;
    // With a null buffer and length -1 this returns the UTF-16 length including the terminating
    // null, e.g. 5 for "C:\a", so the wide string below is terminated.
    const int units = MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, nullptr, 0);
    if (units <= 0) return windowsPath;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, windowsPath.c_str(), -1, wide.data(), units);
    char* unixPath = toUnix(wide.c_str());
    if (unixPath == nullptr) return windowsPath;
    std::string result = unixPath;
    // The text is copied into result before the buffer is released with HeapFree on the process
    // heap.
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// The printer's starting settings as "key TAB value" lines.
std::string SettingLines(const Options& options) {
    std::string lines;
    // One line per setting in the map's key order, e.g. key "speed" with value "9600" becomes
    // "speed\t9600\n".
    for (const auto& [key, value] : options.settings) lines += key + "\t" + value + "\n";
    return lines;
}

// Expects exactly four words: "OK", width, height and the dots in hex; any other count gives a
// default Bitmap, and hex that does not decode leaves the dots empty while width and height are
// kept.
Bitmap ParseBitmap(const std::vector<std::string>& words) {
    Bitmap bitmap;
    if (words.size() != 4) return bitmap;
    bitmap.width = std::atoi(words[1].c_str());
    bitmap.height = std::atoi(words[2].c_str());
    bitmap.dots = FromHex(words[3]).value_or(std::vector<uint8_t>{});
    return bitmap;
}

}  // namespace

// Declared outside the anonymous namespace so it has the external linkage the declaration in
// port_map_wine.cpp links to; it is defined at the end of this file.
void LinkComPort(int port, const std::string& device);

namespace {

// One connection to the server; each request waits for its answer.
class ServerConnection {
public:
    ServerConnection() {
        EnsureWinsock();
        const char* port = std::getenv("MORVANE_VP_SERVER");
        if (port == nullptr)
            throw std::runtime_error("MORVANE_VP_SERVER is not set: run under scripts/test-windows.sh");
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ == INVALID_SOCKET || ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot reach morvane-vp-server on port " + std::string(port));
    }
    ~ServerConnection() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    // Each object owns one socket and closes it in its destructor, so copies are forbidden.
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // The answer's words after "OK"; throws on "ERR" or a lost server. A
    // reading of the printer is a request too, so asking leaves the
    // connection as it was (what it holds is only the unread rest).
    std::vector<std::string> Ask(const std::string& request) const {
        // Each request is one line; the loop repeats send until every byte is out, since send may
        // take only part, and throws if the connection is lost.
        const std::string line = request + "\n";
        for (std::size_t sent = 0; sent < line.size();) {
            const int put = ::send(socket_, line.data() + sent, static_cast<int>(line.size() - sent), 0);
            if (put <= 0) throw std::runtime_error("morvane-vp-server went away");
            sent += static_cast<std::size_t>(put);
        }
        std::string answer;
        // Reads until a whole line is buffered; bytes after the first newline stay in pending_ for
        // the next Ask. E.g. if recv delivers "OK 1\nOK", this answer is "OK 1" and "OK" waits for
        // the next request.
        for (;;) {
            const auto end = pending_.find('\n');
            if (end != std::string::npos) {
                answer = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                break;
            }
            char buffer[65536];
            const int got = ::recv(socket_, buffer, sizeof buffer, 0);
            if (got <= 0) throw std::runtime_error("morvane-vp-server went away");
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
        std::vector<std::string> words = Words(answer);
        // An answer not starting with "OK" throws with the request and the raw answer line in the
        // message.
        if (words.empty() || words[0] != "OK") throw std::runtime_error(request + ": " + answer);
        return words;
    }
    // Returns the word at index (1 is the first after "OK") as a number, -1 when the answer has no
    // such word, and 0 when the word is not a number.
    int AskNumber(const std::string& request, std::size_t index = 1) const {
        const auto words = Ask(request);
        return index < words.size() ? std::atoi(words[index].c_str()) : -1;
    }
    // Decodes the first word after "OK" from hex; a missing word or undecodable hex gives an empty
    // vector.
    std::vector<uint8_t> AskBytes(const std::string& request) const {
        const auto words = Ask(request);
        return words.size() > 1 ? FromHex(words[1]).value_or(std::vector<uint8_t>{}) : std::vector<uint8_t>{};
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    // Mutable so the const Ask can keep the unread rest of the stream between requests.
    mutable std::string pending_;
};

}  // namespace

// Inheriting the connection gives each VirtualPrinter its own socket; Visit hands *impl_ to
// PrinterView, whose readings call Ask on it.
class VirtualPrinter::Impl : public ServerConnection {
public:
    explicit Impl(Options options) : options_(std::move(options)) {}

    Options options_;
    // started_ stays true once a START has succeeded on this connection, so later Start calls send
    // RESTART; running_ is cleared by Stop and HangUp.
    bool started_ = false;
    std::string devicePath_;
    std::string tcpAddress_;
    bool running_ = false;
};

// The receipt listener parameter is unnamed and never called here.
VirtualPrinter::VirtualPrinter(Options options, ReceiptListener) : impl_(std::make_unique<Impl>(std::move(options))) {}
VirtualPrinter::~VirtualPrinter() = default;

bool VirtualPrinter::Start() {
    // Starting a running printer returns true without contacting the server.
    if (impl_->running_) return true;
    const Options& o = impl_->options_;
    // The model index is checked against Models() before any request, so an out-of-range model
    // fails without the server.
    if (o.model < 0 || o.model >= static_cast<int>(Models().size())) return false;
    try {
        const PeripheralOptions& peripherals = o.peripherals;
        // Words are separated by spaces, so every text field is hex-encoded, booleans go as 1 or
        // 0, and the output directory and configuration file are first turned into Unix paths for
        // the native printer.
        const std::string start =
            "START " + std::to_string(o.model) + " " + (o.framed ? "1" : "0") + " " + ToHex(o.firmware) + " " +
            std::to_string(o.sensor) + " " + ToHex(o.identityName) + " " + ToHex(UnixPath(o.outputDir)) + " " +
            (peripherals.smartCardInserted ? "1" : "0") + " " + (peripherals.contactlessCard ? "1" : "0") + " " +
            std::to_string(peripherals.contactlessSerial) + " " + std::to_string(peripherals.stripeWaitMs) + " " +
            std::to_string(peripherals.scanWaitMs) + " " + ToHex(UnixPath(o.configFile)) + " " +
            ToHex(SettingLines(o)) + " " + ToHex(o.listen);
        const bool first = !impl_->started_;
        // Only the first start sends the options; later ones send the bare RESTART request.
        const auto words = impl_->Ask(first ? start : "RESTART");
        impl_->started_ = true;
        // Words 1 and 2 are the hex-encoded device path and TCP address; at() throws on a shorter
        // answer, which the catch below turns into false.
        impl_->devicePath_ = HexText(words.at(1));
        impl_->tcpAddress_ = HexText(words.at(2));
        impl_->running_ = true;
        // What the options queue at start is queued before the host can ask.
        if (first) {
            // Queued swipes and scans are sent only after the first start, each as its own
            // request.
            for (const Swipe& swipe : peripherals.swipes) QueueSwipe(swipe);
            for (const Scan& scan : peripherals.scans) QueueScan(scan);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void VirtualPrinter::Stop() {
    // Ask throws on an error answer, so running_ is cleared only after the server confirmed the
    // stop.
    impl_->Ask("STOP");
    impl_->running_ = false;
}
void VirtualPrinter::HangUp() {
    impl_->Ask("HANGUP");
    impl_->running_ = false;
}
// Asks the server each time instead of trusting running_.
bool VirtualPrinter::Running() const { return impl_->AskNumber("RUNNING") == 1; }
const std::string& VirtualPrinter::DevicePath() const { return impl_->devicePath_; }
std::string VirtualPrinter::TcpAddress() const { return impl_->tcpAddress_; }
uint16_t VirtualPrinter::TcpPort() const {
    const auto colon = impl_->tcpAddress_.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<uint16_t>(std::atoi(impl_->tcpAddress_.c_str() + colon + 1));
}
// The waiting happens on the server, so this call blocks for up to the limit plus the round trip;
// the server answers 1 on success.
bool VirtualPrinter::WaitForTcpHost(bool connected, std::chrono::milliseconds limit) const {
    return impl_->AskNumber("WAITTCPHOST " + std::string(connected ? "1" : "0") + " " +
                            std::to_string(limit.count())) == 1;
}
const Options& VirtualPrinter::GetOptions() const { return impl_->options_; }

// The six fields are sent in the order CurrentFaults reads them back.
void VirtualPrinter::SetFaults(const Faults& f) {
    impl_->Ask("FAULTS " + std::to_string(f.silent) + " " + std::to_string(f.ignoreIdentityRequests) + " " +
               std::to_string(f.busyReplies) + " " + std::to_string(f.replyDelayMs) + " " + std::to_string(f.failFlag) +
               " " + std::to_string(f.errorFlag));
}
// The server answers each reading on its own; there is no lock to hold.
void VirtualPrinter::Visit(const std::function<void(const PrinterView&)>& visit) const { visit(PrinterView(*impl_)); }

// Reads words 1 to 6 in the order SetFaults sends them; the flags are true only for "1", and at()
// throws if the answer is short.
Faults PrinterView::CurrentFaults() const {
    const auto w = printer_.Ask("CURRENTFAULTS");
    Faults f;
    f.silent = w.at(1) == "1";
    f.ignoreIdentityRequests = std::atoi(w.at(2).c_str());
    f.busyReplies = std::atoi(w.at(3).c_str());
    f.replyDelayMs = std::atoi(w.at(4).c_str());
    f.failFlag = w.at(5) == "1";
    f.errorFlag = w.at(6) == "1";
    return f;
}
void VirtualPrinter::SetSensorByte(uint8_t sensor) { impl_->Ask("SENSOR " + std::to_string(sensor)); }
void VirtualPrinter::ChangePaper(PaperChange change) {
    impl_->Ask("PAPER " + std::to_string(static_cast<int>(change)));
}
void VirtualPrinter::QueueForHost(int channel, std::span<const uint8_t> bytes) {
    // The span is copied into a vector only to hex-encode it as one word.
    impl_->Ask("QUEUE " + std::to_string(channel) + " " + ToHex(std::vector<uint8_t>(bytes.begin(), bytes.end())));
}

void VirtualPrinter::QueueSwipe(const Swipe& swipe) {
    // The three tracks go as three hex words in track order.
    impl_->Ask("QUEUESWIPE " + ToHex(swipe.tracks[0]) + " " + ToHex(swipe.tracks[1]) + " " + ToHex(swipe.tracks[2]));
}
void VirtualPrinter::QueueScan(const Scan& scan) {
    impl_->Ask("QUEUESCAN " + std::to_string(scan.symbology) + " " + ToHex(scan.data));
}
void VirtualPrinter::SetSmartCardInserted(bool inserted) { impl_->Ask(inserted ? "SMARTCARD 1" : "SMARTCARD 0"); }
void VirtualPrinter::SetContactlessCard(bool present) { impl_->Ask(present ? "CONTACTLESS 1" : "CONTACTLESS 0"); }
// QUEUED answers with swipes then scans; each accessor makes its own request, so the two counts
// may come from different moments.
std::size_t PrinterView::QueuedSwipes() const { return static_cast<std::size_t>(printer_.AskNumber("QUEUED", 1)); }
std::size_t PrinterView::QueuedScans() const { return static_cast<std::size_t>(printer_.AskNumber("QUEUED", 2)); }
// At most 16 bytes are copied; a shorter answer leaves the remaining bytes zero.
std::array<uint8_t, 16> PrinterView::ContactlessBlock(int block) const {
    const auto bytes = printer_.AskBytes("CONTACTLESSBLOCK " + std::to_string(block));
    std::array<uint8_t, 16> result{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), result.size()), result.begin());
    return result;
}
uint32_t PrinterView::ContactlessSerial() const {
    // stoul throws on a word that is not a number, unlike the atoi used elsewhere.
    return static_cast<uint32_t>(std::stoul(printer_.Ask("CONTACTLESSSERIAL").at(1)));
}
std::vector<uint8_t> PrinterView::SmartCardRecord(int number) const {
    return printer_.AskBytes("SMARTCARDRECORD " + std::to_string(number));
}

namespace {
// Words after "OK" are hex key and value pairs; a trailing unpaired word is ignored and a repeated
// key keeps its last value. E.g. five words give pairs from words 1–2 and 3–4.
std::map<std::string, std::string> ParseMap(const std::vector<std::string>& words) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 1; i + 1 < words.size(); i += 2) values[HexText(words[i])] = HexText(words[i + 1]);
    return values;
}
}  // namespace

std::map<std::string, std::string> PrinterView::Configuration() const {
    return ParseMap(printer_.Ask("CONFIGURATION"));
}
std::map<std::string, std::string> PrinterView::ReportedSettings() const {
    return ParseMap(printer_.Ask("REPORTEDSETTINGS"));
}
std::vector<std::string> PrinterView::RejectedWrites() const {
    // Each word after "OK" is one hex-encoded text.
    const auto words = printer_.Ask("REJECTEDWRITES");
    std::vector<std::string> writes;
    for (std::size_t i = 1; i < words.size(); ++i) writes.push_back(HexText(words[i]));
    return writes;
}
int PrinterView::Stores() const { return printer_.AskNumber("STORES"); }

std::vector<uint8_t> PrinterView::Received(int channel) const {
    return printer_.AskBytes("RECEIVED " + std::to_string(channel));
}
std::vector<std::vector<uint8_t>> PrinterView::Frames() const {
    const auto words = printer_.Ask("FRAMES");
    std::vector<std::vector<uint8_t>> frames;
    for (std::size_t i = 1; i < words.size(); ++i) frames.push_back(FromHex(words[i]).value_or(std::vector<uint8_t>{}));
    return frames;
}
std::vector<uint8_t> PrinterView::Printed() const { return printer_.AskBytes("PRINTED"); }
void VirtualPrinter::ClearLog() { impl_->Ask("CLEAR"); }
// COUNTS answers positionally: 1 identity requests, 2 self tests, 3 cuts, 4 logo prints, 5 last
// logo mode, 6 code page, 7 code page command, 8 density; each accessor is a separate round trip.
int PrinterView::IdentityRequests() const { return printer_.AskNumber("COUNTS", 1); }
int PrinterView::SelfTests() const { return printer_.AskNumber("COUNTS", 2); }
int PrinterView::Cuts() const { return printer_.AskNumber("COUNTS", 3); }
// PAPERSTATE positions: 1 paper out, 2 near end, 3 cover open, 4 held bytes, 5 paper left in dots,
// 6 sensor byte.
bool PrinterView::PaperOut() const { return printer_.AskNumber("PAPERSTATE", 1) == 1; }
bool PrinterView::PaperNearEnd() const { return printer_.AskNumber("PAPERSTATE", 2) == 1; }
bool PrinterView::CoverOpen() const { return printer_.AskNumber("PAPERSTATE", 3) == 1; }
std::size_t PrinterView::HeldBytes() const { return static_cast<std::size_t>(printer_.AskNumber("PAPERSTATE", 4)); }
// The dots pass through int from atoi before widening to 64 bits.
std::int64_t PrinterView::PaperLeftDots() const { return printer_.AskNumber("PAPERSTATE", 5); }
uint8_t PrinterView::SensorByte() const { return static_cast<uint8_t>(printer_.AskNumber("PAPERSTATE", 6)); }
int PrinterView::LogoPrints() const { return printer_.AskNumber("COUNTS", 4); }
int PrinterView::LastLogoMode() const { return printer_.AskNumber("COUNTS", 5); }
int PrinterView::CodePage() const { return printer_.AskNumber("COUNTS", 6); }
char PrinterView::CodePageCommand() const { return static_cast<char>(printer_.AskNumber("COUNTS", 7)); }
int PrinterView::Density() const { return printer_.AskNumber("COUNTS", 8); }
std::vector<int> PrinterView::Feeds() const {
    const auto words = printer_.Ask("FEEDS");
    std::vector<int> feeds;
    // Each word after "OK" is one feed as a decimal number.
    for (std::size_t i = 1; i < words.size(); ++i) feeds.push_back(std::atoi(words[i].c_str()));
    return feeds;
}
// The three bitmap readings share the four-word answer format parsed by ParseBitmap.
Bitmap PrinterView::Picture() const { return ParseBitmap(printer_.Ask("PICTURE")); }
Bitmap PrinterView::StoredLogo() const { return ParseBitmap(printer_.Ask("STOREDLOGO")); }
Bitmap PrinterView::RenderReceipt() const { return ParseBitmap(printer_.Ask("RENDER")); }
std::vector<std::string> PrinterView::UnknownCommands() const {
    const auto words = printer_.Ask("UNKNOWN");
    std::vector<std::string> notes;
    for (std::size_t i = 1; i < words.size(); ++i) notes.push_back(HexText(words[i]));
    return notes;
}
std::vector<std::string> PrinterView::WrittenReceipts() const {
    const auto words = printer_.Ask("WRITTEN");
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < words.size(); ++i) paths.push_back(HexText(words[i]));
    return paths;
}
// Returns the first word after "OK" decoded from hex; at() throws if the answer has none.
std::string VirtualPrinter::WriteReceiptNow() { return HexText(impl_->Ask("WRITENOW").at(1)); }
bool VirtualPrinter::WaitForFrames(std::size_t count, std::chrono::milliseconds limit) const {
    // The server waits up to the limit and answers 1 once the count is reached.
    return impl_->AskNumber("WAITFRAMES " + std::to_string(count) + " " + std::to_string(limit.count())) == 1;
}
bool VirtualPrinter::WaitForReceived(int channel, std::size_t count, std::chrono::milliseconds limit) const {
    return impl_->AskNumber("WAITRECEIVED " + std::to_string(channel) + " " + std::to_string(count) + " " +
                            std::to_string(limit.count())) == 1;
}

void LinkComPort(int port, const std::string& device) {
    // A fresh connection is opened for each call, so ports can be linked without a VirtualPrinter;
    // it closes when the function returns.
    ServerConnection server;
    server.Ask("LINK " + std::to_string(port) + " " + ToHex(device));
}

}  // namespace morvane::virtualprinter
