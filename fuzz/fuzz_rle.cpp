// The raster run-length code: whatever the input, the code fits the band
// buffer's worst case (twice the input) and decodes back to the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base_printer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const int n = static_cast<int>(size);
    std::vector<std::uint8_t> code(2 * size + 1);
    const int written = morvane::printer::BasePrinter::CompressRle(data, code.data(), n);
    if (written < 0 || static_cast<std::size_t>(written) > 2 * size) std::abort();

    std::vector<std::uint8_t> decoded;
    decoded.reserve(size);
    for (int pos = 0; pos < written;) {
        const std::uint8_t b = code[static_cast<std::size_t>(pos++)];
        if (b < 0xC0) {
            decoded.push_back(b);
            continue;
        }
        // A count always has its byte after it, and counts are 1-63.
        if (pos >= written || b == 0xC0) std::abort();
        decoded.insert(decoded.end(), static_cast<std::size_t>(b - 0xC0), code[static_cast<std::size_t>(pos++)]);
    }
    if (decoded.size() != size) std::abort();
    for (std::size_t i = 0; i < size; ++i)
        if (decoded[i] != data[i]) std::abort();
    return 0;
}
