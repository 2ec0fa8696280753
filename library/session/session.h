#pragma once

#include <memory>
#include <optional>

#include "core/connection.h"
#include "core/job_progress.h"
#include "peripherals/peripheral_readers.h"
#include "session/printer_settings_link.h"
#include "session/status_watch.h"
#include "settings/printer_settings.h"
#include "transport/clock.h"
#include "transport/serial_backend.h"

namespace morvane {

// Everything one printer connection of a program holds: the clock its time
// limits count on, the connection with its printer object and that
// printer's settings, the card-reader objects powered on through it, and
// who hears how print jobs go out.
// Nothing below keeps state of its own, so two sessions are two printers
// that know nothing of each other.
class Session {
public:
    // The clock must outlive the session.
    explicit Session(std::unique_ptr<transport::SerialBackend> backend = transport::CreatePlatformSerialBackend(),
                     transport::Clock& clock = transport::SystemClock());
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    transport::Clock& Clock() { return clock_; }
    morvane::Connection& Connection() { return connection_; }
    // The printer object of the open connection; null before an open.
    printer::BasePrinter* Printer() const { return connection_.Printer(); }
    // The settings of the printer object in place, made afresh for each
    // new one (as for a printer just connected); null without a printer.
    settings::PrinterSettings* Settings();
    peripherals::PeripheralReaders& Readers() { return readers_; }
    printer::ProgressHandler& Progress() { return progress_; }
    StatusWatch& Status() { return status_; }

    // The framed channel the card readers and the scanner talk on. A print
    // job's collected output goes out first, as before any other exchange
    // with the printer.
    transport::Stream& PeripheralStream();
    // Whether the printer answers the framed protocol (asked anew).
    bool PrinterIsFramed();

    // Whether a link found gone is opened again by itself (chosen at open).
    void SetReconnect(bool on) { reconnect_ = on; }
    // Whether a call that failed on a lost link may reopen it and run
    // again: not inside a job, whose earlier calls' bytes went with the
    // lost link (a retry would print half a receipt); the job's end reports
    // the failure.
    bool RetryAllowed() const { return !connection_.JobOpen(); }
    // After a printer operation: notes a link the line found gone and, when
    // the session reconnects by itself and the call failed (or the loss
    // was found during it, so its bytes went nowhere), opens the link
    // again. True when the call is to run again, on the printer object now
    // in place.
    bool RecoverLink(int result);
    // The link as an application reads it (a hang-up the line already
    // knows of counts); reading "reconnected" turns it back to connected.
    // Nothing when no printer is open.
    std::optional<LinkState> TakeLinkState();

private:
    void SendJobOutput();

    transport::Clock& clock_;
    morvane::Connection connection_;
    std::unique_ptr<ConfigurablePrinter> configured_;
    std::uint64_t configuredGeneration_ = 0;
    bool reconnect_ = false;
    // After the connection: the readers talk through its channel and go first.
    peripherals::PeripheralReaders readers_;
    printer::ProgressHandler progress_;
    StatusWatch status_;
};

}  // namespace morvane
