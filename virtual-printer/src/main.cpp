// morvane-virtual-printer: serves one virtual printer on a pty (and on a TCP
// port, or there alone) until SIGINT or SIGTERM, for demos and for hosts without a printer at hand. With --out
// it writes every receipt as a PNG; SIGUSR1 writes the one in progress, and
// so does stopping.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "configuration_file.h"
#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"

namespace {

namespace vp = morvane::virtualprinter;

// Parse failures exit with kExitUsage (2), and any failure while starting exits with kExitFailure
// (1). kMaxIdentityName is the 22-character limit that both the --name check and the help text
// use.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kMaxIdentityName = 22;

// What Parse gathers. `options` goes to the VirtualPrinter as a whole. `port` only sets the n of
// the MORVANE_COM<n> line printed at start. `link` and `control` are handled here in main, after
// the printer has started.
struct CommandLine {
    vp::Options options;
    int port = 1;
    std::string link;
    std::string control;
};

// The --model line ends with every model name from vp::Models(), so the help text follows the
// model table.
void PrintUsage(std::ostream& out) {
    out << "Usage: morvane-virtual-printer [options]\n"
           "Serves a virtual Morvane printer on a pseudo-terminal and/or a TCP port.\n\n"
           "  --model NAME     printer model (default HX-41):";
    for (const auto& model : vp::Models()) out << ' ' << model.modelName;
    out << "\n"
           "  --framed         speak the framed multi-channel protocol (default)\n"
           "  --raw            speak plain ESC/POS\n"
           "  --firmware DDD   three-digit firmware version (default 100)\n"
           "  --name TEXT      identity name reported to ESC Z (at most 22 characters)\n"
           "  --sensor N       sensor byte reported to ESC v, 0-255 (default 0), beside the\n"
           "                   paper's bits (0-1 near end, 2-3 out) and the cover's (5 open)\n"
           "  --paper-length MM  the paper roll's length (default endless); printing\n"
           "                   stops when it runs out, keeping what arrives (up to 32 KiB,\n"
           "                   then the printer is busy) until paper is loaded\n"
           "  --paper-near-end MM  paper left when the near-end sensor trips (default a\n"
           "                   fifth of the roll)\n"
           "  --port N         n of the MORVANE_COM<n> line printed at start (default 1)\n"
           "  --link PATH      also make PATH a symlink to the device while running\n"
           "  --listen tcp:[HOST:]PORT\n"
           "                   also take TCP connections there, one host at a time like a\n"
           "                   network printer (HOST a name or address, [::1] for IPv6;\n"
           "                   default 127.0.0.1; port 0 picks a free one); the address\n"
           "                   is printed at start as tcp://HOST:PORT\n"
           "  --no-pty         serve no pseudo-terminal (needs --listen)\n"
           "  --out DIR        write each receipt as DIR/receipt-0001.png, ... (created if\n"
           "                   missing); a cut ends a receipt, and on models that only tear\n"
           "                   off so does the host closing the port; SIGUSR1 writes the\n"
           "                   receipt in progress, and so do SIGINT and SIGTERM before\n"
           "                   the printer stops; numbering goes on after the highest\n"
           "                   receipt already in DIR; a receipt taller than a million\n"
           "                   dots is written in parts, DIR/receipt-0001-001.png, ...\n"
           "Peripherals (framed printers only):\n"
           "  --swipe TRACKS   queue a card swipe, tracks one after the other, each ending\n"
           "                   with '?' (\"%B...^NAME^YYMM...?;...=YYMM...?\"); repeatable\n"
           "  --scan 'N DATA'  queue a barcode of symbology N for the scanner; repeatable\n"
           "  --card-inserted  start with a card in the smart-card slot\n"
           "  --no-contactless start with no card in the contactless reader's field\n"
           "  --stripe-wait MS how long a stripe read waits for a swipe (default 10000)\n"
           "  --scan-wait MS   how long a scan waits for a barcode (default 5000)\n"
           "  --control PATH   listen on a Unix socket at PATH for commands, one a line:\n"
           "                   swipe TRACKS, scan N DATA, insert-card, remove-card,\n"
           "                   contactless on|off, paper-out, paper-near-end, paper-load,\n"
           "                   cover-open, cover-close, hangup (drop the TCP host;\n"
           "                   without --listen the printer stops), status, help\n"
           "  --baud N         take the host's bytes no faster than a line of N bit/s\n"
           "                   carries them (10 bits a byte; default: unpaced)\n"
           "  --latency MS     send every reply MS milliseconds after its request has\n"
           "                   arrived (about 1 for USB, 30 for Bluetooth; default 0)\n"
           "  --config FILE    keep the printer's configuration (its settings by name) in\n"
           "                   FILE as JSON: read at start when it exists, written on\n"
           "                   every store command, so it survives a restart\n"
           "  --help           show this text\n";
}

// Base 0 lets strtol take hex and octal as well, so "0x10" gives 16 and "010" gives 8. `*end !=
// '\0'` rejects trailing text such as "12mm". errno is cleared first because strtol only sets it,
// to ERANGE, on overflow. Empty text, and values outside [low, high], give nullopt.
std::optional<long> ParseNumber(const std::string& text, long low, long high) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < low || value > high) return std::nullopt;
    return value;
}

