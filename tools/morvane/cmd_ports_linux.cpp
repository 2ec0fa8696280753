// morvane ports: the serial devices and USB printers present, what the
// system knows of their USB side, and the port assignments in force.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "commands.h"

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
    // Splits a name into its prefix and trailing number: "ttyS10" gives ("ttyS", 10), and a name
    // with no trailing digits gets -1.
    const auto split = [](const std::string& s) {
        const auto digits = s.find_last_not_of("0123456789") + 1;
        const std::string number = s.substr(digits);
        return std::make_pair(s.substr(0, digits), number.empty() ? -1L : std::stol(number));
    };
    return split(a) < split(b);
}

// Tests point this at a folder of their own, too.
fs::path SysfsRoot() {
    // An empty MORVANE_SYSFS_ROOT falls back to /sys, as DeviceRoot does with /dev.
    const char* root = std::getenv("MORVANE_SYSFS_ROOT");
    return root != nullptr && *root != '\0' ? fs::path(root) : fs::path("/sys");
}

// Lists the entries of folder whose whole file name matches names, sorted naturally. A missing
// folder gives an empty list because the error_code form is used.
std::vector<std::string> DevicesIn(const fs::path& folder, const std::regex& names) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, names)) found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end(), NaturalLess);
    return found;
}

std::vector<std::string> SerialDevices() {
    static const std::regex kSerial("(ttyS|ttyUSB|ttyACM|rfcomm)[0-9]+");
    return DevicesIn(DeviceRoot(), kSerial);
}

std::vector<std::string> UsbPrinters() {
    static const std::regex kPrinter("lp[0-9]+");
    // Printer nodes are looked for in the usb subfolder of the device root, as lp0, lp1 and so on.
    return DevicesIn(DeviceRoot() / "usb", kPrinter);
}

// What the USB device behind a device node says of itself.
struct UsbFacts {
    // Each field is an empty string when the device has no such attribute.
    std::string vendorId;
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serial;
};

// Reads the first line of one sysfs attribute file. A missing file gives an empty string; getline
// drops the newline, and the loop trims trailing carriage returns and spaces.
std::string Attribute(const fs::path& folder, const char* name) {
    std::ifstream file(folder / name);
    std::string value;
    std::getline(file, value);
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    return value;
}

// The node's device in sysfs is a USB interface or a function below one; the
// USB device that holds the descriptors is the nearest folder above with an
// idVendor. A serial port on the mainboard has none and gets no facts.
std::optional<UsbFacts> UsbFactsOf(const std::string& sysfsClass, const std::string& node) {
    // Level 0 is the node's own device folder, so at most five folders are checked: that one and
    // four above it.
    constexpr int kMostLevels = 4;
    std::error_code error;
    // canonical follows the "device" link to the real sysfs folder, for example the tty class
    // entry of ttyUSB0 under the USB interface that made it.
    fs::path at = fs::canonical(SysfsRoot() / "class" / sysfsClass / fs::path(node).filename() / "device", error);
    // A node with no device link, or one that cannot be resolved, has no USB side.
    if (error) return std::nullopt;
    // has_relative_path turns false at the root, which stops the climb there even if fewer than
    // five levels were walked.
    for (int level = 0; level <= kMostLevels && at.has_relative_path(); ++level, at = at.parent_path()) {
        // An error while testing counts as "not here", and the climb goes on.
        if (!fs::exists(at / "idVendor", error)) continue;
        return UsbFacts{Attribute(at, "idVendor"), Attribute(at, "idProduct"), Attribute(at, "manufacturer"),
                        Attribute(at, "product"), Attribute(at, "serial")};
    }
    return std::nullopt;
}

