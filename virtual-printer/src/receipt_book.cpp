#include "receipt_book.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

#include "morvane/receipt_renderer.h"
#include "png_writer.h"

namespace morvane::virtualprinter {
namespace {

bool ShowsOnPaper(const PageItem& item) {
    return std::holds_alternative<TextRun>(item) || std::holds_alternative<RasterBand>(item) ||
           std::holds_alternative<LogoPrint>(item) || std::holds_alternative<BarcodeRecord>(item);
}

std::span<const PageItem> Slice(const std::vector<PageItem>& items, std::size_t begin, std::size_t end) {
    end = std::min(end, items.size());
    begin = std::min(begin, end);
    return std::span(items).subspan(begin, end - begin);
}

// Lays a page out only to learn its height.
class NoRows final : public PageRowSink {
public:
    void Rows(const uint8_t*, int) override {}
    void BlankRows(std::int64_t) override {}
};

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

void ReceiptBook::Forgotten(std::size_t count) {
    count = std::min(count, start_);
    start_ -= count;
    seen_ -= std::min(count, seen_);
}

std::optional<WrittenReceipt> ReceiptBook::Write(const std::vector<PageItem>& items, std::size_t end) {
    if (outputDir_.empty()) return std::nullopt;
    const std::span<const PageItem> receipt = Slice(items, start_, end);
    if (std::ranges::none_of(receipt, ShowsOnPaper)) return std::nullopt;  // a cut of blank paper
    // The height goes in the file's head before the first row, so the page is
    // laid out twice rather than held drawn in full.
    NoRows measure;
    const std::int64_t height = RenderPageRows(receipt, paperWidth_, measure);
    const int number = nextNumber_++;
    std::error_code ignored;
    std::filesystem::create_directories(outputDir_, ignored);
    char name[32];
    std::snprintf(name, sizeof name, "receipt-%04d", number);
    PngPageWriter writer((std::filesystem::path(outputDir_) / name).string(), paperWidth_, height);
    RenderPageRows(receipt, paperWidth_, writer);
    if (!writer.Finish()) {
        std::fprintf(stderr, "morvane-virtual-printer: receipt %d not written: %s\n", number, writer.Error().c_str());
        return std::nullopt;
    }
    paths_.insert(paths_.end(), writer.Paths().begin(), writer.Paths().end());
    return WrittenReceipt{number, writer.Paths().front(), paperWidth_, height, writer.Paths()};
}

}  // namespace morvane::virtualprinter
