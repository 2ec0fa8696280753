// Lays the printed items out on paper the way the printer's head and feed
// would: text collects in a line until a line feed, a feed or a block
// (barcode, logo) prints it, and the paper moves on by the line spacing or
// by what the line holds, whichever is more. Nothing is ever drawn above the
// paper position, so rows above it are handed on at once and only the line
// or block being drawn is held; paper fed past without print is only counted.
#include "morvane/receipt_renderer.h"

#include <algorithm>

#include "barcode_painter.h"
#include "character_painter.h"
#include "code_pages.h"

namespace morvane::virtualprinter {
namespace {

constexpr int kFallbackCodePage = 437;

void EnsureHeight(Bitmap& page, int height) {
    if (height <= page.height) return;
    page.height = height;
    page.dots.resize(static_cast<std::size_t>(page.width) * height, 0);
}

void Blit(Bitmap& page, const Bitmap& source, int left, int top, bool opaque) {
    EnsureHeight(page, top + source.height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const int px = left + x;
            if (px < 0 || px >= page.width) continue;  // dots past the edge are lost
            if (source.Black(x, y)) {
                page.Set(px, top + y);
            } else if (opaque && top + y >= 0) {
                page.dots[static_cast<std::size_t>(top + y) * page.width + px] = 0;
            }
        }
    }
}

Bitmap Enlarge(const Bitmap& source, int scaleX, int scaleY) {
    Bitmap out(source.width * scaleX, source.height * scaleY);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            if (source.Black(x / scaleX, y / scaleY)) out.Set(x, y);
        }
    }
    return out;
}

// Gathers the rows into one bitmap.
class BitmapRows final : public PageRowSink {
public:
    explicit BitmapRows(int width) : page_(width, 0) {}
    void Rows(const uint8_t* dots, int count) override {
        page_.dots.insert(page_.dots.end(), dots, dots + static_cast<std::size_t>(page_.width) * count);
        page_.height += count;
    }
    void BlankRows(std::int64_t count) override {
        page_.dots.resize(page_.dots.size() + static_cast<std::size_t>(page_.width) * count, 0);
        page_.height += static_cast<int>(count);
    }
    Bitmap Take() { return std::move(page_); }

private:
    Bitmap page_;
};

class PageLayout {
public:
    PageLayout(int paperWidth, PageRowSink& sink) : window_(std::max(paperWidth, 0), 0), sink_(sink) {}

    void Add(const PageItem& item) {
        std::visit([this](const auto& each) { Place(each); }, item);
        HandOn();
    }

    std::int64_t Finish() {
        EndLine(0);
        HandOn();
        return y_;
    }

private:
    struct Placed {
        int x;
        Bitmap cell;
        bool opaque;  // reverse print covers its whole cell
    };
    struct Row {
        std::vector<Placed> cells;
        std::vector<const RasterBand*> bands;
        int height = 0;
    };

    void Place(const TextRun& run) { runs_.push_back(&run); }
    void Place(const LineFeed& feed) { EndLine(feed.spacing); }
    void Place(const PaperFeed& feed) { EndLine(feed.dots); }
    void Place(const PaperCut& cut) {
        EndLine(0);
        y_ += cut.feed;
    }
    void Place(const RasterBand& band) {
        // Bands sent without a line feed between them follow one another.
        if (!bands_.empty()) EndLine(0);
        bands_.push_back(&band);
    }
    void Place(const LogoPrint& print) {
        EndLine(0);
        const int mode = print.mode & 3;  // GS / 0-3 or '0'-'3': double width, double height
        const Bitmap logo = Enlarge(print.logo, (mode & 1) != 0 ? 2 : 1, (mode & 2) != 0 ? 2 : 1);
        Draw(logo, 0, y_, false);
        y_ += logo.height;
    }
    void Place(const BarcodeRecord& record) {
        EndLine(0);
        const Bitmap symbol = PaintBarcode(record, window_.width);
        int left = 0;
        if (record.settings.alignment == 1 || record.settings.alignment == '1')
            left = (window_.width - symbol.width) / 2;
        if (record.settings.alignment == 2 || record.settings.alignment == '2') left = window_.width - symbol.width;
        Draw(symbol, std::max(left, 0), y_, false);
        y_ += symbol.height;
    }

