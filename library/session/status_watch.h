#pragma once

#include <cstdint>

#include "tarvPPMorvane.h"

namespace morvane {

// What a session knows of its printer's status between reads: who is told
// of changes, the last paper and cover state seen on the connection, and
// whether printing calls end with a wait for the printer.
class StatusWatch {
public:
    void SetHandler(MorvaneStatusHandler handler, void* context) {
        handler_ = handler;
        context_ = context;
    }
    // Tells the handler when the paper or the cover differ from the last
    // read of the same connection (generation: the connection's printer
    // generation); the first read of a connection compares with paper
    // present and the cover closed.
    void Observe(const MorvaneStatus& status, std::uint64_t generation);

    int WaitPrintedMs() const { return waitPrintedMs_; }
    void SetWaitPrintedMs(int ms) { waitPrintedMs_ = ms; }

private:
    MorvaneStatusHandler handler_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t generation_ = 0;
    bool seen_ = false;
    std::uint8_t nearEnd_ = 0;
    std::uint8_t out_ = 0;
    std::uint8_t coverOpen_ = 0;
    int waitPrintedMs_ = 0;
};

}  // namespace morvane
