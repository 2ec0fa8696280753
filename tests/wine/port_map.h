#pragma once

#include <string>

namespace morvane::test {

// Makes the library's port number reach a device: on Linux through the
// environment variable MORVANE_COM<n>, under Wine by making the device the
// prefix's COM port n. An empty device unmaps the port.
void MapPort(int port, const std::string& device);

}  // namespace morvane::test
