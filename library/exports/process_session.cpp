#include "exports/process_session.h"

#include <map>
#include <mutex>
#include <utility>

namespace morvane::exports {
namespace {

struct Registry {
    std::mutex lock;
    std::map<std::int32_t, std::shared_ptr<PrinterSlot>> printers;
    std::int32_t lastHandle = 0;
};

Registry& Printers() {
    static Registry registry;
    return registry;
}

// Null: the default printer. The thread keeps its printer alive, so a
// handle closed by another thread leaves it a closed printer, never a
// dangling one.
thread_local std::shared_ptr<PrinterSlot> threadPrinter;

}  // namespace

bool PrinterSlot::Claim() {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id expected{};
    if (user_.compare_exchange_strong(expected, self, std::memory_order_acquire)) {
        depth_ = 1;
        return true;
    }
    if (expected != self) return false;
    ++depth_;
    return true;
}

void PrinterSlot::Release() {
    if (--depth_ == 0) user_.store(std::thread::id{}, std::memory_order_release);
}

PrinterSlot& DefaultPrinter() {
    static PrinterSlot printer;
    return printer;
}

Session& ProcessSession() { return DefaultPrinter().GetSession(); }

PrinterSlot& CurrentPrinter() { return threadPrinter ? *threadPrinter : DefaultPrinter(); }

Session& CurrentSession() { return CurrentPrinter().GetSession(); }

std::int32_t RegisterPrinter(std::shared_ptr<PrinterSlot> printer) {
    Registry& registry = Printers();
    const std::lock_guard<std::mutex> hold(registry.lock);
    // Handles are not used again, so a stale one never reaches a newer
    // printer; two thousand million opens in one process are not expected.
    if (registry.lastHandle == INT32_MAX) return 0;
    const std::int32_t handle = ++registry.lastHandle;
    registry.printers.emplace(handle, std::move(printer));
    return handle;
}

std::shared_ptr<PrinterSlot> FindPrinter(std::int32_t handle) {
    if (handle == 0) return std::shared_ptr<PrinterSlot>(std::shared_ptr<PrinterSlot>{}, &DefaultPrinter());
    Registry& registry = Printers();
    const std::lock_guard<std::mutex> hold(registry.lock);
    const auto found = registry.printers.find(handle);
    return found != registry.printers.end() ? found->second : nullptr;
}

bool UnregisterPrinter(std::int32_t handle) {
    Registry& registry = Printers();
    const std::lock_guard<std::mutex> hold(registry.lock);
    return registry.printers.erase(handle) != 0;
}

void SelectForThread(std::shared_ptr<PrinterSlot> printer) {
    threadPrinter = printer.get() == &DefaultPrinter() ? nullptr : std::move(printer);
}

}  // namespace morvane::exports
