#pragma once

#include <memory>

#include "transport/address.h"
#include "transport/serial_backend.h"

namespace morvane::transport {

// The back end that reaches an address: the platform's serial port for a
// numbered port, a device or TCP back end for the others. Its Open() takes
// the address's text (for a numbered port, the port's name). Nothing when
// the platform has no back end for that kind of address.
std::unique_ptr<SerialBackend> CreateLineBackend(const LineAddress& address);

}  // namespace morvane::transport
