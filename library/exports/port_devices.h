#pragma once

#include <optional>
#include <string>

namespace morvane::exports {

// Numbered ports an application has pointed at an address of any kind, so
// that a program written for port numbers reaches a device path or a
// network printer unchanged. A port without one is resolved as always.

// Empty address: the port is resolved as always again.
void MapPortDevice(int port, const std::string& address);
std::optional<std::string> MappedPortDevice(int port);

}  // namespace morvane::exports
