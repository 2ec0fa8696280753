#pragma once

// What every subcommand of the tool shares: the common options, the way a
// failure ends the program, and the connection to the printer.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane::cli {

// Exit statuses. A failure the library reports exits with 10 plus the
// code's magnitude (-6 -> 16, -21 -> 31), so scripts can tell them apart.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 2;     // the command line itself is wrong
inline constexpr int kExitBadInput = 3;  // a file, value or key the tool refuses before talking to the printer
inline constexpr int kExitLibraryBase = 10;

int ExitStatusOf(int32_t resultCode);

// The display name of a model index ("HX-41"), as the library names it;
// "unknown" for an index it has no model for.
std::string ModelName(int32_t model);

// Text from the printer or a card made safe for a terminal: control
// characters (C0 but tab, DEL, C1, raw or UTF-8 encoded) are shown as \x1b,
// so that an escape sequence in a setting or a barcode cannot clear the
// screen or retitle the window. Everything else stays as it is.
std::string TerminalText(std::string_view text);

// Ends the command: main prints "morvane: <message>" on standard error and
// exits with the status.
struct Failure : std::runtime_error {
    Failure(int exitStatus, const std::string& message) : std::runtime_error(message), status(exitStatus) {}
    int status;
};

[[noreturn]] void FailInput(const std::string& message);
// "<what>: <the code's message>" with the code's exit status.
[[noreturn]] void FailCode(const std::string& what, int32_t code);
// Fails unless the code is success (0 or a count).
int32_t Check(const std::string& what, int32_t code);

struct CommonOptions {
    int port = 1;
    std::string address;  // --address or --device: the printer is opened by it, not by the port number
    int baud = 115200;
    bool hardwareFlow = false;
    bool json = false;
    bool quiet = false;
};

class Context {
public:
    CommonOptions options;

    // Opens the printer (once); a failure ends the command.
    void OpenPrinter();
    // The device the port stands for, as the library will resolve it.
    std::string DeviceName() const;
    // The printer as the messages name it: "port 7 (/dev/pts/3)" or the address.
    std::string PrinterName() const;
    // An informational line on standard output, unless --quiet.
    void Say(const std::string& line) const;
    // Data: JSON when --json, else the text.
    void Emit(const nlohmann::json& data, const std::string& text) const;
    // Shows a progress bar on standard error for the print jobs that follow
    // (only when it is a terminal, and only once a job runs over a second).
    void ShowProgress();

    ~Context();

private:
    bool open_ = false;
    int32_t handle_ = 0;  // opened by address: its handle
};

}  // namespace morvane::cli
