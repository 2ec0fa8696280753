/*
 * The Windows counterpart of the errno mapping. GetLastError values for exhausted memory or system
 * resources become kOverflow, and any other value becomes the caller's failure code. Traces use
 * the message text the system formats for the error number.
 */
#include <windows.h>

#include "transport/result_codes.h"
#include "transport/system_error.h"
#include "transport/trace.h"

namespace morvane::transport {

// On Windows the error numbers are GetLastError values.
int ResultForErrno(int error, int failure) {
    switch (static_cast<DWORD>(error)) {
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
            return kOverflow;
        default:
            return failure;
    }
}

void TraceSystemError(const char* operation, int error) {
    if (!TraceEnabled()) return;
    char text[256] = "";
    // Language 0 lets the system choose the message language. When the call returns 0, the
    // trimming loop does nothing and the trace still carries the number.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    // System messages end in CR LF.
    for (DWORD end = length; end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'); --end) text[end - 1] = '\0';
    Trace("%s failed: %s (error %d)\n", operation, text, error);
}

}  // namespace morvane::transport