    // The characters of the line at their places, broken into rows where they
    // run past the right edge.
    std::vector<Row> LayOutRows() const {
        std::vector<Row> rows(1);
        for (const RasterBand* band : bands_) {
            rows[0].bands.push_back(band);
            rows[0].height = std::max(rows[0].height, band->dots.height);
        }
        if (runs_.empty()) return rows;
        const TextRun& last = *runs_.back();
        const int margin = std::clamp(last.leftMargin, 0, window_.width);
        const int room = window_.width - margin;
        int right = 0;
        for (const TextRun* run : runs_) {
            right = std::max(right, run->x + static_cast<int>(run->text.size()) * run->style.CellWidth());
        }
        int offset = 0;
        if (right <= room && (last.alignment == 1 || last.alignment == '1')) offset = (room - right) / 2;
        if (right <= room && (last.alignment == 2 || last.alignment == '2')) offset = room - right;
        int shift = 0;  // how far wrapped characters moved back to the margin
        for (const TextRun* run : runs_) {
            const auto code = CodePageAt(run->codePageCommand, run->codePage);
            const CodePageTable& characters = CodePageCharacters(code.value_or(kFallbackCodePage));
            const int width = run->style.CellWidth();
            for (std::size_t i = 0; i < run->text.size(); ++i) {
                int x = margin + offset + run->x + static_cast<int>(i) * width - shift;
                if (x + width > window_.width && x > margin) {
                    rows.emplace_back();
                    shift += x - margin;
                    x = margin;
                }
                Bitmap cell =
                    CharacterPainter::Shared().Cell(characters[static_cast<uint8_t>(run->text[i])], run->style);
                // Upside-down print is read with the paper turned: the line runs
                // from the right edge.
                if (run->style.upsideDown) x = window_.width - x - width;
                rows.back().height = std::max(rows.back().height, cell.height);
                rows.back().cells.push_back({x, std::move(cell), run->style.reverse});
            }
        }
        return rows;
    }

    // Prints the pending line; the paper then moves on by at least minimumFeed.
    void EndLine(int minimumFeed) {
        const int spacing = runs_.empty() ? 0 : runs_.back()->lineSpacing;
        const std::vector<Row> rows = LayOutRows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const Row& row = rows[r];
            for (const RasterBand* band : row.bands) Draw(band->dots, band->left, y_, false);
            for (const Placed& placed : row.cells) {
                Draw(placed.cell, placed.x, y_ + row.height - placed.cell.height, placed.opaque);
            }
            const bool lastRow = r + 1 == rows.size();
            y_ += std::max(lastRow ? minimumFeed : spacing, row.height);
        }
        runs_.clear();
        bands_.clear();
    }

    // Draws at a place on the page, which is never above the rows handed on.
    void Draw(const Bitmap& source, int left, std::int64_t top, bool opaque) {
        Blit(window_, source, left, static_cast<int>(top - windowTop_), opaque);
    }

    // Hands on every row above the paper position: those drawn, then those
    // the paper moved past without print.
    void HandOn() {
        const std::int64_t due = y_ - windowTop_;
        if (due <= 0) return;
        const int drawn = static_cast<int>(std::min<std::int64_t>(due, window_.height));
        if (drawn > 0) {
            sink_.Rows(window_.dots.data(), drawn);
            window_.dots.erase(window_.dots.begin(),
                               window_.dots.begin() + static_cast<std::ptrdiff_t>(drawn) * window_.width);
            window_.height -= drawn;
        }
        if (due > drawn) sink_.BlankRows(due - drawn);
        windowTop_ = y_;
    }

    Bitmap window_;               // rows from windowTop_ down, as far as anything was drawn
    std::int64_t windowTop_ = 0;  // page row of the window's first row
    std::int64_t y_ = 0;          // paper position: where the next line or block goes
    PageRowSink& sink_;
    std::vector<const TextRun*> runs_;
    std::vector<const RasterBand*> bands_;
};

}  // namespace

std::int64_t RenderPageRows(std::span<const PageItem> items, int paperWidth, PageRowSink& sink) {
    PageLayout layout(paperWidth, sink);
    for (const PageItem& item : items) layout.Add(item);
    return layout.Finish();
}

Bitmap RenderPage(std::span<const PageItem> items, int paperWidth) {
    BitmapRows rows(std::max(paperWidth, 0));
    RenderPageRows(items, paperWidth, rows);
    return rows.Take();
}

}  // namespace morvane::virtualprinter
