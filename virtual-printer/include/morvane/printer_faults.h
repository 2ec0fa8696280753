// The fault switches that make a virtual printer misbehave on purpose.
#pragma once

namespace morvane::virtualprinter {

// Deliberate misbehaviour; may be changed at any time while the printer runs.
struct Faults {
    bool silent = false;             // log what arrives but interpret and answer nothing
    int ignoreIdentityRequests = 0;  // this many ESC Z go unanswered before the next is answered
    int busyReplies = 0;             // the next N data frames are answered busy and their payload dropped
    int replyDelayMs = 0;            // every reply leaves this much later
    bool failFlag = false;           // framed replies carry flag bit 0 (request failed)
    bool errorFlag = false;          // framed replies carry flag bit 2 (error)
};

}  // namespace morvane::virtualprinter
