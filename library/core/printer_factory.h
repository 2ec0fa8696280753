#pragma once

#include <memory>

#include "core/base_printer.h"

namespace morvane::printer {

// Builds the printer object for the model over the stream; nothing is
// sent. Null when the model index is out of range or memory runs out.
std::unique_ptr<BasePrinter> MakePrinter(int model, transport::Stream* stream, const PrinterInfo& info);

// MakePrinter, then Initialize: the object ready and the printer reset.
std::unique_ptr<BasePrinter> CreatePrinter(int model, transport::Stream* stream, const PrinterInfo& info);

}  // namespace morvane::printer
