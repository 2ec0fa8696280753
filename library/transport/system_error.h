#pragma once

namespace morvane::transport {

// The library's result code for an operating-system error number (errno,
// or a GetLastError value on Windows; each platform has its own file with
// this one mapping): memory
// that ran out has a code of its own; any other error (a stalled line
// included) is the caller's failure code: the port could not be opened, or
// the line failed.
int ResultForErrno(int error, int failure);

// Traces a failed system operation with the error's number and text.
void TraceSystemError(const char* operation, int error);

}  // namespace morvane::transport
