#include "transport/line_backend.h"
#include "transport/tcp_win32.h"

namespace morvane::transport {

// Windows reaches its serial printers through numbered ports ("COM3",
// "\\.\COM12") and its network printers over TCP; a device path names
// nothing Windows opens, so it has no back end here.
std::unique_ptr<SerialBackend> CreateLineBackend(const LineAddress& address) {
    switch (address.kind) {
        case LineAddress::Kind::kPort:
            return CreatePlatformSerialBackend();
        case LineAddress::Kind::kTcp:
            return std::make_unique<Win32TcpBackend>();
        case LineAddress::Kind::kDevice:
            return nullptr;
    }
    return nullptr;
}

}  // namespace morvane::transport
