/*
 * Gates debug output on an environment variable that is read once. Each message is formatted and
 * truncated to 511 characters, then written to standard error after a fixed prefix.
 */
#include "transport/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace morvane {

bool TraceEnabled() {
    // The variable is read on the first call only; setting it afterwards changes nothing.
    static const bool enabled = std::getenv("MORVANE_TRACE") != nullptr;
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled()) return;
    char line[512];
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs("tarvPPMorvane: ", stderr);
    std::fputs(line, stderr);
}

}  // namespace morvane