// Exactly three ASCII digits, so "007" passes while "0167", "1a7" and "16" fail.
bool IsFirmware(const std::string& text) {
    return text.size() == 3 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Fills the command line from argv; on a bad argument prints why and returns
// false. Options take their value as the next argument or after '='.
bool Parse(int argc, char** argv, CommandLine& line, bool& help) {
    // Each pass handles one option; when a value is taken as the next argument, `value()` moves i
    // past it.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        // Only arguments starting with "--" are split at '='. "--model=X" becomes arg "--model"
        // with inline value "X", and "--name=" gives an inline value that is present but empty.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg.resize(eq);
        }
        // An inline value wins; otherwise the next argv entry is used, whatever it is, so "--out
        // --raw" takes "--raw" as the folder. The call yields nullopt only when argv has run out.
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < argc) return std::string(argv[++i]);
            return std::nullopt;
        };
        // Always returns false, so each branch can end with `return fail(...)` and Parse stops at
        // the first bad argument.
        auto fail = [&](const std::string& why) {
            std::cerr << "morvane-virtual-printer: " << why << "\nTry --help.\n";
            return false;
        };

        // --help does not end the loop: the arguments after it are still checked, and an unknown
        // one still fails.
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--framed" || arg == "--raw") {
            // Plain flags reject "--flag=value". When both --framed and --raw are given, the later
            // one wins.
            if (inlineValue) return fail(arg + " takes no value");
            line.options.framed = arg == "--framed";
        } else if (arg == "--model") {
            const auto name = value();
            // A missing value is treated like an unknown name (-1), so the message then shows ''.
            const int model = name ? vp::ModelIndexByName(*name) : -1;
            if (model < 0) return fail("unknown model '" + name.value_or("") + "'");
            line.options.model = model;
        } else if (arg == "--firmware") {
            const auto text = value();
            if (!text || !IsFirmware(*text)) return fail("--firmware needs three digits, such as 167");
            line.options.firmware = *text;
        } else if (arg == "--name") {
            const auto text = value();
            // Checks size in bytes, not characters, against the 1 to 22 limit.
            if (!text || text->empty() || text->size() > kMaxIdentityName) {
                return fail("--name needs a text of 1 to 22 characters");
            }
            line.options.identityName = *text;
        } else if (arg == "--sensor") {
            const auto text = value();
            const auto number = text ? ParseNumber(*text, 0, 255) : std::nullopt;
            if (!number) return fail("--sensor needs a number from 0 to 255");
            line.options.sensor = static_cast<uint8_t>(*number);
        } else if (arg == "--paper-length" || arg == "--paper-near-end") {
            const auto text = value();
            // Both paper lengths share the 0 to 1000000 range. The ternary then picks which field
            // takes the number, by the option's name.
            const auto number = text ? ParseNumber(*text, 0, 1'000'000) : std::nullopt;
            if (!number) return fail(arg + " needs a length in millimetres from 0 to 1000000");
            (arg == "--paper-length" ? line.options.paperLengthMm : line.options.paperNearEndMm) =
                static_cast<int>(*number);
        } else if (arg == "--port") {
            const auto text = value();
            // The port number only labels the printed line, so 0 is accepted.
            const auto number = text ? ParseNumber(*text, 0, 9999) : std::nullopt;
            if (!number) return fail("--port needs a number from 0 to 9999");
            line.port = static_cast<int>(*number);
        } else if (arg == "--out") {
            const auto text = value();
            if (!text || text->empty()) return fail("--out needs a folder");
            line.options.outputDir = *text;
        } else if (arg == "--config") {
            const auto text = value();
            if (!text || text->empty()) return fail("--config needs a file");
            line.options.configFile = *text;
        } else if (arg == "--swipe") {
            const auto text = value();
            const auto swipe = text ? vp::ParseSwipe(*text) : std::nullopt;
            if (!swipe) return fail("--swipe needs tracks each ending with '?', such as %B4111^DOE/J^2512101?");
            // Swipes, like scans, are repeatable and are queued in the order given on the command
            // line.
            line.options.peripherals.swipes.push_back(*swipe);
        } else if (arg == "--scan") {
            const auto text = value();
            const auto scan = text ? vp::ParseScan(*text) : std::nullopt;
            if (!scan) return fail("--scan needs a symbology number and data, such as '8 4006381333931'");
            line.options.peripherals.scans.push_back(*scan);
        } else if (arg == "--card-inserted" || arg == "--no-contactless") {
            if (inlineValue) return fail(arg + " takes no value");
            if (arg == "--card-inserted")
                line.options.peripherals.smartCardInserted = true;
            else
                line.options.peripherals.contactlessCard = false;
        } else if (arg == "--stripe-wait" || arg == "--scan-wait") {
            const auto text = value();
            // Both wait times share the 0 to 600000 ms range, and the option name picks the field.
            const auto number = text ? ParseNumber(*text, 0, 600000) : std::nullopt;
            if (!number) return fail(arg + " needs milliseconds from 0 to 600000");
            (arg == "--stripe-wait" ? line.options.peripherals.stripeWaitMs : line.options.peripherals.scanWaitMs) =
                static_cast<int>(*number);
        } else if (arg == "--control") {
            const auto text = value();
            if (!text || text->empty()) return fail("--control needs a path");
            line.control = *text;
        } else if (arg == "--baud") {
            const auto text = value();
            // The lowest accepted baud is 1, not 0. Leaving the option out keeps the default,
            // which the help text calls unpaced.
            const auto number = text ? ParseNumber(*text, 1, 100000000) : std::nullopt;
            if (!number) return fail("--baud needs a line speed in bit/s, such as 115200");
            line.options.baud = static_cast<int>(*number);
        } else if (arg == "--latency") {
            const auto text = value();
            const auto number = text ? ParseNumber(*text, 0, 60000) : std::nullopt;
            if (!number) return fail("--latency needs milliseconds from 0 to 60000");
            line.options.latencyMs = static_cast<int>(*number);
        } else if (arg == "--listen") {
            const auto text = value();
            // ParseListenAddress serves only as a check here; the text itself is stored and left
            // for the printer to resolve.
            if (!text || !vp::ParseListenAddress(*text))
                return fail("--listen needs tcp:HOST:PORT or tcp:PORT, such as tcp:127.0.0.1:9100");
            line.options.listen = *text;
        } else if (arg == "--no-pty") {
            if (inlineValue) return fail(arg + " takes no value");
            line.options.pty = false;
        } else if (arg == "--link") {
            const auto text = value();
            if (!text || text->empty()) return fail("--link needs a path");
            line.link = *text;
        } else {
            return fail("unknown argument '" + arg + "'");
        }
    }
    // These checks run after the loop, so the order of --no-pty, --listen and --link does not
    // matter. They are skipped when help was asked for.
    if (!help && !line.options.pty && line.options.listen.empty()) {
        std::cerr << "morvane-virtual-printer: --no-pty needs --listen\nTry --help.\n";
        return false;
    }
    if (!help && !line.options.pty && !line.link.empty()) {
        std::cerr << "morvane-virtual-printer: --link needs the pseudo-terminal (drop --no-pty)\nTry --help.\n";
        return false;
    }
    return true;
}

