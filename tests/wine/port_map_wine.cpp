#include "morvane/virtual_printer.h"
#include "port_map.h"

namespace morvane::virtualprinter {
// The server connection behind a remote virtual printer (remote_virtual_printer.cpp).
void LinkComPort(int port, const std::string& device);
}  // namespace morvane::virtualprinter

namespace morvane::test {

void MapPort(int port, const std::string& device) { virtualprinter::LinkComPort(port, device); }

}  // namespace morvane::test
