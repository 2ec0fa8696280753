// Cuts the printed items into receipts and writes each finished receipt as
// a numbered PNG (in parts when it is taller than one PNG holds). The items
// of ended receipts are then the owner's to let go (Ended, Forgotten). Not
// thread safe; the pty server guards it with its mutex.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "morvane/printed_page.h"
#include "morvane/written_receipt.h"

namespace morvane::virtualprinter {

class ReceiptBook {
public:
    // outputDir empty: receipts are still cut and rendered, but not written.
    ReceiptBook(std::string outputDir, int paperWidth);

    // Looks at the items that came since the last look: every cut ends a
    // receipt, which is written. Returns what was written, in order.
    std::vector<WrittenReceipt> AfterInput(const std::vector<PageItem>& items);
    // The receipt in progress: the items after the last cut.
    Bitmap RenderInProgress(const std::vector<PageItem>& items) const;
    // True when the receipt in progress holds anything that shows on paper.
    bool InProgress(const std::vector<PageItem>& items) const;
    // The paper was torn off: the receipt in progress ends, when it holds
    // anything that shows, and is written when there is an output folder.
    std::optional<WrittenReceipt> EndInProgress(const std::vector<PageItem>& items);
    // Writes the receipt in progress on request; without an output folder it
    // stays in progress.
    std::optional<WrittenReceipt> WriteInProgress(const std::vector<PageItem>& items);
    // The items were forgotten; the next receipt starts with the next item.
    void Restart();
    // How many leading items belong to receipts that have ended.
    std::size_t Ended() const { return start_; }
    // The owner let go of that many leading items (at most Ended()).
    void Forgotten(std::size_t count);
    const std::vector<std::string>& Written() const { return paths_; }

private:
    std::optional<WrittenReceipt> Write(const std::vector<PageItem>& items, std::size_t end);

    const std::string outputDir_;
    const int paperWidth_;
    std::size_t start_ = 0;  // first item of the receipt in progress
    std::size_t seen_ = 0;   // items looked at so far
    int nextNumber_ = 1;
    std::vector<std::string> paths_;
};

}  // namespace morvane::virtualprinter
