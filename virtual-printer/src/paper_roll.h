// The paper in the printer and its cover: a roll of some length (or an
// endless one), the near-end sensor, and what the sensor byte says of them.
// Free of I/O and not thread safe; the device owns it.
#pragma once

#include <cstdint>

#include "morvane/paper_change.h"

namespace morvane::virtualprinter {

class PaperRoll {
public:
    // 203 dpi: 8 dots a millimetre.
    static constexpr int kDotsPerMm = 8;
    // Bits of the sensor byte (the answer to ESC v), by the common ESC/POS
    // convention for the paper; the cover has a bit of its own.
    static constexpr uint8_t kNearEndBits = 0x03;
    static constexpr uint8_t kOutBits = 0x0C;
    static constexpr uint8_t kCoverOpenBit = 0x20;

    // lengthMm 0: an endless roll, which only runs out when told to.
    // nearEndMm: the paper left when the near-end sensor trips; below 0, a
    // fifth of the roll.
    PaperRoll(int lengthMm, int nearEndMm);

    // The paper moved on by this many dots.
    void Advance(std::int64_t dots);
    void Change(PaperChange change);

    bool Out() const;
    bool NearEnd() const;
    bool CoverOpen() const { return coverOpen_; }
    // Nothing prints while the paper is out or the cover open.
    bool Stopped() const { return Out() || coverOpen_; }
    uint8_t SensorBits() const;
    // Dots left on the roll; -1 for an endless one.
    std::int64_t LeftDots() const;

private:
    std::int64_t lengthDots_;
    std::int64_t nearEndDots_;
    std::int64_t usedDots_ = 0;
    bool toldOut_ = false;
    bool toldNearEnd_ = false;
    bool coverOpen_ = false;
};

}  // namespace morvane::virtualprinter
