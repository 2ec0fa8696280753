// morvane ports: the serial devices present and the port assignments in force.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>

#include "commands.h"

// Declared here so Assignments can walk every variable in the process environment.
extern char** environ;

namespace morvane::cli {
namespace {

namespace fs = std::filesystem;

// Tests point this at a folder of their own.
fs::path DeviceRoot() {
    // An empty MORVANE_DEV_ROOT counts the same as an unset one.
    const char* root = std::getenv("MORVANE_DEV_ROOT");
    return root != nullptr && *root != '\0' ? fs::path(root) : fs::path("/dev");
}

// Natural order: ttyS2 before ttyS10.
bool NaturalLess(const std::string& a, const std::string& b) {
    // Splits a name into its prefix and trailing number: "ttyS10" gives ("ttyS", 10). A name with
    // no trailing digits gets -1, so "abc" sorts before "abc0".
    const auto split = [](const std::string& s) {
        const auto digits = s.find_last_not_of("0123456789") + 1;
        const std::string number = s.substr(digits);
        return std::make_pair(s.substr(0, digits), number.empty() ? -1L : std::stol(number));
    };
    // The pairs compare by prefix first, then numerically, so ttyS2 < ttyS10 < ttyUSB0.
    return split(a) < split(b);
}

std::vector<std::string> SerialDevices() {
    // regex_match has to cover the whole file name, so a name such as "ttyS0x" is not listed.
    static const std::regex kSerial("(ttyS|ttyUSB|ttyACM|rfcomm)[0-9]+");
    std::vector<std::string> found;
    std::error_code error;
    // With the error_code form, a missing or unreadable folder gives an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(DeviceRoot(), error)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, kSerial)) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end(), NaturalLess);
    return found;
}

std::vector<std::pair<std::string, std::string>> ByIdNames() {
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(DeviceRoot() / "serial" / "by-id", error)) {
        std::error_code ignored;
        // When resolving fails, the error is dropped and the target is an empty path, but the link
        // is still listed.
        const fs::path target = fs::weakly_canonical(entry.path(), ignored);
        found.emplace_back(entry.path().string(), target.string());
    }
    // Sorted by link name in plain string order.
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<int, std::string>> Assignments() {
    // Matched against the whole "NAME=value" entry: "MORVANE_COM3=/dev/ttyUSB0" gives port 3 and
    // device "/dev/ttyUSB0".
    static const std::regex kVariable("MORVANE_COM([0-9]+)=(.*)");
    std::vector<std::pair<int, std::string>> found;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::cmatch match;
        // A variable that is set but empty is skipped, as if it were unset.
        if (std::regex_match(*variable, match, kVariable) && match[2].length() > 0)
            found.emplace_back(std::stoi(match[1].str()), match[2].str());
    }
    // Sorted by port number, then by device, so COM2 comes before COM10.
    std::sort(found.begin(), found.end());
    return found;
}

void RunPorts(Context& context) {
    // Every key is present from the start, so the JSON always has all three arrays, even when they
    // are empty.
    nlohmann::json data{{"devices", nlohmann::json::array()},
                        {"byId", nlohmann::json::array()},
                        {"assignments", nlohmann::json::array()}};
    std::ostringstream text;
    const auto devices = SerialDevices();
    // Serial devices and port assignments always get a heading (with " none" when empty); the
    // by-id heading appears only when there are links.
    text << "Serial devices:" << (devices.empty() ? " none" : "") << '\n';
    for (const auto& device : devices) {
        text << "  " << device << '\n';
        data["devices"].push_back(device);
    }
    const auto names = ByIdNames();
    if (!names.empty()) text << "By id:\n";
    for (const auto& [name, target] : names) {
        text << "  " << name << " -> " << target << '\n';
        data["byId"].push_back({{"name", name}, {"device", target}});
    }
    const auto assignments = Assignments();
    text << "Port assignments:" << (assignments.empty() ? " none" : "") << '\n';
    for (const auto& [port, device] : assignments) {
        text << "  " << port << ": " << device << " (MORVANE_COM" << port << ")\n";
        data["assignments"].push_back({{"port", port}, {"device", device}});
    }
    context.Emit(data, text.str());
}

}  // namespace

void AddPortsCommand(CLI::App& app, Context& context) {
    CLI::App* ports = app.add_subcommand("ports", "List the serial devices present and the MORVANE_COM<N> assignments");
    AddJsonFlag(*ports, context);
    ports->callback([&context] { RunPorts(context); });
}

}  // namespace morvane::cli
