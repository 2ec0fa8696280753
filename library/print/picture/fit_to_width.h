#pragma once

// Scaling a picture down to the paper as its rows arrive: a box filter
// over each printed pixel's exact footprint in the picture (area
// averaging), so that a large photo never has to exist decoded in full.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "print/picture/picture_decoder.h"

namespace morvane::picture {

// What to ask a decoder for when the whole picture is wanted.
inline constexpr int kWholePicture = std::numeric_limits<int>::max();

// The size a picture is printed at when fitted to `width`: a wider picture
// gets that width and its height in proportion (rounded to nearest, at
// least 1); a picture no wider is left as it is. Never scales up.
PictureSize FittedSize(PictureSize source, int width);

// Takes the rows of a whole picture and hands the next sink grey rows of the
// picture fitted to `width`, at most `maxHeight` of them. A picture no wider
// than `width` goes through unchanged (only cut to `maxHeight` rows).
//
// Each printed pixel is the average of the grey levels, (19 R + 38 G + 7 B)
// >> 6 as for every picture, over the rectangle of the picture it covers,
// every picture pixel weighed by the part of it inside the rectangle;
// rounded to nearest, halves up. The arithmetic is exact: in units of
// 1 / (printed width) of a picture pixel across and 1 / (printed height)
// down, both pixel grids fall on whole units.
//
// Rows may arrive in any order: a printed row is handed on as soon as every
// picture row under it has arrived, so a picture that arrives top to bottom
// (or bottom to top) holds only one or two printed rows of sums at a time.
class FitToWidthSink final : public RowSink {
public:
    FitToWidthSink(RowSink& next, int width, int maxHeight);
    ~FitToWidthSink() override;
    FitToWidthSink(const FitToWidthSink&) = delete;
    FitToWidthSink& operator=(const FitToWidthSink&) = delete;

    bool Start(PictureSize source, PictureSize kept) override;
    void Row(int y, const std::uint8_t* rgb) override;
    void GreyRow(int y, const std::uint8_t* grey, int width) override;
    void NoMemory() override { next_.NoMemory(); }

    // After a successful decode: picture rows the decoder left out count as
    // white, so every printed row has been handed on. False if Start was
    // never called.
    bool Finish();

private:
    void Accumulate(int y, const std::uint8_t* grey);
    void AddToPrinted(int printedRow, std::uint64_t weight);
    void HandOn(int printedRow);

    RowSink& next_;
    int width_;
    int maxHeight_;
    bool started_ = false;
    bool scaling_ = false;
    PictureSize source_;
    PictureSize printed_;   // the fitted size, cut to maxHeight
    int fittedHeight_ = 0;  // the fitted height before the cut

    // Across: picture column x puts weight firstWeight_[x] on printed column
    // firstColumn_[x] and the rest of its printed-width units on the next.
    std::vector<int> firstColumn_;
    std::vector<std::uint32_t> firstWeight_;
    std::vector<std::uint8_t> grey_;                       // one picture row
    std::vector<std::uint32_t> across_;                    // one picture row summed across, printed width + 1
    std::vector<std::uint8_t> out_;                        // one printed row
    std::vector<bool> seen_;                               // picture rows that have arrived
    std::vector<int> missing_;                             // per printed row: picture rows under it still to come
    std::vector<std::unique_ptr<std::uint64_t[]>> sums_;   // per printed row, while it is open
    std::vector<std::unique_ptr<std::uint64_t[]>> spare_;  // sums of closed rows, for reuse
};

}  // namespace morvane::picture
