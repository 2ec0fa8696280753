/*
 * Creates a printer object for a model index over a stream; CreatePrinter is MakePrinter followed
 * by Initialize on the same stream and info.
 */
#include "core/printer_factory.h"

#include <new>

#include "core/model_table.h"

namespace morvane::printer {

std::unique_ptr<BasePrinter> MakePrinter(int model, transport::Stream* stream, const PrinterInfo& info) {
    // Out-of-range indexes are refused before anything is allocated.
    if (model < 0 || model >= kModelCount) return nullptr;
    try {
        return std::make_unique<BasePrinter>(stream, info);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<BasePrinter> CreatePrinter(int model, transport::Stream* stream, const PrinterInfo& info) {
    auto printer = MakePrinter(model, stream, info);
    // Initialize runs only on an object that was built, so a null result passes straight through.
    if (printer) printer->Initialize(stream, info);
    return printer;
}

}  // namespace morvane::printer
