// Printer status, job completion and the status handler.

#include "exports/export_support.h"
#include "session/status_reading.h"
#include "tarvPPMorvane.h"

using morvane::ExportFamily;
using namespace morvane::exports;

// Pins the public header's codes to the internal ones at compile time, so values pass between them
// without translation.
static_assert(MORVANE_ERR_PAPER_OUT == morvane::kPaperOut && MORVANE_ERR_COVER_OPEN == morvane::kCoverOpen);
static_assert(MORVANE_CONNECTION_CONNECTED == static_cast<int>(morvane::LinkState::kConnected) &&
              MORVANE_CONNECTION_LOST == static_cast<int>(morvane::LinkState::kLost) &&
              MORVANE_CONNECTION_RECONNECTED == static_cast<int>(morvane::LinkState::kReconnected));
// Fixes the public sensor mask values, so the header cannot drift from what status reading
// reports.
static_assert(MORVANE_SENSOR_NEAR_END == 0x03 && MORVANE_SENSOR_PAPER_OUT == 0x0C && MORVANE_SENSOR_COVER_OPEN == 0x20);

namespace {

// How long a status read waits for the sensor byte, as the sensor export does.
constexpr int kStatusReplyLimitMs = 1000;

}  // namespace

extern "C" {

MORVANE_API int32_t quil_GetPrinterStatus(MorvaneStatus* status) {
    // The caller must set size to sizeof(MorvaneStatus), so a structure of any other size is
    // rejected before anything is read.
    if (status == nullptr || status->size != sizeof(MorvaneStatus)) return morvane::kInvalidArgument;
    return Guard(morvane::kOverflow,
                 [&] { return morvane::ReadStatus(CurrentSession(), kStatusReplyLimitMs, true, *status); });
}

// Zero is rejected here, although quil_SetWaitPrinted accepts it.
MORVANE_API int32_t quil_WaitPrinted(int32_t timeoutMs) {
    if (timeoutMs < 1) return morvane::kInvalidArgument;
    // The printer object is not used; the wait works on the current session, and WithPrinter
    // supplies the newer family's handling around it.
    return WithPrinter(ExportFamily::kNew, [&](morvane::printer::BasePrinter&) {
        return morvane::WaitPrinted(CurrentSession(), timeoutMs);
    });
}

// A timeout of 0 is accepted and stored as given on the current session's status.
MORVANE_API int32_t quil_SetWaitPrinted(int32_t timeoutMs) {
    if (timeoutMs < 0) return morvane::kInvalidArgument;
    return Guard(morvane::kOverflow, [&] {
        CurrentSession().Status().SetWaitPrintedMs(timeoutMs);
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_SetStatusHandler(MorvaneStatusHandler handler, void* context) {
    return Guard(morvane::kOverflow, [&] {
        // Handler and context go to the session of the calling thread's current printer, with no
        // null check on either.
        CurrentSession().Status().SetHandler(handler, context);
        return morvane::kOk;
    });
}

}  // extern "C"
