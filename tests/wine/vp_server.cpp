// morvane-vp-server: serves virtual printers to the Windows test programs
// that run under Wine. Each connection on 127.0.0.1 owns one virtual
// printer on a pseudo-terminal; the requests of vp_protocol.h start it,
// steer its faults and read what it received and printed; a printer may
// also listen on a loopback TCP port. LINK makes the
// pty a COM port of the Wine prefix ($WINEPREFIX/dosdevices/comN).
//   morvane-vp-server PORTFILE    listens on a free port, writes it to PORTFILE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morvane/virtual_printer.h"
#include "vp_protocol.h"

namespace {

namespace vp = morvane::virtualprinter;
using morvane::wine::FromHex;
using morvane::wine::HexText;
using morvane::wine::ToHex;
using morvane::wine::Words;

// WINEPREFIX wins when it is set and not empty; otherwise $HOME/.wine is used. For example,
// WINEPREFIX=/tmp/p with port "3" gives /tmp/p/dosdevices/com3.
std::string DosDevice(const std::string& port) {
    const char* prefix = std::getenv("WINEPREFIX");
    const std::string root =
        prefix != nullptr && *prefix != '\0' ? prefix : std::string(std::getenv("HOME")) + "/.wine";
    return root + "/dosdevices/com" + port;
}

// Points the COM port at the device; an older link of that name goes.
bool Link(const std::string& port, const std::string& device) {
    const std::string link = DosDevice(port);
    struct stat info {};
    // lstat looks at the link itself, so a link whose target is gone is still found and removed.
    if (::lstat(link.c_str(), &info) == 0 && ::unlink(link.c_str()) != 0) return false;
    // An empty device only removes the link and counts as success, so LINK with "-" detaches the
    // COM port.
    return device.empty() || ::symlink(device.c_str(), link.c_str()) == 0;
}

// Three answer words: width, height, and the dots in hex ("-" when there are none).
std::string BitmapAnswer(const vp::Bitmap& bitmap) {
    return std::to_string(bitmap.width) + " " + std::to_string(bitmap.height) + " " + ToHex(bitmap.dots);
}

// One connection, served on its own thread. The session owns the socket and closes it when
// destroyed. Its printer exists only after START, and a later START replaces it.
class Session {
public:
    explicit Session(int fd) : fd_(fd) {}
    ~Session() { ::close(fd_); }