// "USB 0483:5740 Morvane ZL-72, serial 123456", with what the device left out left out.
std::string Described(const UsbFacts& facts) {
    // The vendor and product ids are always written, even when empty, so the text always starts
    // with "USB vid:pid".
    std::string text = "USB " + facts.vendorId + ":" + facts.productId;
    // The space goes in only when both manufacturer and product are present; if one is missing,
    // the other stands alone.
    const std::string name =
        facts.manufacturer + (facts.manufacturer.empty() || facts.product.empty() ? "" : " ") + facts.product;
    if (!name.empty()) text += " " + name;
    if (!facts.serial.empty()) text += ", serial " + facts.serial;
    // The strings come from the device itself.
    return TerminalText(text);
}

// The ids are always included; manufacturer, product and serial are added only when the device
// reported them.
nlohmann::json AsJson(const std::string& device, const UsbFacts& facts) {
    nlohmann::json usb{{"device", device}, {"vendorId", facts.vendorId}, {"productId", facts.productId}};
    // Pairs hold pointers to the fields, so the loop reads facts in place.
    for (const auto& [key, value] : {std::pair{"manufacturer", &facts.manufacturer},
                                     std::pair{"product", &facts.product}, std::pair{"serial", &facts.serial}})
        if (!value->empty()) usb[key] = *value;
    return usb;
}

std::vector<std::pair<std::string, std::string>> ByIdNames() {
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code error;
    // With the error_code form, an absent by-id folder simply gives no entries.
    for (const auto& entry : fs::directory_iterator(DeviceRoot() / "serial" / "by-id", error)) {
        std::error_code ignored;
        // When resolving fails, the target is an empty path and the link is still listed.
        const fs::path target = fs::weakly_canonical(entry.path(), ignored);
        found.emplace_back(entry.path().string(), target.string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::pair<int, std::string>> Assignments() {
    // Matched against the whole "NAME=value" entry; "MORVANE_COM3=/dev/ttyS1" gives port 3. Empty
    // values are skipped below.
    static const std::regex kVariable("MORVANE_COM([0-9]+)=(.*)");
    std::vector<std::pair<int, std::string>> found;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::cmatch match;
        if (std::regex_match(*variable, match, kVariable) && match[2].length() > 0)
            found.emplace_back(std::stoi(match[1].str()), match[2].str());
    }
    // Sorted by port number, then by device.
    std::sort(found.begin(), found.end());
    return found;
}

void RunPorts(Context& context) {
    // Every key is present from the start, so the JSON always has all five arrays, even when they
    // are empty.
    nlohmann::json data{{"devices", nlohmann::json::array()},
                        {"usbPrinters", nlohmann::json::array()},
                        {"usb", nlohmann::json::array()},
                        {"byId", nlohmann::json::array()},
                        {"assignments", nlohmann::json::array()}};
    std::ostringstream text;
    // Adds one node to the array named by key and to the text. When sysfs knows a USB device
    // behind it, the facts go on the same text line and into the shared "usb" array, keyed by the
    // node's path.
    const auto list = [&](const std::string& device, const char* sysfsClass, const char* key) {
        data[key].push_back(device);
        text << "  " << device;
        if (const auto facts = UsbFactsOf(sysfsClass, device)) {
            text << "  " << Described(*facts);
            data["usb"].push_back(AsJson(device, *facts));
        }
        text << '\n';
    };
    const auto devices = SerialDevices();
    text << "Serial devices:" << (devices.empty() ? " none" : "") << '\n';
    // Serial nodes are looked up under the tty class in sysfs.
    for (const auto& device : devices) list(device, "tty", "devices");
    const auto printers = UsbPrinters();
    // Unlike serial devices, USB printers get a heading only when at least one is found.
    if (!printers.empty()) text << "USB printers:\n";
    // Printer nodes are looked up under the usbmisc class in sysfs.
    for (const auto& device : printers) list(device, "usbmisc", "usbPrinters");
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
    CLI::App* ports = app.add_subcommand(
        "ports",
        "List the serial devices and USB printers present (with their USB ids, maker, product and serial "
        "number) and the MORVANE_COM<N> assignments");
    AddJsonFlag(*ports, context);
    ports->callback([&context] { RunPorts(context); });
}

}  // namespace morvane::cli
