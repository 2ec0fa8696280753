/*
 * Splits the growing list of printed items into receipts at each PaperCut and writes each finished
 * receipt through PngPageWriter. start_ and seen_ are indices into the owner's item vector:
 * AfterInput moves them forward, and Forgotten moves them back when the owner drops leading items.
 * Write lays a receipt out twice, once to measure its height and once to stream its rows into the
 * PNG. Numbering goes on after the highest receipt file already in the output folder.
 */
#include "receipt_book.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "morvane/receipt_renderer.h"
#include "png_writer.h"

namespace morvane::virtualprinter {
namespace {

// Only these four kinds put dots on paper; feeds and cuts alone never make a receipt worth
// writing.
bool ShowsOnPaper(const PageItem& item) {
    return std::holds_alternative<TextRun>(item) || std::holds_alternative<RasterBand>(item) ||
           std::holds_alternative<LogoPrint>(item) || std::holds_alternative<BarcodeRecord>(item);
}

// Both bounds are clamped, so a range past the end or reversed gives a short or empty span instead
// of going out of range; begin 5, end 3 gives an empty span at 3.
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

// The number of a receipt file's name: receipt-0012.png and
// receipt-0012-003.png are 12; 0 for any other name.
int ReceiptNumberOf(const std::string& name) {
    constexpr std::string_view kPrefix = "receipt-";
    // At least four and at most nine digits are read, so the number fits in an int; receipt-12.png
    // gives 0.
    if (!name.starts_with(kPrefix) || !name.ends_with(".png")) return 0;
    std::size_t at = kPrefix.size();
    long number = 0;
    std::size_t digits = 0;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && digits < 9; ++at, ++digits)
        number = number * 10 + (name[at] - '0');
    if (digits < 4) return 0;
    const std::string_view rest = std::string_view(name).substr(at);
    // A part suffix is a dash and three digits before ".png"; for receipt-0012-003.png the rest is
    // "-003.png", eight characters, so the result is 12.
    const bool part = rest.size() == 8 && rest[0] == '-' &&
                      std::all_of(rest.begin() + 1, rest.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
    return rest == ".png" || part ? static_cast<int>(number) : 0;
}

// The receipts of an earlier run in the folder stay: numbering goes on
// after the highest of them.
int FirstFreeNumber(const std::string& outputDir) {
    int highest = 0;
    std::error_code error;
    // A missing or unreadable folder sets error and stops the loop, so numbering starts at 1.
    for (std::filesystem::directory_iterator it(outputDir, error), end; !error && it != end; it.increment(error))
        highest = std::max(highest, ReceiptNumberOf(it->path().filename().string()));
    return highest + 1;
}

}  // namespace

ReceiptBook::ReceiptBook(std::string outputDir, int paperWidth)
    : outputDir_(std::move(outputDir)),
      paperWidth_(paperWidth),
      nextNumber_(outputDir_.empty() ? 1 : FirstFreeNumber(outputDir_)) {}

std::vector<WrittenReceipt> ReceiptBook::AfterInput(const std::vector<PageItem>& items) {
    std::vector<WrittenReceipt> written;
    // Starting at seen_ keeps a cut from ending a receipt twice when the same vector is passed
    // again.
    for (std::size_t i = seen_; i < items.size(); ++i) {
        if (!std::holds_alternative<PaperCut>(items[i])) continue;
        if (auto receipt = Write(items, i + 1)) written.push_back(std::move(*receipt));
        // start_ passes the cut even when Write returns nothing (blank receipt, no folder, failed
        // write), so those items still count as ended.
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
    // Returning here keeps start_ unchanged, so the receipt stays in progress; EndInProgress would
    // drop it.
    if (outputDir_.empty()) return std::nullopt;
    return EndInProgress(items);
}

std::optional<WrittenReceipt> ReceiptBook::EndInProgress(const std::vector<PageItem>& items) {
    AfterInput(items);  // cuts not looked at yet end their receipts first
    if (!InProgress(items)) return std::nullopt;
    auto written = Write(items, items.size());
    // The receipt ends even when nothing was written.
    start_ = items.size();
    return written;
}

void ReceiptBook::Restart() {
    start_ = 0;
    seen_ = 0;
}

void ReceiptBook::Forgotten(std::size_t count) {
    // Items of the receipt in progress are never counted away; with start_ 10 and seen_ 12,
    // Forgotten(4) leaves 6 and 8.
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
    // The number is taken before writing, so a failed write leaves it unused.
    const int number = nextNumber_++;
    std::error_code ignored;
    // Errors are ignored here; the writer's Finish reports whether the file was made.
    std::filesystem::create_directories(outputDir_, ignored);
    char name[32];
    // %04d pads to four digits (12 gives receipt-0012), matching the four-digit minimum that
    // ReceiptNumberOf accepts.
    std::snprintf(name, sizeof name, "receipt-%04d", number);
    PngPageWriter writer((std::filesystem::path(outputDir_) / name).string(), paperWidth_, height);
    RenderPageRows(receipt, paperWidth_, writer);
    if (!writer.Finish()) {
        std::fprintf(stderr, "morvane-virtual-printer: receipt %d not written: %s\n", number, writer.Error().c_str());
        return std::nullopt;
    }
    // paths_ gathers every part of every receipt written so far.
    paths_.insert(paths_.end(), writer.Paths().begin(), writer.Paths().end());
    return WrittenReceipt{number, writer.Paths().front(), paperWidth_, height, writer.Paths()};
}

}  // namespace morvane::virtualprinter
