// morvane card | scan: check the card reader and the barcode scanner.

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "tarvPPMorvane.h"

namespace morvane::cli {
namespace {

// Options of the card command; the callback of AddReaderCommands owns one through a shared
// pointer, so the parser can write into it after registration returns. The timeout is in seconds
// (default 20) and is checked only when the command runs.
struct CardOptions {
    double timeout = 20;
    bool reveal = false;
};

// Only the last four digits of an account number are shown.
std::string Masked(const std::string& pan) {
    // A number of four characters or fewer is masked entirely ("1234" becomes "****"), so a short
    // number is never shown whole.
    if (pan.size() <= 4) return std::string(pan.size(), '*');
    // Example: a 16-digit number gives twelve '*' followed by its last four digits.
    return std::string(pan.size() - 4, '*') + pan.substr(pan.size() - 4);
}

int32_t Milliseconds(double seconds) {
    // The negated comparison also refuses NaN, for which "seconds > 0" is false; the 3600 s
    // ceiling keeps seconds * 1000 at or below 3,600,000, well inside int32_t.
    if (!(seconds > 0) || seconds > 3600) FailInput("--timeout must be more than 0 and at most 3600 seconds");
    // Fractions of a millisecond are dropped: 2.5 s gives 2500 ms.
    return static_cast<int32_t>(seconds * 1000);
}

void RunCard(Context& context, const CardOptions& options) {
    const int32_t budget = Milliseconds(options.timeout);
    context.OpenPrinter();
    // One buffer per track, each 1024 zeroed bytes, the size the read below is told for each.
    std::vector<char> tracks[3];
    for (auto& track : tracks) track.assign(1024, '\0');
    const int32_t read =
        quil_msr_ReadCardSized(tracks[0].data(), 1024, tracks[1].data(), 1024, tracks[2].data(), 1024, budget);
    // A timeout is tested before Check so that it gets a message naming its two likely causes.
    if (read == MORVANE_ERR_TIMEOUT) FailCode("no card was swiped (or the printer has no stripe reader)", read);
    Check("reading the card", read);
    FinancialCardRecord record{};
    // Only the first two tracks go to parsing; the third is read but not used here.
    const int32_t parsed = quil_msr_ProcessFinancialCard(tracks[0].data(), tracks[1].data(), &record);
    if (parsed == MORVANE_ERR_NOT_SUPPORTED) FailCode("the card read is not a payment card", parsed);
    Check("reading the card's fields", parsed);

    // The record's fields are fixed-size char arrays; strnlen stops at the array's size when no
    // NUL ends the text.
    const std::string pan(record.pan, strnlen(record.pan, sizeof record.pan));
    const std::string name(record.name, strnlen(record.name, sizeof record.name));
    const std::string service(record.serviceCode, strnlen(record.serviceCode, sizeof record.serviceCode));
    // The choice is made once, so the text and the JSON carry the same account value.
    const std::string shownPan = options.reveal ? pan : Masked(pan);
    char expiry[16];
    // The month is padded to two digits and the year to four, with a slash between.
    std::snprintf(expiry, sizeof expiry, "%02d/%04d", static_cast<int>(record.month), static_cast<int>(record.year));

    std::ostringstream text;
    text << "Account:      " << TerminalText(shownPan) << '\n'
         << "Name:         " << TerminalText(name) << '\n'
         << "Expires:      " << expiry << '\n'
         << "Service code: " << TerminalText(service) << '\n';
    // The JSON gets the raw name and service code, while the text passes them through
    // TerminalText.
    nlohmann::json data{{"account", shownPan},
                        {"name", name},
                        {"month", record.month},
                        {"year", record.year},
                        {"serviceCode", service}};
    // The discretionary data may hold the card's verification values: it is
    // shown only together with the full account number.
    if (options.reveal) {
        const std::string discretionary(record.discretionary,
                                        strnlen(record.discretionary, sizeof record.discretionary));
        text << "Discretionary: " << TerminalText(discretionary) << '\n';
        data["discretionary"] = discretionary;
    }
    context.Emit(data, text.str());
}

// The timeout comes from the scan command's option (default 6 s) and is turned into a budget the
// same way as for the card.
void RunScan(Context& context, double timeout) {
    const int32_t budget = Milliseconds(timeout);
    context.OpenPrinter();
    // 4096 bytes; the size is passed as the limit of each trigger.
    std::vector<std::uint8_t> buffer(4096);
    int32_t symbology = 0;
    int32_t result = MORVANE_ERR_TIMEOUT;
    // One trigger waits up to 6 s and may come back empty; trigger again
    // until the time is up.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget);
    // A do-while triggers the scanner at least once, even when the budget is shorter than one
    // trigger's wait; a trigger started just before the end can run past the budget.
    do {
        result = quil_bcr_ScanBarcode(&symbology, buffer.data(), static_cast<int32_t>(buffer.size()));
    } while ((result == MORVANE_ERR_TIMEOUT || result == 0) && std::chrono::steady_clock::now() < end);
    // A result of 0 (an empty read) counts as nothing scanned, like a timeout.
    if (result == MORVANE_ERR_TIMEOUT || result == 0) FailCode("nothing was scanned", MORVANE_ERR_TIMEOUT);
    if (result == MORVANE_ERR_NOT_SUPPORTED) FailCode("the printer has no barcode scanner", result);
    Check("scanning", result);
    // A positive result is the byte count written into the buffer; the data is taken by that
    // length, so zero bytes inside it are kept.
    const std::string scanned(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(result));
    // Zeroed so that, when nothing is written into it, the first byte is NUL and the text shows
    // "unknown" while the JSON gets an empty type.
    char typeName[32] = {};
    quil_bcr_Type2Text(symbology, typeName);
    std::ostringstream text;
    text << "Data: " << TerminalText(scanned) << '\n'
         << "Type: " << (typeName[0] != '\0' ? TerminalText(typeName) : "unknown") << " (" << symbology << ")\n";
    context.Emit({{"data", scanned}, {"type", typeName}, {"symbology", symbology}}, text.str());
}

}  // namespace

void AddReaderCommands(CLI::App& app, Context& context) {
    // Context is captured by reference, so it has to outlive the application that runs the
    // callbacks.
    auto card = std::make_shared<CardOptions>();
    CLI::App* cardCommand =
        app.add_subcommand("card", "Wait for a card swipe and show the payment card's fields (account number masked)");
    cardCommand->add_option("--timeout", card->timeout, "Seconds to wait for a swipe")->capture_default_str();
    cardCommand->add_flag("--reveal", card->reveal, "Show the whole account number and the discretionary data");
    AddJsonFlag(*cardCommand, context);
    cardCommand->callback([&context, card] { RunCard(context, *card); });

    // Scan needs no options struct: one shared double, with a default of 6 s, the wait of a single
    // trigger.
    auto timeout = std::make_shared<double>(6);
    CLI::App* scan = app.add_subcommand("scan", "Trigger the barcode scanner and show the data and its type");
    scan->add_option("--timeout", *timeout, "Seconds to wait for a barcode")->capture_default_str();
    AddJsonFlag(*scan, context);
    scan->callback([&context, timeout] { RunScan(context, *timeout); });
}

}  // namespace morvane::cli
