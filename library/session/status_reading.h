#pragma once

#include "session/session.h"
#include "tarvPPMorvane.h"

namespace morvane {

// Asks the printer for its sensor byte, waiting up to limitMs, and fills
// status (its size aside) with the byte decoded and with what the
// connection knows; with withBattery, also the battery charge of models
// that report one. The record is filled even when no answer came (the
// sensor fields then 0). Every read goes past the session's status watch.
// 0, or the code of the failing step.
int ReadStatus(Session& session, int limitMs, bool withBattery, MorvaneStatus& status);

// Waits up to limitMs for the printer to have printed what it was sent:
// 0, kPaperOut, kCoverOpen, or the read's code (-6 no answer in time).
int WaitPrinted(Session& session, int limitMs);

// What a printing call returns: its result, followed by the session's wait
// for the printer when one is set and the call succeeded.
int EndPrinting(Session& session, int result);

}  // namespace morvane
