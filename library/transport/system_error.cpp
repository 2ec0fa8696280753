/*
 * Maps POSIX errno values to library result codes and traces failed calls with strerror text.
 * Running out of memory or buffers maps to kOverflow; every other error maps to the caller's
 * failure code.
 */
#include "transport/system_error.h"

#include <cerrno>
#include <cstring>

#include "transport/result_codes.h"
#include "transport/trace.h"

namespace morvane::transport {

int ResultForErrno(int error, int failure) {
    switch (error) {
        case ENOMEM:
        case ENOBUFS:
            return kOverflow;
        default:
            return failure;
    }
}

void TraceSystemError(const char* operation, int error) {
    if (TraceEnabled()) Trace("%s failed: %s (errno %d)\n", operation, std::strerror(error), error);
}

}  // namespace morvane::transport
