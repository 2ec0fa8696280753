#pragma once

#include <memory>

#include "core/base_printer.h"

namespace morvane::printer {

// Builds the printer object of the model's class over the stream; null
// when the model index is out of range or memory runs out.
std::unique_ptr<BasePrinter> CreatePrinter(int model, transport::Stream* stream, const PrinterInfo& info);

}  // namespace morvane::printer
