#pragma once

#include <cstdint>

#include "peripherals/peripheral_link.h"
#include "tarvPPMorvane.h"

namespace morvane::peripherals {

inline constexpr int kStripeReplyCapacity = 1024;
inline constexpr int kStripeBudgetPerAttemptMs = 10000;
inline constexpr std::uint8_t kStripeNoCardYet = 0x08;
inline constexpr std::uint8_t kTrackMarkers[3] = {0xF1, 0xF2, 0xF3};

// One caller buffer for a track; size < 0 means the caller did not say
// how big it is (the older exports).
struct TrackBuffer {
    char* text = nullptr;
    int size = -1;
};

// Waits for a swipe and fills the given track buffers with the tracks as
// the reader sends them, each ending with a zero byte. One attempt per
// started 10 s of the budget (at least one), each up to 20 s. 0; -9 no
// buffer; -6 no card within the budget; -8 a reply or (sized buffers) a
// track too long, that buffer left empty; exchange codes.
int ReadStripeTracks(int budgetMs, PeripheralLink& link, TrackBuffer track1, TrackBuffer track2, TrackBuffer track3);

// Splits the tracks of a payment card into the record's fields. 0; -7 a
// track of the wrong form or a field longer than its slot; -9 no record.
int ParseFinancialCard(const char* track1, const char* track2, FinancialCardRecord* record);

// Older exports' folding of the stripe results.
constexpr int FoldStripeReadOld(int result) {
    switch (result) {
        case 0:
            return 0;
        case -9:
            return -3;
        case -8:
            return -4;
        case -7:
            return -2;
        default:
            return -1;
    }
}
constexpr int FoldFinancialCardOld(int result) { return result == 0 ? 0 : result == -7 ? -2 : -1; }

}  // namespace morvane::peripherals