// Points link at target; an older symlink of that name is replaced, any
// other file is left alone.
bool MakeLink(const std::string& link, const std::string& target) {
    // lstat, not stat, so a dangling symlink is still found and replaced. A regular file or
    // directory at that path makes the call fail instead of being removed.
    struct stat info {};
    if (::lstat(link.c_str(), &info) == 0) {
        if (!S_ISLNK(info.st_mode) || ::unlink(link.c_str()) != 0) return false;
    }
    return ::symlink(target.c_str(), link.c_str()) == 0;
}

// Reports the unknown commands that came since the last report: the notes
// the printer still holds, and how many more there were.
void ReportUnknownCommands(const vp::VirtualPrinter& printer, std::uint64_t& reported) {
    // The count and the notes from the same moment, so that none is lost
    // or reported twice.
    const auto [count, notes] = printer.Inspect(
        [](const vp::PrinterView& view) { return std::pair(view.UnknownCommandCount(), view.UnknownCommands()); });
    // An equal count means nothing is new. A lower one means the printer's log was cleared, so the
    // baseline follows it down without printing anything.
    if (count <= reported) {
        reported = count;  // the log was cleared
        return;
    }
    // Example: reported 10, count 15, notes holding 3 gives fresh 5 and shown 3. That prints "2
    // more unknown commands skipped", then notes[0] to notes[2]. With 8 notes held, the loop
    // prints notes[3] to notes[7], the last five.
    const std::uint64_t fresh = count - reported;
    const std::size_t shown = static_cast<std::size_t>(std::min<std::uint64_t>(fresh, notes.size()));
    if (fresh > shown)
        std::cerr << "morvane-virtual-printer: " << fresh - shown << " more unknown commands skipped" << std::endl;
    for (std::size_t i = notes.size() - shown; i < notes.size(); ++i)
        std::cerr << "morvane-virtual-printer: unknown command " << notes[i] << " skipped" << std::endl;
    reported = count;
}

}  // namespace

