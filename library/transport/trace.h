#pragma once

// Debug trace: silent unless the environment variable MORVANE_TRACE is set,
// then each call writes one printf-formatted line to standard error.
// Callers never pass secrets or card data; settings code masks them first.
#if defined(__GNUC__)
#define MORVANE_TRACE_FORMAT(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#else
#define MORVANE_TRACE_FORMAT(format_index, first_arg)
#endif

namespace morvane {

bool TraceEnabled();
void Trace(const char* format, ...) MORVANE_TRACE_FORMAT(1, 2);

}  // namespace morvane
