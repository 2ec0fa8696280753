/*
 * Reads magnetic-stripe tracks from the reader and parses financial track data. ReadStripeTracks
 * asks only for the tracks whose buffers are given and repeats the read until the reader reports a
 * card or a budget runs out. It then splits the reply at track marker bytes into TrackWriter
 * objects, which bound and terminate each buffer. ParseFinancialCard takes zero-terminated track 1
 * and track 2 texts and fills a zeroed record with PAN, name, expiry, service code and
 * discretionary data.
 */
#include "peripherals/stripe_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "transport/result_codes.h"

namespace morvane::peripherals {
namespace {

// A negative buffer.size applies no bound; size 10 holds 9 characters and the zero.
struct TrackWriter {
    TrackBuffer buffer;
    int length = 0;
    bool overflow = false;

    bool Given() const { return buffer.text != nullptr; }
    void Append(std::uint8_t byte) {
        if (!Given() || overflow) return;
        // A sized buffer keeps room for the terminating zero.
        if (buffer.size >= 0 && length + 1 >= buffer.size) {
            overflow = true;
            return;
        }
        buffer.text[length++] = static_cast<char>(byte);
    }
    void Terminate() {
        if (!Given()) return;
        if (overflow) length = 0;  // a cut track must not pass for a whole one
        buffer.text[length] = '\0';
    }
};

bool Present(const char* track) { return track != nullptr && track[0] != '\0'; }

// Copies [begin, end) into a zeroed slot when it fits with its zero byte.
bool CopyField(char* slot, std::size_t slotSize, const char* begin, const char* end) {
    const auto length = static_cast<std::size_t>(end - begin);
    if (length >= slotSize) return false;
    std::memcpy(slot, begin, length);
    return true;
}

int Digit(char c) { return c - '0'; }

}  // namespace

int ReadStripeTracks(int budgetMs, PeripheralLink& link, TrackBuffer track1, TrackBuffer track2, TrackBuffer track3) {
    // The writers take the buffers in order, so tracks[i] pairs with mask bit i.
    TrackWriter tracks[3] = {{track1}, {track2}, {track3}};
    std::uint8_t mask = 0;
    for (int i = 0; i < 3; ++i) {
        if (tracks[i].Given()) {
            if (tracks[i].buffer.size == 0) return kInvalidArgument;  // no room even for the zero byte
            // Bit i asks for track i+1: tracks 1 and 3 give mask 0x05.
            mask |= static_cast<std::uint8_t>(1 << i);
        }
    }
    if (mask == 0) return kInvalidArgument;

    std::unique_ptr<std::uint8_t[]> reply(new (std::nothrow) std::uint8_t[kStripeReplyCapacity]);
    if (!reply) return kOverflow;
    int length = 0;
    for (;;) {
        length = ExchangePeripheral(kStripeAttemptLimitMs, reply.get(), link, command::kStripeRead, &mask, 1,
                                    kStripeReplyCapacity);
        if (length < 0) return length;
        // The first reply byte is a status. An empty reply, or one with kStripeNoCardYet set,
        // means no card yet and costs another attempt.
        if (length > 0 && (reply[0] & kStripeNoCardYet) == 0) break;
        // The budget falls by a fixed amount per attempt, not by the time the attempt took.
        budgetMs -= kStripeBudgetPerAttemptMs;
        if (budgetMs <= 0) return kTimeout;
    }

    TrackWriter* current = nullptr;
    // Track data starts at index 1. Bytes before the first marker are dropped, as are bytes for a
    // track with no buffer, since Append ignores them.
    for (int i = 1; i < length; ++i) {
        const std::uint8_t byte = reply[i];
        const auto* marker = std::find(std::begin(kTrackMarkers), std::end(kTrackMarkers), byte);
        if (marker != std::end(kTrackMarkers)) {
            // A marker's position in kTrackMarkers chooses the track, so the array's order must
            // match tracks.
            current = &tracks[marker - std::begin(kTrackMarkers)];
        } else if (current != nullptr) {
            current->Append(byte);
        }
    }
    bool overflow = false;
    // Every track is terminated even when another overflowed, so each given buffer holds a string
    // afterwards.
    for (auto& track : tracks) {
        track.Terminate();
        overflow = overflow || track.overflow;
    }
    return overflow ? kOverflow : kOk;
}

int ParseFinancialCard(const char* track1, const char* track2, FinancialCardRecord* record) {
    if (record == nullptr) return kInvalidArgument;
    // Null or empty tracks are skipped; with neither present the record is zeroed and success
    // returned.
    const bool has1 = Present(track1);
    const bool has2 = Present(track2);
    if (has1 && std::strncmp(track1, "%B", 2) != 0) return kNotSupported;
    if (has2 && track2[0] != ';') return kNotSupported;

    // Zeroing first supplies the terminator that CopyField never writes.
    std::memset(record, 0, sizeof *record);
    const char* expiry = nullptr;
    if (has1) {
        const char* pan = track1 + 2;
        const char* caret = std::strchr(pan, '^');
        // A failure from here on leaves the fields copied so far in the record.
        if (caret == nullptr) return kNotSupported;
        if (!CopyField(record->pan, sizeof record->pan, pan, caret)) return kNotSupported;
        const char* name = caret + 1;
        const char* second = std::strchr(name, '^');
        if (second == nullptr) return kNotSupported;
        if (!CopyField(record->name, sizeof record->name, name, second)) return kNotSupported;
        expiry = second + 1;
    }
    if (has2) {
        const char* pan = track2 + 1;
        const char* equals = std::strchr(pan, '=');
        if (equals == nullptr) return kNotSupported;
        // Track 2's PAN replaces track 1's, and its expiry wins too. The slot is cleared again
        // because a longer track 1 PAN would leave trailing bytes.
        std::memset(record->pan, 0, sizeof record->pan);
        if (!CopyField(record->pan, sizeof record->pan, pan, equals)) return kNotSupported;
        expiry = equals + 1;
    }
    if (expiry == nullptr) return kOk;

    // Year, month and service code are fixed-width; a track that ends
    // inside them has the wrong form.
    constexpr std::size_t kFixedPart = 7;
    if (std::strlen(expiry) < kFixedPart) return kNotSupported;
    // YYMM: anything but four digits with a month of 01-12 is no date, and
    // must not come out as month 210 of 2088.
    if (!std::all_of(expiry, expiry + 4, [](char c) { return c >= '0' && c <= '9'; })) return kNotSupported;
    // For ";1234=2512101XY?" expiry points at "2512101XY?", giving year 2025, month 12, service
    // code "101" and discretionary "XY".
    const int yy = Digit(expiry[0]) * 10 + Digit(expiry[1]);
    const int month = Digit(expiry[2]) * 10 + Digit(expiry[3]);
    if (month < 1 || month > 12) return kNotSupported;
    // Two-digit years below 80 are 20xx: 25 gives 2025, 85 gives 1985.
    record->year = yy < 80 ? 2000 + yy : 1900 + yy;
    record->month = month;
    std::memcpy(record->serviceCode, expiry + 4, 3);
    const char* discretionary = expiry + kFixedPart;
    const char* end = std::strchr(discretionary, '?');
    if (end == nullptr) return kNotSupported;
    if (!CopyField(record->discretionary, sizeof record->discretionary, discretionary, end)) return kNotSupported;
    return kOk;
}

}  // namespace morvane::peripherals
