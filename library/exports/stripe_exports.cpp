// Magnetic stripe reader exports of both families.

#include "exports/export_support.h"
#include "peripherals/peripheral_readers.h"
#include "peripherals/stripe_reader.h"
#include "tarvPPMorvane.h"

using namespace morvane;
using namespace morvane::peripherals;
using morvane::exports::CurrentSession;

namespace {

// A fresh link for the call; the caller has made the framed check.
int ReadTracks(TrackBuffer track1, TrackBuffer track2, TrackBuffer track3, int budgetMs) {
    // One link per call over the session's peripheral stream, so no read state carries over
    // between reads.
    PeripheralLink link{&CurrentSession().PeripheralStream()};
    return ReadStripeTracks(budgetMs, link, track1, track2, track3);
}

// A negative size with a non-null buffer becomes 0, while a null buffer keeps its size. For
// example, Sized(p, -5) gives {p, 0}, but Sized(nullptr, -5) gives {nullptr, -5}.
TrackBuffer Sized(char* text, int32_t size) { return {text, text != nullptr && size < 0 ? 0 : size}; }

}  // namespace

extern "C" {

MORVANE_API int32_t MSReadCard(char* track1, char* track2, char* track3, int32_t budgetMs) {
    return exports::Guard(kFailed, [&] {
        // Like the newer family, an unframed printer reports kTimeout. Only the older family then
        // folds the read result through FoldStripeReadOld.
        if (!CurrentSession().PrinterIsFramed()) return kTimeout;
        // The unsized exports build each TrackBuffer from the pointer alone;
        // quil_msr_ReadCardSized is the one that passes caller sizes.
        return FoldStripeReadOld(ReadTracks({track1}, {track2}, {track3}, budgetMs));
    });
}

MORVANE_API int32_t quil_msr_ReadCard(char* track1, char* track2, char* track3, int32_t budgetMs) {
    return exports::Guard(kOverflow, [&] {
        if (!CurrentSession().PrinterIsFramed()) return kTimeout;
        return ReadTracks({track1}, {track2}, {track3}, budgetMs);
    });
}

MORVANE_API int32_t quil_msr_ReadCardSized(char* track1, int32_t size1, char* track2, int32_t size2, char* track3,
                                           int32_t size3, int32_t budgetMs) {
    return exports::Guard(kOverflow, [&] {
        if (!CurrentSession().PrinterIsFramed()) return kTimeout;
        return ReadTracks(Sized(track1, size1), Sized(track2, size2), Sized(track3, size3), budgetMs);
    });
}

// The older parse runs under Shield with no framed check, whereas quil_msr_ProcessFinancialCard
// refuses with kTimeout on an unframed printer, even though ParseFinancialCard is given no
// session.
MORVANE_API int32_t MSProcessFinancialCard(const char* track1, const char* track2, FinancialCardRecord* record) {
    return exports::Shield(kFailed, [&] { return FoldFinancialCardOld(ParseFinancialCard(track1, track2, record)); });
}

MORVANE_API int32_t quil_msr_ProcessFinancialCard(const char* track1, const char* track2, FinancialCardRecord* record) {
    return exports::Guard(kOverflow, [&] {
        if (!CurrentSession().PrinterIsFramed()) return kTimeout;
        return ParseFinancialCard(track1, track2, record);
    });
}

}  // extern "C"
