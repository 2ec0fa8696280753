#pragma once

#include <memory>

#include "core/connection.h"
#include "core/job_progress.h"
#include "peripherals/peripheral_readers.h"
#include "session/printer_settings_link.h"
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

    // The framed channel the card readers and the scanner talk on. A print
    // job's collected output goes out first, as before any other exchange
    // with the printer.
    transport::Stream& PeripheralStream();
    // Whether the printer answers the framed protocol (asked anew).
    bool PrinterIsFramed();

private:
    void SendJobOutput();

    transport::Clock& clock_;
    morvane::Connection connection_;
    std::unique_ptr<ConfigurablePrinter> configured_;
    std::uint64_t configuredGeneration_ = 0;
    // After the connection: the readers talk through its channel and go first.
    peripherals::PeripheralReaders readers_;
    printer::ProgressHandler progress_;
};

}  // namespace morvane
