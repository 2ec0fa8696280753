#include "session/session.h"

namespace morvane {

Session::Session(std::unique_ptr<transport::SerialBackend> backend, transport::Clock& clock)
    : clock_(clock), connection_(std::move(backend), clock) {}

}  // namespace morvane
