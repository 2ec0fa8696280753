// morvane status: paper, cover, battery and link, as the printer reports them.

#include <cstdio>
#include <sstream>
#include <string>

#include "commands.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

// Paper out takes precedence: with both flags set the paper is reported as "out".
const char* PaperText(const MorvaneStatus& status) {
    if (status.paperOut != 0) return "out";
    return status.paperNearEnd != 0 ? "near-end" : "ok";
}

// Only the codes 1 and 2 are named; every other value, 0 included, reads as connected.
const char* LinkText(int32_t link) {
    switch (link) {
        case 1:
            return "lost";
        case 2:
            return "reconnected";
        default:
            return "connected";
    }
}

void RunStatus(Context& context) {
    context.OpenPrinter();
    // Zeroed first, so any field the call leaves unset reads as 0, which shows as ok, closed and
    // raw.
    MorvaneStatus status{};
    status.size = sizeof status;
    Check("reading the printer's status", quil_GetPrinterStatus(&status));
    char hex[8];
    // Two uppercase hex digits after "0x": a sensor value of 10 prints "0x0A".
    std::snprintf(hex, sizeof hex, "0x%02X", status.sensor);
    // A negative percentage means there is no battery: "none" in the text and null in the JSON.
    const std::string battery =
        status.batteryPercent < 0 ? std::string("none") : std::to_string(status.batteryPercent) + " %";
    std::ostringstream text;
    text << "Paper:       " << PaperText(status) << '\n'
         << "Cover:       " << (status.coverOpen != 0 ? "open" : "closed") << '\n'
         << "Sensor byte: " << hex << '\n'
         << "Protocol:    " << (status.framed != 0 ? "framed" : "raw") << '\n'
         << "Battery:     " << battery << '\n'
         << "Link:        " << LinkText(status.link) << '\n';
    // The JSON also carries the two reply flags, which the text does not show.
    nlohmann::json data{{"paper", PaperText(status)},
                        {"paperNearEnd", status.paperNearEnd != 0},
                        {"paperOut", status.paperOut != 0},
                        {"coverOpen", status.coverOpen != 0},
                        {"sensor", status.sensor},
                        {"protocol", status.framed != 0 ? "framed" : "raw"},
                        {"replyError", status.replyError != 0},
                        {"replyBusy", status.replyBusy != 0},
                        {"batteryPercent", nullptr},
                        {"link", LinkText(status.link)}};
    // Replaces the null set above only when the printer reports a battery level.
    if (status.batteryPercent >= 0) data["batteryPercent"] = status.batteryPercent;
    context.Emit(data, text.str());
}

}  // namespace

void AddStatusCommand(CLI::App& app, Context& context) {
    CLI::App* status = app.add_subcommand("status", "Show whether the printer has paper, its cover, battery and link");
    AddJsonFlag(*status, context);
    status->callback([&context] { RunStatus(context); });
}

}  // namespace morvane::cli
