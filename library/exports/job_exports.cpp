// Print job exports: the output of the calls between them shares frames.

#include "exports/export_support.h"
#include "session/status_reading.h"
#include "tarvPPMorvane.h"

using namespace morvane::exports;

extern "C" {

MORVANE_API int32_t quil_BeginJob(void) {
    return Guard(morvane::kOverflow, [] { return CurrentSession().Connection().BeginJob(); });
}

MORVANE_API int32_t quil_EndJob(void) {
    return Guard(morvane::kOverflow, [] {
        morvane::Connection& connection = CurrentSession().Connection();
        if (connection.Printer() == nullptr) return morvane::kTimeout;
        // The job's end is where a wait for the printer, when asked, goes.
        return morvane::EndPrinting(CurrentSession(), connection.EndJob());
    });
}

}  // extern "C"
