/*
 * Tracks how much of the roll has been fed, in dots, along with flags set by explicit paper and
 * cover events, and derives the out, near-end and sensor-byte states from both on each query.
 */
#include "paper_roll.h"

#include <algorithm>

namespace morvane::virtualprinter {

// A negative length counts as endless. A 50 mm roll is 400 dots and, with nearEndMm below 0, trips
// near end at 80 dots left. lengthDots_ is declared first, so it is already set when that fifth is
// taken.
PaperRoll::PaperRoll(int lengthMm, int nearEndMm)
    : lengthDots_(static_cast<std::int64_t>(std::max(lengthMm, 0)) * kDotsPerMm),
      nearEndDots_(nearEndMm >= 0 ? static_cast<std::int64_t>(nearEndMm) * kDotsPerMm : lengthDots_ / 5) {}

void PaperRoll::Advance(std::int64_t dots) {
    // Feeding stops counting at the roll's end, and an endless roll records no usage at all.
    if (dots > 0 && lengthDots_ > 0) usedDots_ = std::min(lengthDots_, usedDots_ + dots);
}

void PaperRoll::Change(PaperChange change) {
    switch (change) {
        case PaperChange::kOut:
            toldOut_ = true;
            break;
        case PaperChange::kNearEnd:
            toldNearEnd_ = true;
            break;
        case PaperChange::kLoad:
            // A fresh roll of the same length.
            usedDots_ = 0;
            toldOut_ = false;
            toldNearEnd_ = false;
            break;
        case PaperChange::kCoverOpen:
            coverOpen_ = true;
            break;
        case PaperChange::kCoverClose:
            coverOpen_ = false;
            break;
    }
}

bool PaperRoll::Out() const { return toldOut_ || (lengthDots_ > 0 && usedDots_ >= lengthDots_); }

bool PaperRoll::NearEnd() const { return toldNearEnd_ || Out() || (lengthDots_ > 0 && LeftDots() <= nearEndDots_); }

uint8_t PaperRoll::SensorBits() const {
    uint8_t bits = 0;
    if (NearEnd()) bits |= kNearEndBits;
    if (Out()) bits |= kOutBits;
    if (coverOpen_) bits |= kCoverOpenBit;
    return bits;
}

std::int64_t PaperRoll::LeftDots() const { return lengthDots_ > 0 ? lengthDots_ - usedDots_ : -1; }

}  // namespace morvane::virtualprinter
