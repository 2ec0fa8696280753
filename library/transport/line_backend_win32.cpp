#include "transport/line_backend.h"

namespace morvane::transport {

// Windows reaches its printers through numbered ports ("COM3",
// "\\.\COM12"); device paths and TCP streams have no back end here yet.
std::unique_ptr<SerialBackend> CreateLineBackend(const LineAddress& address) {
    if (address.kind == LineAddress::Kind::kPort) return CreatePlatformSerialBackend();
    return nullptr;
}

}  // namespace morvane::transport
