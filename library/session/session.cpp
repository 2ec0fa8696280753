/*
 * Gives a session its printer settings, link recovery and link-state reading, all resting on its
 * connection. The settings object is rebuilt whenever the connection's printer generation moves,
 * so a reopened printer gets settings as if just connected. RecoverLink and TakeLinkState read and
 * change the connection's link state. Calls that reach the framed channel first flush a job's
 * collected output.
 */
#include "session/session.h"

#include "transport/result_codes.h"

namespace morvane {

Session::Session(std::unique_ptr<transport::SerialBackend> backend, transport::Clock& clock)
    : clock_(clock), connection_(std::move(backend), clock) {}

settings::PrinterSettings* Session::Settings() {
    printer::BasePrinter* printer = connection_.Printer();
    if (printer == nullptr) {
        configured_.reset();
        return nullptr;
    }
    // A new generation means a new printer object, so the old ConfigurablePrinter is dropped and
    // one is built at the current line speed.
    if (!configured_ || configuredGeneration_ != connection_.PrinterGeneration()) {
        configured_ = std::make_unique<ConfigurablePrinter>(*printer, connection_.LineSpeed());
        configuredGeneration_ = connection_.PrinterGeneration();
    }
    return &configured_->Settings();
}

bool Session::RecoverLink(int result) {
    // Taken before the state check, since finding the loss is what turns the state to kLost.
    const bool foundNow = connection_.FindLinkLoss();
    if (connection_.GetLinkState() != LinkState::kLost) return false;
    // A call that succeeded is retried only when the loss was found during it; for example, a call
    // that returned -6 on a lost link is retried when reconnecting is on and no job is open.
    if (result >= 0 && !foundNow) return false;
    if (!reconnect_ || !RetryAllowed()) return false;
    return connection_.Reopen() == kOk;
}

std::optional<LinkState> Session::TakeLinkState() {
    if (connection_.Printer() == nullptr) return std::nullopt;
    connection_.ProbeLink();
    // A port closed on purpose is no link at all; one closed by a failed
    // reopen is a lost one.
    if (!connection_.SerialPort().IsOpen() && connection_.GetLinkState() != LinkState::kLost) return std::nullopt;
    return connection_.TakeLinkState();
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
