// morvane ports: the COM ports the system has, and the device behind each.

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"

namespace morvane::cli {
namespace {

// "COM12" -> 12; 0 for any other name.
int PortNumber(const std::string& name) {
    // Accepts "COM" in any case followed by 1 to 5 digits: "com12" gives 12, while "COMx", "COM"
    // and "COM123456" give 0.
    if (name.size() < 4 || name.size() > 8 || _strnicmp(name.c_str(), "COM", 3) != 0) return 0;
    for (std::size_t i = 3; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return 0;
    // A leading zero is rejected, so "COM0" and "COM07" give 0; five digits always fit in an int
    // for atoi.
    return name[3] == '0' ? 0 : std::atoi(name.c_str() + 3);
}

// The ports the serial drivers announced: name of the driver's device ->
// "COMn".
void AnnouncedPorts(std::map<int, std::string>& ports) {
    // A missing or unreadable key leaves ports unchanged.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // nameLength and valueLength are in/out parameters that the call overwrites, so they are
        // reset on each pass.
        DWORD nameLength = sizeof name;
        char value[64] = {};
        // One byte short of the buffer, and the buffer is zero-filled, so the value stays
        // terminated even if the stored string has no terminator of its own.
        DWORD valueLength = sizeof value - 1;
        DWORD type = 0;
        const LONG result =
            RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(value), &valueLength);
        if (result == ERROR_NO_MORE_ITEMS) break;
        // Values that fail to read (too long, for example) or are not strings are skipped, and the
        // enumeration goes on.
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        // emplace keeps the first driver name seen for a port and never replaces it.
        if (const int port = PortNumber(value); port > 0) ports.emplace(port, name);
    }
    RegCloseKey(key);
}

// The DOS device names of the ports, with what each stands for; a port
// made by hand (a link to a pseudo-terminal under Wine) is only here.
void DosDevicePorts(std::map<int, std::string>& ports) {
    // Starts at 64 KiB and grows fourfold on each ERROR_INSUFFICIENT_BUFFER: 64 KiB, 256 KiB, 1
    // MiB, 4 MiB, 16 MiB. It gives up once 16 MiB has been tried.
    std::vector<char> names(1 << 16);
    DWORD length = 0;
    for (;;) {
        length = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
        // Stops on success (nonzero length), on any other error, or at the size cap. In the last
        // two cases length stays 0 and no names are read.
        if (length != 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() >= (1u << 24)) break;
        names.resize(names.size() * 4);
    }
    // The buffer holds zero-terminated names one after another, ending with an empty name.
    for (const char* name = names.data(); length > 0 && *name != '\0'; name += std::strlen(name) + 1) {
        const int port = PortNumber(name);
        if (port == 0) continue;
        char target[512] = {};
        // A DOS target replaces any name the registry gave for that port; when the query fails,
        // the port is added with no name only if it is not there yet.
        if (QueryDosDeviceA(name, target, sizeof target) != 0)
            ports[port] = target;
        else
            ports.emplace(port, "");
    }
}

void RunPorts(Context& context) {
    // Keyed by port number, so ports are listed in numeric order, COM2 before COM10.
    std::map<int, std::string> ports;
    AnnouncedPorts(ports);
    // Runs after AnnouncedPorts so that DOS targets override driver names for the same port.
    DosDevicePorts(ports);
    nlohmann::json data{{"devices", nlohmann::json::array()}, {"systemNames", nlohmann::json::array()}};
    std::ostringstream text;
    text << "Serial ports:" << (ports.empty() ? " none" : "") << '\n';
    for (const auto& [port, device] : ports) {
        const std::string name = "COM" + std::to_string(port);
        data["devices"].push_back(name);
        text << "  " << name;
        // A port with no known device is still listed under devices but gets no systemNames entry.
        if (!device.empty()) {
            text << "  " << TerminalText(device);
            data["systemNames"].push_back({{"device", name}, {"name", device}});
        }
        text << '\n';
    }
    context.Emit(data, text.str());
}

}  // namespace

void AddPortsCommand(CLI::App& app, Context& context) {
    CLI::App* ports = app.add_subcommand("ports", "List the COM ports the system has, with the device each stands for");
    AddJsonFlag(*ports, context);
    ports->callback([&context] { RunPorts(context); });
}

}  // namespace morvane::cli
