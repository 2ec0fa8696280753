// What can happen to a virtual printer's paper and cover while it runs.
#pragma once

namespace morvane::virtualprinter {

// kOut and kNearEnd trip the sensors until paper is loaded; kLoad puts in
// a fresh roll of the length the printer started with.
enum class PaperChange { kOut, kNearEnd, kLoad, kCoverOpen, kCoverClose };

}  // namespace morvane::virtualprinter
