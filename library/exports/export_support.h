#pragma once

// Shared plumbing of the exported C functions: find the printer object,
// run one operation, report the result the way the export's family does.
// No C++ exception may cross the C boundary, so every export runs through
// Guard() or Shield().

#include <exception>

#include "core/base_printer.h"
#include "core/connection.h"
#include "core/job_progress.h"
#include "exports/process_session.h"
#include "session/status_reading.h"
#include "transport/result_codes.h"

namespace morvane::exports {

// Result when no printer object exists.
constexpr int NoPrinter(ExportFamily family) { return family == ExportFamily::kOld ? kFailed : kTimeout; }

// Older family, summary form: 0 stays 0, -7 and -9 become -2 and -3 where
// the export says so, everything else -1.
struct Summary {
    bool notSupported = false;     // -7 -> -2
    bool invalidArgument = false;  // -9 -> -3
};
constexpr int FoldSummary(int result, Summary folding) {
    if (result == kOk) return kOk;
    if (folding.notSupported && result == kNotSupported) return kNotSupportedOld;
    if (folding.invalidArgument && result == kInvalidArgument) return kPortFailed;
    return kFailed;
}

// For exports that touch no printer.
template <typename Body>
int Shield(int onException, Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return onException;
    }
}

// For exports on the calling thread's printer: while another thread is in
// the middle of a call on the same printer, the call is refused with -5
// rather than mixed into that one's exchange.
template <typename Body>
int Guard(int onException, Body body) noexcept {
    return Shield(onException, [&] {
        const PrinterUse use;
        if (!use.Claimed()) return kPortAlreadyOpen;
        return static_cast<int>(body());
    });
}

// Runs op(printer) for the family: its no-printer code when there is none.
// When the session reopened a lost link after it, op runs once more on the
// new printer object.
template <typename Op>
int WithPrinter(ExportFamily family, Op op) noexcept {
    return Guard(family == ExportFamily::kOld ? kFailed : kOverflow, [&] {
        Session& session = CurrentSession();
        printer::BasePrinter* printer = session.Printer();
        if (printer == nullptr) return NoPrinter(family);
        const int result = op(*printer);
        if (!session.RecoverLink(result)) return result;
        printer = session.Printer();
        return printer != nullptr ? static_cast<int>(op(*printer)) : result;
    });
}

// Runs a printing operation of the newer family like WithPrinter: its
// result, or, when the session asks printing calls to end with a wait for
// the printer, the wait's.
template <typename Op>
int WithPrinterPrinting(Op op) noexcept {
    return WithPrinter(ExportFamily::kNew,
                       [&](printer::BasePrinter& printer) { return EndPrinting(CurrentSession(), op(printer)); });
}

// Runs op(settings) on the settings of the printer in place: the family's
// no-printer code when there is none.
// A lost link is reopened after it, but op does not run again: what the
// application had set and not yet committed was in the settings of the
// printer object that was lost.
template <typename Op>
int WithSettings(ExportFamily family, Op op) noexcept {
    return Guard(family == ExportFamily::kOld ? kFailed : kOverflow, [&] {
        Session& session = CurrentSession();
        settings::PrinterSettings* settings = session.Settings();
        if (settings == nullptr) return NoPrinter(family);
        const int result = op(*settings);
        session.RecoverLink(result);
        return result;
    });
}

// Runs an operation that prints a job: a progress handler, when one is
// set, hears how the job's bytes go out.
template <typename Op>
int PrintJob(printer::BasePrinter& printer, Op op) {
    return printer::RunPrintJob(printer, CurrentSession().Progress(), [&] { return op(printer); });
}

}  // namespace morvane::exports
