/*
 * Chooses the POSIX back end for an address kind; the caller owns the result and opens it with the
 * address's text.
 */
#include "transport/device_posix.h"
#include "transport/line_backend.h"
#include "transport/tcp_posix.h"

namespace morvane::transport {

std::unique_ptr<SerialBackend> CreateLineBackend(const LineAddress& address) {
    switch (address.kind) {
        case LineAddress::Kind::kPort:
            return CreatePlatformSerialBackend();
        case LineAddress::Kind::kDevice:
            return std::make_unique<PosixDeviceBackend>();
        case LineAddress::Kind::kTcp:
            return std::make_unique<PosixTcpBackend>();
    }
    // Reached only for a kind value outside the listed enumerators.
    return nullptr;
}

}  // namespace morvane::transport
