#pragma once

namespace morvane {

// Debug trace: silent unless the environment variable MORVANE_TRACE is set,
// then one line per call on standard error. The format takes one int.
void Trace(const char* format, int value);

}  // namespace morvane
