#pragma once

// Whether barcode data is a well-formed symbol of its symbology. Printing
// does not ask: printers differ in what they take, and the data goes out as
// given. Tools ask first, so that a symbol the printer would silently leave
// out is refused with a reason instead of being reported as printed.

#include <cstdint>
#include <string>

namespace morvane::printer {

// Empty when the data is well formed for the type (0-9, as PrintBarcode
// numbers them), otherwise one sentence saying what is wrong.
std::string BarcodeDataProblem(int type, const std::uint8_t* data, int length);

}  // namespace morvane::printer
