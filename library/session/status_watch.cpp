/*
 * Turns successive status reads into change notices, keeping the last paper and cover flags for
 * each printer generation.
 */
#include "session/status_watch.h"

namespace morvane {

void StatusWatch::Observe(const MorvaneStatus& status, std::uint64_t generation) {
    if (!seen_ || generation != generation_) {
        seen_ = true;
        generation_ = generation;
        // A first read with any of these flags set therefore counts as a change.
        nearEnd_ = out_ = coverOpen_ = 0;
    }
    const bool changed = status.paperNearEnd != nearEnd_ || status.paperOut != out_ || status.coverOpen != coverOpen_;
    nearEnd_ = status.paperNearEnd;
    out_ = status.paperOut;
    coverOpen_ = status.coverOpen;
    if (changed && handler_ != nullptr) handler_(&status, context_);
}

}  // namespace morvane
