/*
 * Sets MORVANE_COM<n> to the device for port n, replacing any earlier value, or unsets it when the
 * device is empty.
 */
#include <stdlib.h>

#include "port_map.h"

namespace morvane::test {

void MapPort(int port, const std::string& device) {
    const std::string variable = "MORVANE_COM" + std::to_string(port);
    if (device.empty())
        unsetenv(variable.c_str());
    else
        setenv(variable.c_str(), device.c_str(), 1);
}

}  // namespace morvane::test
