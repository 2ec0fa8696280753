/*
 * Turns text control lines into calls on a VirtualPrinter. RunControlCommand splits a line at its
 * first space into a command and an argument, checks the argument, calls the printer and returns
 * "ok..." or "error: ..." text. ParseSwipe and ParseScan turn the swipe and scan arguments into
 * records, giving nullopt for anything malformed.
 */
#include <charconv>
#include <sstream>
#include <string_view>
#include <utility>

#include "morvane/control_socket.h"
#include "morvane/virtual_peripherals.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

// Strips spaces, tabs, CR and LF at both ends; text made only of these gives an empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

constexpr const char* kHelp =
    "commands: swipe <tracks> | scan <type> <data> | insert-card | remove-card | contactless on|off | paper-out | "
    "paper-near-end | paper-load | cover-open | cover-close | hangup | status | help";

// The paper and cover commands, by name.
constexpr std::pair<std::string_view, PaperChange> kPaperCommands[] = {
    {"paper-out", PaperChange::kOut},          {"paper-near-end", PaperChange::kNearEnd},
    {"paper-load", PaperChange::kLoad},        {"cover-open", PaperChange::kCoverOpen},
    {"cover-close", PaperChange::kCoverClose},
};

}  // namespace

// Each track runs up to and including its '?'. A '%' part fills track 0, once only; ';' parts fill
// track 1 and then track 2. For example, "%B1^A^1? ;1=2?" fills tracks 0 and 1. A second '%' part,
// a third ';' part, or text with no closing '?' fails.
std::optional<Swipe> ParseSwipe(std::string_view text) {
    text = Trim(text);
    Swipe swipe;
    int nextSemicolonTrack = 1;
    while (!text.empty()) {
        const auto end = text.find('?');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view part = text.substr(0, end + 1);
        if (part.front() == '%' && swipe.tracks[0].empty()) {
            swipe.tracks[0] = part;
        } else if (part.front() == ';' && nextSemicolonTrack <= 2) {
            swipe.tracks[nextSemicolonTrack++] = part;
        } else {
            return std::nullopt;
        }
        text = Trim(text.substr(end + 1));
    }
    // Only empty text leaves both tracks empty, since the first part always fills track 0 or track
    // 1.
    if (swipe.tracks[0].empty() && swipe.tracks[1].empty()) return std::nullopt;
    return swipe;
}

std::optional<Scan> ParseScan(std::string_view text) {
    text = Trim(text);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    Scan scan;
    const auto number = text.substr(0, space);
    // The symbology must be a whole, non-negative decimal number ending at the first space. For
    // example, "8 4006381333931" gives symbology 8, and the data is everything after that space,
    // further spaces included.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), scan.symbology);
    if (error != std::errc{} || end != number.data() + number.size() || scan.symbology < 0) return std::nullopt;
    scan.data = text.substr(space + 1);
    if (scan.data.empty()) return std::nullopt;
    return scan;
}

std::string RunControlCommand(VirtualPrinter& printer, std::string_view line) {
    line = Trim(line);
    const auto space = line.find(' ');
    const std::string_view command = line.substr(0, space);
    // The argument is trimmed, so "contactless  on " compares equal to "on"; a line with no space
    // has an empty argument.
    const std::string_view argument = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));

    if (command == "swipe") {
        const auto swipe = ParseSwipe(argument);
        if (!swipe) return "error: swipe needs tracks such as %B...^...^...? and ;...=...?";
        printer.QueueSwipe(*swipe);
        return "ok";
    }
    if (command == "scan") {
        const auto scan = ParseScan(argument);
        if (!scan) return "error: scan needs a symbology number and data, such as scan 8 4006381333931";
        printer.QueueScan(*scan);
        return "ok";
    }
    if (command == "insert-card" || command == "remove-card") {
        if (!argument.empty()) return "error: " + std::string(command) + " takes no argument";
        printer.SetSmartCardInserted(command == "insert-card");
        return "ok";
    }
    if (command == "contactless") {
        if (argument != "on" && argument != "off") return "error: contactless needs on or off";
        printer.SetContactlessCard(argument == "on");
        return "ok";
    }
    // Paper and cover commands are matched by name, and none of them takes an argument.
    for (const auto& [name, change] : kPaperCommands) {
        if (command != name) continue;
        if (!argument.empty()) return "error: " + std::string(command) + " takes no argument";
        printer.ChangePaper(change);
        return "ok";
    }
    if (command == "hangup") {
        if (!argument.empty()) return "error: hangup takes no argument";
        printer.HangUp();
        return "ok";
    }
    if (command == "status") {
        std::ostringstream status;
        // The status text is built from what the view passed to the callback reports; when both
        // are set, paper-out is shown rather than near-end.
        printer.Inspect([&status](const PrinterView& view) {
            status << "ok swipes=" << view.QueuedSwipes() << " scans=" << view.QueuedScans() << " paper="
                   << (view.PaperOut()       ? "out"
                       : view.PaperNearEnd() ? "near-end"
                                             : "ok")
                   << " cover=" << (view.CoverOpen() ? "open" : "closed") << " held=" << view.HeldBytes();
        });
        return status.str();
    }
    if (command == "help") return std::string("ok ") + kHelp;
    // Reached only after no named command matched, so an empty line is told apart from an unknown
    // command here.
    if (command.empty()) return "error: empty command";
    return "error: unknown command '" + std::string(command) + "'; " + kHelp;
}

}  // namespace morvane::virtualprinter
