#include "receipt_book.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "morvane/receipt_renderer.h"

namespace morvane::virtualprinter {
namespace {

bool ShowsOnPaper(const PageItem& item) {
    return std::holds_alternative<TextRun>(item) || std::holds_alternative<RasterBand>(item) ||
           std::holds_alternative<LogoPrint>(item) || std::holds_alternative<BarcodeRecord>(item);
}

std::vector<PageItem> Slice(const std::vector<PageItem>& items, std::size_t begin, std::size_t end) {
    begin = std::min(begin, items.size());
    end = std::min(end, items.size());
    return {items.begin() + static_cast<std::ptrdiff_t>(begin), items.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace

ReceiptBook::ReceiptBook(std::string outputDir, int paperWidth)
    : outputDir_(std::move(outputDir)), paperWidth_(paperWidth) {}

std::vector<WrittenReceipt> ReceiptBook::AfterInput(const std::vector<PageItem>& items) {
    std::vector<WrittenReceipt> written;
    for (std::size_t i = seen_; i < items.size(); ++i) {
        if (!std::holds_alternative<PaperCut>(items[i])) continue;
        if (auto receipt = Write(items, i + 1)) written.push_back(std::move(*receipt));
        start_ = i + 1;
    }
    seen_ = items.size();
    return written;
}

Bitmap ReceiptBook::RenderInProgress(const std::vector<PageItem>& items) const {
    return RenderPage(Slice(items, start_, items.size()), paperWidth_);
}

bool ReceiptBook::InProgress(const std::vector<PageItem>& items) const {
    for (std::size_t i = start_; i < items.size(); ++i) {
        if (ShowsOnPaper(items[i])) return true;
    }
    return false;
}

std::optional<WrittenReceipt> ReceiptBook::WriteInProgress(const std::vector<PageItem>& items) {
    if (outputDir_.empty()) return std::nullopt;
    return EndInProgress(items);
}

std::optional<WrittenReceipt> ReceiptBook::EndInProgress(const std::vector<PageItem>& items) {
    AfterInput(items);  // cuts not looked at yet end their receipts first
    if (!InProgress(items)) return std::nullopt;
    auto written = Write(items, items.size());
    start_ = items.size();
    return written;
}

void ReceiptBook::Restart() {
    start_ = 0;
    seen_ = 0;
}

std::optional<WrittenReceipt> ReceiptBook::Write(const std::vector<PageItem>& items, std::size_t end) {
    if (outputDir_.empty()) return std::nullopt;
    const std::vector<PageItem> receipt = Slice(items, start_, end);
    if (std::ranges::none_of(receipt, ShowsOnPaper)) return std::nullopt;  // a cut of blank paper
    const Bitmap page = RenderPage(receipt, paperWidth_);
    std::error_code ignored;
    std::filesystem::create_directories(outputDir_, ignored);
    char name[32];
    std::snprintf(name, sizeof name, "receipt-%04d.png", nextNumber_);
    const std::string path = (std::filesystem::path(outputDir_) / name).string();
    if (!WritePng(page, path)) return std::nullopt;
    paths_.push_back(path);
    return WrittenReceipt{nextNumber_++, path, page.width, page.height};
}

}  // namespace morvane::virtualprinter