    // Requests are answered strictly in order, one answer line per request line. The loop ends
    // when the peer closes or an answer cannot be sent.
    void Run() {
        std::string line;
        while (ReadLine(line)) {
            if (!Send(Answer(Words(line)) + "\n")) break;
        }
    }

private:
    // pending_ keeps whatever follows the first newline between calls, so several requests
    // arriving in one recv are answered one by one. A partial line left when the peer closes is
    // dropped.
    bool ReadLine(std::string& line) {
        line.clear();
        for (;;) {
            const auto end = pending_.find('\n');
            if (end != std::string::npos) {
                line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    bool Send(const std::string& text) {
        std::size_t sent = 0;
        while (sent < text.size()) {
            // Without MSG_NOSIGNAL, writing to a peer that has gone would raise SIGPIPE and end
            // the whole server, with every other session.
            const ssize_t put = ::send(fd_, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (put <= 0) return false;
            sent += static_cast<std::size_t>(put);
        }
        return true;
    }

    // atoi turns text that is not a number into 0, so a malformed argument acts as 0 rather than
    // being refused.
    static int Number(const std::string& word) { return std::atoi(word.c_str()); }

    // Where the host reaches a started printer: its pty and its TCP
    // address ("-" without one).
    static std::string Lines(const vp::VirtualPrinter& printer) {
        return "OK " + ToHex(printer.DevicePath()) + " " + ToHex(printer.TcpAddress());
    }

    // Dispatch uses the first word together with the exact word count. The right word with the
    // wrong count falls through to "ERR unknown request". LINK and START need no printer; every
    // request after that does.
    std::string Answer(const std::vector<std::string>& w) {
        if (w.empty()) return "ERR empty request";
        const std::string& what = w[0];
        if (what == "LINK" && w.size() == 3) return Link(w[1], HexText(w[2])) ? "OK" : "ERR cannot link";
        // START takes 14 arguments in fixed order. A flag is true only when it is exactly "1", and
        // strings arrive in hex.
        if (what == "START" && w.size() == 15) {
            vp::Options options;
            options.model = Number(w[1]);
            options.framed = w[2] == "1";
            options.firmware = HexText(w[3]);
            options.sensor = static_cast<std::uint8_t>(Number(w[4]));
            options.identityName = HexText(w[5]);
            options.outputDir = HexText(w[6]);
            options.peripherals.smartCardInserted = w[7] == "1";
            options.peripherals.contactlessCard = w[8] == "1";
            options.peripherals.contactlessSerial = static_cast<std::uint32_t>(std::stoul(w[9]));
            options.peripherals.stripeWaitMs = Number(w[10]);
            options.peripherals.scanWaitMs = Number(w[11]);
            options.configFile = HexText(w[12]);
            // Settings as "key TAB value" lines.
            std::istringstream settings(HexText(w[13]));
            for (std::string line; std::getline(settings, line);) {
                const auto tab = line.find('\t');
                // Lines without a tab are skipped, and a repeated key keeps its last value.
                if (tab != std::string::npos) options.settings[line.substr(0, tab)] = line.substr(tab + 1);
            }
            // A TCP port beside the pty ("tcp:127.0.0.1:0"), which the
            // Windows side reaches as a network printer.
            options.listen = HexText(w[14]);
            printer_ = std::make_unique<vp::VirtualPrinter>(options);
            // The printer is kept even when Start fails, so RESTART can retry it and later
            // requests still reach it.
            if (!printer_->Start()) return "ERR cannot start";
            return Lines(*printer_);
        }
        if (!printer_) return "ERR no printer";
        vp::VirtualPrinter& p = *printer_;
        if (what == "RESTART") return p.Start() ? Lines(p) : "ERR cannot start";
        if (what == "WAITTCPHOST" && w.size() == 3)
            return p.WaitForTcpHost(w[1] == "1", std::chrono::milliseconds(Number(w[2]))) ? "OK 1" : "OK 0";
        // The comma operator runs Stop and then yields "OK".
        if (what == "STOP") return p.Stop(), "OK";
        if (what == "HANGUP") return p.HangUp(), "OK";
        if (what == "RUNNING") return p.Running() ? "OK 1" : "OK 0";
        if (what == "FAULTS" && w.size() == 7) {
            vp::Faults faults;
            faults.silent = w[1] == "1";
            faults.ignoreIdentityRequests = Number(w[2]);
            faults.busyReplies = Number(w[3]);
            faults.replyDelayMs = Number(w[4]);
            faults.failFlag = w[5] == "1";
            faults.errorFlag = w[6] == "1";
            return p.SetFaults(faults), "OK";
        }
        if (what == "CURRENTFAULTS") {
            const vp::Faults f = p.Inspect(&vp::PrinterView::CurrentFaults);
            // Each bool prints as 0 or 1, in the order of the FAULTS arguments, so the words after
            // "OK" can be sent back as a FAULTS request.
            return "OK " + std::to_string(f.silent) + " " + std::to_string(f.ignoreIdentityRequests) + " " +
                   std::to_string(f.busyReplies) + " " + std::to_string(f.replyDelayMs) + " " +
                   std::to_string(f.failFlag) + " " + std::to_string(f.errorFlag);
        }
        if (what == "SENSOR" && w.size() == 2) return p.SetSensorByte(static_cast<std::uint8_t>(Number(w[1]))), "OK";
        if (what == "PAPER" && w.size() == 2) {
            const int change = Number(w[1]);
            // Values outside 0 through kCoverClose are refused before the cast to the enum.
            if (change < 0 || change > static_cast<int>(vp::PaperChange::kCoverClose)) return "ERR bad paper change";
            return p.ChangePaper(static_cast<vp::PaperChange>(change)), "OK";
        }
        if (what == "QUEUE" && w.size() == 3) {
            const auto bytes = FromHex(w[2]);
            // The bytes must be valid hex ("-" for none); odd length or a stray character gives
            // this error.
            if (!bytes) return "ERR bad bytes";
            return p.QueueForHost(Number(w[1]), *bytes), "OK";
        }
        if (what == "QUEUESWIPE" && w.size() == 4) {
            vp::Swipe swipe;
            // Words 1 to 3 are the three tracks, each in hex; "-" leaves a track empty.
            for (int track = 0; track < 3; ++track)
                swipe.tracks[track] = HexText(w[static_cast<std::size_t>(track) + 1]);
            return p.QueueSwipe(swipe), "OK";
        }
        if (what == "QUEUESCAN" && w.size() == 3) return p.QueueScan({Number(w[1]), HexText(w[2])}), "OK";
        if (what == "SMARTCARD" && w.size() == 2) return p.SetSmartCardInserted(w[1] == "1"), "OK";
        if (what == "CONTACTLESS" && w.size() == 2) return p.SetContactlessCard(w[1] == "1"), "OK";
        if (what == "QUEUED") {
            return p.Inspect([](const vp::PrinterView& view) {
                return "OK " + std::to_string(view.QueuedSwipes()) + " " + std::to_string(view.QueuedScans());
            });
        }
        if (what == "CONTACTLESSBLOCK" && w.size() == 2) {
            const auto block = p.Inspect(&vp::PrinterView::ContactlessBlock, Number(w[1]));
            return "OK " + ToHex(std::vector<std::uint8_t>(block.begin(), block.end()));
        }
        if (what == "CONTACTLESSSERIAL") return "OK " + std::to_string(p.Inspect(&vp::PrinterView::ContactlessSerial));
        if (what == "SMARTCARDRECORD" && w.size() == 2)
            return "OK " + ToHex(p.Inspect(&vp::PrinterView::SmartCardRecord, Number(w[1])));
        if (what == "CONFIGURATION" || what == "REPORTEDSETTINGS") {
            std::string answer = "OK";
            const auto values = what == "CONFIGURATION" ? p.Inspect(&vp::PrinterView::Configuration)
                                                        : p.Inspect(&vp::PrinterView::ReportedSettings);
            // Each pair becomes two hex words, key and then value; an empty result is just "OK".
            for (const auto& [key, value] : values) answer += " " + ToHex(key) + " " + ToHex(value);
            return answer;
        }
        if (what == "REJECTEDWRITES") {
            std::string answer = "OK";
            for (const auto& write : p.Inspect(&vp::PrinterView::RejectedWrites)) answer += " " + ToHex(write);
            return answer;
        }
        if (what == "STORES") return "OK " + std::to_string(p.Inspect(&vp::PrinterView::Stores));
        if (what == "RECEIVED" && w.size() == 2)
            return "OK " + ToHex(p.Inspect(&vp::PrinterView::Received, Number(w[1])));
        if (what == "FRAMES") {
            std::string answer = "OK";
            for (const auto& frame : p.Inspect(&vp::PrinterView::Frames)) answer += " " + ToHex(frame);
            return answer;
        }
        if (what == "PRINTED") return "OK " + ToHex(p.Inspect(&vp::PrinterView::Printed));
        if (what == "CLEAR") return p.ClearLog(), "OK";
        if (what == "PAPERSTATE") {
            // Six words: paper out, near end, cover open, held bytes, paper left in dots, and the
            // sensor byte.
            return "OK " + std::to_string(p.Inspect(&vp::PrinterView::PaperOut) ? 1 : 0) + " " +
                   std::to_string(p.Inspect(&vp::PrinterView::PaperNearEnd) ? 1 : 0) + " " +
                   std::to_string(p.Inspect(&vp::PrinterView::CoverOpen) ? 1 : 0) + " " +
                   std::to_string(p.Inspect(&vp::PrinterView::HeldBytes)) + " " +
                   std::to_string(p.Inspect(&vp::PrinterView::PaperLeftDots)) + " " +
                   std::to_string(p.Inspect(&vp::PrinterView::SensorByte));
        }
        if (what == "COUNTS") {
            return p.Inspect([](const vp::PrinterView& view) {
                return "OK " + std::to_string(view.IdentityRequests()) + " " + std::to_string(view.SelfTests()) + " " +
                       std::to_string(view.Cuts()) + " " + std::to_string(view.LogoPrints()) + " " +
                       std::to_string(view.LastLogoMode()) + " " + std::to_string(view.CodePage()) + " " +
                       std::to_string(static_cast<int>(view.CodePageCommand())) + " " + std::to_string(view.Density());
            });
        }
        if (what == "FEEDS") {
            std::string answer = "OK";
            for (const int feed : p.Inspect(&vp::PrinterView::Feeds)) answer += " " + std::to_string(feed);
            return answer;
        }
        if (what == "PICTURE") return "OK " + BitmapAnswer(p.Inspect(&vp::PrinterView::Picture));
        if (what == "STOREDLOGO") return "OK " + BitmapAnswer(p.Inspect(&vp::PrinterView::StoredLogo));
        if (what == "RENDER") return "OK " + BitmapAnswer(p.Inspect(&vp::PrinterView::RenderReceipt));
        if (what == "UNKNOWN") {
            std::string answer = "OK";
            for (const auto& note : p.Inspect(&vp::PrinterView::UnknownCommands)) answer += " " + ToHex(note);
            return answer;
        }
        if (what == "WRITTEN") {
            std::string answer = "OK";
            for (const auto& path : p.Inspect(&vp::PrinterView::WrittenReceipts)) answer += " " + ToHex(path);
            return answer;
        }
        if (what == "WRITENOW") return "OK " + ToHex(p.WriteReceiptNow());
        if (what == "WAITRECEIVED" && w.size() == 4) {
            // The arguments are the number passed first, the target count, and the timeout in
            // milliseconds. "OK 0" means the wait ran out, not that the request failed.
            const bool reached = p.WaitForReceived(Number(w[1]), static_cast<std::size_t>(Number(w[2])),
                                                   std::chrono::milliseconds(Number(w[3])));
            return reached ? "OK 1" : "OK 0";
        }
        if (what == "WAITFRAMES" && w.size() == 3) {
            const bool reached =
                p.WaitForFrames(static_cast<std::size_t>(Number(w[1])), std::chrono::milliseconds(Number(w[2])));
            return reached ? "OK 1" : "OK 0";
        }
        return "ERR unknown request " + what;
    }

    int fd_;
    std::string pending_;
    std::unique_ptr<vp::VirtualPrinter> printer_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: morvane-vp-server PORTFILE\n";
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads back the chosen one for
    // PORTFILE.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("morvane-vp-server");
        return 1;
    }
    {
        // Written whole under another name, then renamed: a reader never sees half.
        const std::string file = argv[1];
        std::ofstream(file + ".new") << ntohs(address.sin_port) << '\n';
        std::rename((file + ".new").c_str(), file.c_str());
    }
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is skipped and the loop keeps listening.
        if (fd < 0) continue;
        // Sessions run detached and independent of each other; the temporary Session is destroyed
        // when Run returns, which closes its socket.
        std::thread([fd] { Session(fd).Run(); }).detach();
    }
}
