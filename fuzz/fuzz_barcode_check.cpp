// The barcode data check: any type and any bytes give an answer, and the
// answer does not depend on anything past the given length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "print/barcode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) return 0;
    // The first byte picks the type, including numbers no symbology has.
    const int type = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const int length = static_cast<int>(size - 1);
    // A copy of exactly the data: reading past it is a fault the sanitizer sees.
    std::vector<std::uint8_t> symbol(data + 1, data + size);
    const std::string problem = morvane::printer::BarcodeDataProblem(type, symbol.data(), length);
    if (problem != morvane::printer::BarcodeDataProblem(type, symbol.data(), length)) std::abort();
    return 0;
}
