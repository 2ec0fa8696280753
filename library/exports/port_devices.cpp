/*
 * Keeps one process-wide table from port number to address, guarded by a single mutex so threads
 * can map and look up ports at once; an empty address removes the entry, and a lookup returns a
 * copy of the address or nothing.
 */
#include "exports/port_devices.h"

#include <map>
#include <mutex>

namespace morvane::exports {
namespace {

struct PortDevices {
    std::mutex lock;
    std::map<int, std::string> addresses;
};

PortDevices& Devices() {
    static PortDevices devices;
    return devices;
}

}  // namespace

void MapPortDevice(int port, const std::string& address) {
    PortDevices& devices = Devices();
    const std::lock_guard<std::mutex> hold(devices.lock);
    if (address.empty())
        devices.addresses.erase(port);
    else
        devices.addresses[port] = address;
}

std::optional<std::string> MappedPortDevice(int port) {
    PortDevices& devices = Devices();
    const std::lock_guard<std::mutex> hold(devices.lock);
    const auto found = devices.addresses.find(port);
    if (found == devices.addresses.end()) return std::nullopt;
    return found->second;
}

}  // namespace morvane::exports
