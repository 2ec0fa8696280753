/*
 * Writes debug lines to standard error when MORVANE_TRACE was set at first use; the variable is
 * read once per process, so later changes have no effect.
 */
#include "core/trace.h"

#include <cstdio>
#include <cstdlib>

namespace morvane {

namespace {
bool TraceEnabled() {
    static const bool enabled = std::getenv("MORVANE_TRACE") != nullptr;
    return enabled;
}
}  // namespace

void Trace(const char* format, int value) {
    if (!TraceEnabled()) return;
    char line[256];
    // Text beyond 255 characters is cut off, and no newline is added, so the format must supply
    // one.
    std::snprintf(line, sizeof line, format, value);
    std::fputs("tarvPPMorvane: ", stderr);
    std::fputs(line, stderr);
}

}  // namespace morvane
