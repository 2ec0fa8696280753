#include "print/picture/fit_to_width.h"

#include <algorithm>
#include <cstring>

#include "print/picture/monochrome.h"

namespace morvane::picture {

PictureSize FittedSize(PictureSize source, int width) {
    if (source.width <= width || width <= 0) return source;
    const auto height = (static_cast<std::int64_t>(source.height) * width + source.width / 2) / source.width;
    return {width, static_cast<int>(std::max<std::int64_t>(height, 1))};
}

FitToWidthSink::FitToWidthSink(RowSink& next, int width, int maxHeight)
    : next_(next), width_(width), maxHeight_(maxHeight) {}

FitToWidthSink::~FitToWidthSink() = default;

bool FitToWidthSink::Start(PictureSize source, PictureSize kept) {
    // Asked for the whole picture, a decoder keeps all of it; anything else
    // is not a picture this sink can scale.
    if (started_ || source != kept || source.width <= 0 || source.height <= 0) return false;
    started_ = true;
    source_ = source;
    const PictureSize fitted = FittedSize(source, width_);
    fittedHeight_ = fitted.height;
    printed_ = {fitted.width, std::min(fitted.height, maxHeight_)};
    scaling_ = fitted != source;
    if (!scaling_) return next_.Start(source, printed_);

    const auto sourceWidth = static_cast<std::size_t>(source.width);
    const auto printedWidth = static_cast<std::size_t>(printed_.width);
    firstColumn_.resize(sourceWidth);
    firstWeight_.resize(sourceWidth);
    for (std::size_t x = 0; x < sourceWidth; ++x) {
        // Picture column x spans units [x W, (x + 1) W) of printed width W;
        // printed column X spans [X w, (X + 1) w), w the picture's width.
        const std::uint64_t left = x * printedWidth;
        const std::uint64_t column = left / sourceWidth;
        const std::uint64_t edge = std::min<std::uint64_t>((column + 1) * sourceWidth, left + printedWidth);
        firstColumn_[x] = static_cast<int>(column);
        firstWeight_[x] = static_cast<std::uint32_t>(edge - left);
    }
    grey_.resize(sourceWidth);
    across_.resize(printedWidth + 1);
    out_.resize(printedWidth);
    seen_.assign(static_cast<std::size_t>(source.height), false);
    missing_.assign(static_cast<std::size_t>(printed_.height), 0);
    const auto sourceHeight = static_cast<std::int64_t>(source.height);
    for (int row = 0; row < printed_.height; ++row) {
        // Picture rows overlapping printed row `row` by a positive height.
        const std::int64_t first = row * sourceHeight / fittedHeight_;
        const std::int64_t last = ((row + 1) * sourceHeight - 1) / fittedHeight_;
        missing_[static_cast<std::size_t>(row)] = static_cast<int>(last - first + 1);
    }
    sums_.resize(static_cast<std::size_t>(printed_.height));
    return next_.Start(source, printed_);
}

void FitToWidthSink::Row(int y, const std::uint8_t* rgb) {
    if (!started_ || y < 0 || y >= source_.height) return;
    if (!scaling_) {
        if (y < printed_.height) next_.Row(y, rgb);
        return;
    }
    ConvertToGrey(1, grey_.data(), rgb, source_.width);
    Accumulate(y, grey_.data());
}

void FitToWidthSink::GreyRow(int y, const std::uint8_t* grey, int width) {
    if (!started_ || y < 0 || y >= source_.height || width != source_.width) return;
    if (!scaling_) {
        if (y < printed_.height) next_.GreyRow(y, grey, width);
        return;
    }
    Accumulate(y, grey);
}

bool FitToWidthSink::Finish() {
    if (!started_) return false;
    if (!scaling_) return true;
    // Only a decoder that broke its promise leaves rows out.
    std::memset(grey_.data(), 255, grey_.size());
    for (int y = 0; y < source_.height; ++y)
        if (!seen_[static_cast<std::size_t>(y)]) Accumulate(y, grey_.data());
    return true;
}

void FitToWidthSink::Accumulate(int y, const std::uint8_t* grey) {
    if (seen_[static_cast<std::size_t>(y)]) return;  // a row counts once
    seen_[static_cast<std::size_t>(y)] = true;
    // Picture row y spans units [y H, (y + 1) H) of the fitted height H;
    // printed row Y spans [Y h, (Y + 1) h), h the picture's height.
    const auto fitted = static_cast<std::int64_t>(fittedHeight_);
    const auto sourceHeight = static_cast<std::int64_t>(source_.height);
    const std::int64_t top = y * fitted;
    const std::int64_t row = top / sourceHeight;
    if (row >= printed_.height) return;  // below the height limit

    std::fill(across_.begin(), across_.end(), 0u);
    const auto unitsPerPixel = static_cast<std::uint32_t>(printed_.width);
    std::uint32_t* across = across_.data();
    const int* column = firstColumn_.data();
    const std::uint32_t* weight = firstWeight_.data();
    for (int x = 0; x < source_.width; ++x) {
        const std::uint32_t value = grey[x];
        // The second column's share may be 0; across_ has room for it at the end.
        across[column[x]] += value * weight[x];
        across[column[x] + 1] += value * (unitsPerPixel - weight[x]);
    }
    const std::int64_t upper = std::min((row + 1) * sourceHeight, top + fitted) - top;
    AddToPrinted(static_cast<int>(row), static_cast<std::uint64_t>(upper));
    if (upper < fitted && row + 1 < printed_.height)
        AddToPrinted(static_cast<int>(row + 1), static_cast<std::uint64_t>(fitted - upper));
}

void FitToWidthSink::AddToPrinted(int printedRow, std::uint64_t weight) {
    auto& sums = sums_[static_cast<std::size_t>(printedRow)];
    const auto width = static_cast<std::size_t>(printed_.width);
    if (!sums) {
        if (!spare_.empty()) {
            sums = std::move(spare_.back());
            spare_.pop_back();
        } else {
            sums = std::make_unique<std::uint64_t[]>(width);
        }
        std::fill_n(sums.get(), width, std::uint64_t{0});
    }
    std::uint64_t* target = sums.get();
    const std::uint32_t* across = across_.data();
    for (std::size_t x = 0; x < width; ++x) target[x] += across[x] * weight;
    if (--missing_[static_cast<std::size_t>(printedRow)] == 0) HandOn(printedRow);
}

void FitToWidthSink::HandOn(int printedRow) {
    auto& sums = sums_[static_cast<std::size_t>(printedRow)];
    // Every printed pixel covers w x h units, w and h the picture's size.
    const std::uint64_t area = static_cast<std::uint64_t>(source_.width) * static_cast<std::uint64_t>(source_.height);
    const std::uint64_t* sum = sums.get();
    for (std::size_t x = 0; x < out_.size(); ++x) out_[x] = static_cast<std::uint8_t>((sum[x] + area / 2) / area);
    spare_.push_back(std::move(sums));
    next_.GreyRow(printedRow, out_.data(), printed_.width);
}

}  // namespace morvane::picture
