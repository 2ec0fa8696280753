#pragma once

#include "session/session.h"

namespace morvane::exports {

// The exports serve one printer per process: this is its session, made
// at first use and kept until the library is unloaded.
Session& ProcessSession();

}  // namespace morvane::exports
