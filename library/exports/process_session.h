#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "session/session.h"

namespace morvane::exports {

// One printer of the process: its session, and which thread is in the
// middle of an export on it.
class PrinterSlot {
public:
    PrinterSlot() = default;
    PrinterSlot(const PrinterSlot&) = delete;
    PrinterSlot& operator=(const PrinterSlot&) = delete;

    Session& GetSession() { return session_; }
    // Marks the printer in use by the calling thread; false while another
    // thread is using it. A thread may claim again inside its own call (a
    // progress handler that asks the printer something).
    bool Claim();
    void Release();

private:
    Session session_;
    std::atomic<std::thread::id> user_{};
    int depth_ = 0;  // only the user thread touches it
};

// The process's default printer, the one a thread acts on until it
// selects another: made at first use and kept until the library is
// unloaded.
PrinterSlot& DefaultPrinter();
Session& ProcessSession();

// The printer the calling thread's exports act on.
PrinterSlot& CurrentPrinter();
Session& CurrentSession();

// Handles of the printers opened by address. A handle is a positive
// number, never given out twice.
std::int32_t RegisterPrinter(std::shared_ptr<PrinterSlot> printer);
// The printer of a handle; 0 stands for the default printer. Null for an
// unknown handle.
std::shared_ptr<PrinterSlot> FindPrinter(std::int32_t handle);
// Forgets a handle; false when it was not known.
bool UnregisterPrinter(std::int32_t handle);
// Makes the printer the calling thread's current one (null: the default).
void SelectForThread(std::shared_ptr<PrinterSlot> printer);

// The calling thread's printer, claimed for the length of one export.
class PrinterUse {
public:
    PrinterUse() : printer_(CurrentPrinter()), claimed_(printer_.Claim()) {}
    ~PrinterUse() {
        if (claimed_) printer_.Release();
    }
    PrinterUse(const PrinterUse&) = delete;
    PrinterUse& operator=(const PrinterUse&) = delete;

    // False when another thread is using the printer.
    bool Claimed() const { return claimed_; }

private:
    PrinterSlot& printer_;
    bool claimed_;
};

}  // namespace morvane::exports
