#include "session/session.h"

namespace morvane {

Session::Session(std::unique_ptr<transport::SerialBackend> backend, transport::Clock& clock)
    : clock_(clock), connection_(std::move(backend), clock) {}

settings::PrinterSettings* Session::Settings() {
    printer::BasePrinter* printer = connection_.Printer();
    if (printer == nullptr) {
        configured_.reset();
        return nullptr;
    }
    if (!configured_ || configuredGeneration_ != connection_.PrinterGeneration()) {
        configured_ = std::make_unique<ConfigurablePrinter>(*printer, connection_.LineSpeed());
        configuredGeneration_ = connection_.PrinterGeneration();
    }
    return &configured_->Settings();
}

void Session::SendJobOutput() {
    // A failure is kept for the job's end.
    if (connection_.JobOpen() && connection_.ActiveStream() != nullptr) connection_.ActiveStream()->Flush();
}

transport::Stream& Session::PeripheralStream() {
    SendJobOutput();
    return connection_.PeripheralChannel();
}

bool Session::PrinterIsFramed() {
    SendJobOutput();
    return connection_.ProbeFramed();
}

}  // namespace morvane
