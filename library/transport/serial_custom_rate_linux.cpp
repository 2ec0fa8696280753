/*
 * Sets and reads serial line speeds through termios2 ioctls, marking input and output BOTHER so
 * any integer rate is taken literally.
 */
#include "transport/serial_custom_rate_linux.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace morvane::transport {

bool SetCustomBaudRate(int fd, std::uint32_t baudRate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = baudRate;
    tio.c_ospeed = baudRate;
    if (ioctl(fd, TCSETS2, &tio) != 0) return false;
    std::uint32_t actual = 0;
    // Reading the rate back catches drivers that accept the call yet run at another speed.
    return GetActualBaudRate(fd, actual) && actual == baudRate;
}

bool GetActualBaudRate(int fd, std::uint32_t& baudRate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    baudRate = tio.c_ospeed;
    return true;
}

}  // namespace morvane::transport
