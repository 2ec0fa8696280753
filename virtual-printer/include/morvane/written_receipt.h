// A receipt the virtual printer wrote as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::virtualprinter {

// A receipt written as receipt-NNNN.png, numbered on from the receipts an
// earlier run left in the folder: every cut ends one; on a tear-off
// model the host closing the line ends one too (when anything was printed).
// A receipt taller than one PNG file holds (a million rows) is written as
// parts from the top, receipt-NNNN-001.png, receipt-NNNN-002.png, ...
struct WrittenReceipt {
    int number = 0;                  // in the order ended, after the highest already in the folder
    std::string path;                // outputDir/receipt-0001.png, ...; the first part
    int width = 0;                   // dots
    std::int64_t height = 0;         // the whole receipt, all parts
    std::vector<std::string> paths;  // every file written, top part first
};

}  // namespace morvane::virtualprinter