// Setup runs in this order: parse, validate the config file, block signals, create --out, start
// the printer, make the link, start the control socket, print addresses. Then a signal loop runs
// until a stop signal or a hangup.
int main(int argc, char** argv) {
    CommandLine line;
    bool help = false;
    // Bad arguments exit with 2, before any file, thread or socket exists.
    if (!Parse(argc, argv, line, help)) return kExitUsage;
    if (help) {
        PrintUsage(std::cout);
        return 0;
    }

    // The file is read only when it exists. A file that cannot be read or parsed stops the program
    // with exit 1 before the printer starts. The map read here is not used further in main.
    if (!line.options.configFile.empty() && std::filesystem::exists(line.options.configFile)) {
        std::map<std::string, std::string> stored;
        std::string error;
        if (!vp::ReadConfigurationFile(line.options.configFile, stored, error)) {
            std::cerr << "morvane-virtual-printer: " << error << '\n';
            return kExitFailure;
        }
    }

    // Block the stop signals before any thread starts so that only sigwait
    // below sees them.
    sigset_t stopSignals;
    // SIGUSR1 is blocked along with the stop signals so that sigtimedwait below can take it too.
    // Threads started later inherit this mask.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!line.options.outputDir.empty()) {
        std::error_code error;
        // Takes an error_code rather than throwing. An existing folder counts as success, and
        // missing parents are created as well.
        std::filesystem::create_directories(line.options.outputDir, error);
        if (error) {
            std::cerr << "morvane-virtual-printer: cannot create " << line.options.outputDir << ": " << error.message()
                      << '\n';
            return kExitFailure;
        }
    }

    // Receipts are announced from the serving thread and from the signal loop.
    std::mutex outputMutex;
    vp::VirtualPrinter printer(line.options, [&outputMutex](const vp::WrittenReceipt& receipt) {
        const std::lock_guard lock(outputMutex);
        std::cout << "Receipt " << receipt.number << " written: ";
        // A receipt written in parts has several paths, listed here joined by ", ".
        for (std::size_t i = 0; i < receipt.paths.size(); ++i) std::cout << (i > 0 ? ", " : "") << receipt.paths[i];
        std::cout << " (" << receipt.width << " x " << receipt.height << " dots)" << std::endl;
    });
    // errno is saved before anything else runs, because writing to std::cerr may change it.
    if (!printer.Start()) {
        const int error = errno;
        if (line.options.listen.empty())
            std::cerr << "morvane-virtual-printer: cannot open a pseudo-terminal: ";
        else
            std::cerr << "morvane-virtual-printer: cannot open a pseudo-terminal or listen on " << line.options.listen
                      << ": ";
        std::cerr << std::strerror(error) << '\n';
        return kExitFailure;
    }
    // The device path is empty when --no-pty is given, and the TCP address is empty without
    // --listen. The printing below relies on both.
    const std::string& path = printer.DevicePath();
    const std::string tcp = printer.TcpAddress();
    // The link is made only after Start, once the device path is known, and it points at that
    // path.
    if (!line.link.empty() && !MakeLink(line.link, path)) {
        std::cerr << "morvane-virtual-printer: cannot create link " << line.link << ": " << std::strerror(errno)
                  << '\n';
        return kExitFailure;
    }

    // Kept in an optional so that it can be destroyed explicitly at the end, before
    // printer.Stop(), since the server is built on a reference to this printer.
    std::optional<vp::ControlServer> control;
    if (!line.control.empty()) {
        control.emplace(printer, line.control);
        if (!control->Start()) {
            std::cerr << "morvane-virtual-printer: cannot listen on " << line.control << ": " << std::strerror(errno)
                      << '\n';
            return kExitFailure;
        }
    }

    {
        // The receipt callback may already be printing from the serving thread, so this output
        // takes the same lock.
        const std::lock_guard lock(outputMutex);
        // With --port 3, the second line reads MORVANE_COM3=<device path>.
        if (!path.empty()) std::cout << path << '\n' << "MORVANE_COM" << line.port << '=' << path << '\n';
        if (!tcp.empty()) std::cout << tcp << '\n';
        std::cout << std::flush;
    }
    // line.options.model is either Options' default or an index that ModelIndexByName accepted, so
    // indexing Models() with it is in range.
    const auto& model = vp::Models()[static_cast<std::size_t>(line.options.model)];
    std::cerr << "Virtual " << model.modelName << " printer ("
              << (line.options.framed ? "framed protocol" : "raw ESC/POS") << ", firmware " << line.options.firmware
              << ") on "
              << (path.empty()  ? tcp
                  : tcp.empty() ? path
                                : path + " and " + tcp)
              << "; stop with Ctrl-C" << std::endl;

    // Wait for signals; in between, report commands the printer did not know.
    std::uint64_t unknownReported = 0;
    std::size_t rejectedReported = 0;
    // A quarter of a second between reports when no signal arrives.
    const timespec reportInterval{0, 250'000'000};
    for (;;) {
        // Returns the signal number, or -1 with errno EAGAIN when the interval passes without one.
        const int signal = sigtimedwait(&stopSignals, nullptr, &reportInterval);
        // Reports run on every wake, whether by signal or by timeout, so nothing is left
        // unreported before the loop exits.
        ReportUnknownCommands(printer, unknownReported);
        // RejectedWrites comes back whole each time; rejectedReported counts how much of it has
        // been printed, so only the entries added since are shown.
        const std::vector<std::string> rejected = printer.Inspect(&vp::PrinterView::RejectedWrites);
        for (; rejectedReported < rejected.size(); ++rejectedReported)
            std::cerr << "morvane-virtual-printer: configuration write " << rejected[rejectedReported]
                      << " not understood, skipped" << std::endl;
        // After a timeout, a printer that is no longer running has been hung up through the
        // control socket, and that ends the loop as if stopped.
        if (signal < 0) {
            if (!printer.Running()) {
                // Hung up through the control socket: the printer is off.
                std::cerr << "morvane-virtual-printer: hung up" << std::endl;
                break;
            }
            // EAGAIN is the plain timeout and EINTR an interruption; both go back to waiting. Any
            // other error ends the loop.
            if (errno == EAGAIN || errno == EINTR) continue;
            break;
        }
        // SIGINT and SIGTERM end the loop; SIGUSR1 writes the receipt in progress and keeps
        // serving.
        if (signal != SIGUSR1) break;
        // An empty list of paths means nothing was written.
        if (printer.WriteReceiptNow().empty()) {
            std::cerr << "morvane-virtual-printer: no receipt written (nothing printed since the last one"
                      << (line.options.outputDir.empty() ? ", or no --out folder" : "") << ")" << std::endl;
        }
    }
    // The control socket closes first, so that no command reaches the printer while it stops.
    control.reset();
    printer.Stop();
    // What was printed since the last cut is not lost with the printer.
    if (!line.options.outputDir.empty()) printer.WriteReceiptNow();
    // The link is removed only when one was asked for and made, because a failed MakeLink already
    // returned above.
    if (!line.link.empty()) ::unlink(line.link.c_str());
    return 0;
}
