#pragma once

#include <cstdint>
#include <functional>

#include "tarvPPMorvane.h"

namespace morvane::printer {

class BasePrinter;

// Who is told how far a print job has gone out: (bytes sent, bytes of the
// job, the caller's context).
struct ProgressHandler {
    // The caller's function, in the exports' calling convention (__stdcall
    // on 32-bit Windows).
    MorvaneProgressHandler callback = nullptr;
    void* context = nullptr;
};

// Runs one print job on the printer. Without a handler (callback null)
// the job writes as it always does. With one, the job's bytes are gathered first (so that
// their total is known), then written out; the handler hears of the count
// sent at most every 50 ms and once when the job ends, whether all went
// out or the line failed part way. The job's own failure code wins over
// the line's; bytes it produced before failing are still sent, as they
// would have been without a handler.
int RunPrintJob(BasePrinter& printer, const ProgressHandler& handler, const std::function<int()>& job);

}  // namespace morvane::printer
