#pragma once

#include <cstdint>

namespace morvane::transport {

// Rates that have no B-constant go through the kernel's termios2 interface.
// Kept apart because <asm/termbits.h> clashes with glibc's <termios.h>.
bool SetCustomBaudRate(int fd, std::uint32_t baudRate);
// The port's actual output rate, whatever way it was set.
bool GetActualBaudRate(int fd, std::uint32_t& baudRate);

}  // namespace morvane::transport
