// Contact smart-card reader exports. Each family powers the reader through
// its own reader object; the older family hands the status words back with
// each APDU, the newer keeps them for quil_scr_GetStatus.

#include <memory>

#include "exports/export_support.h"
#include "peripherals/peripheral_readers.h"
#include "peripherals/smart_card_reader.h"
#include "tarvPPMorvane.h"

using namespace morvane;
using namespace morvane::peripherals;
using morvane::exports::CurrentSession;

namespace {

// Each call makes a new reader on the current session's peripheral stream. The caller stores it in
// its family's slot, which owns it through a unique_ptr.
std::unique_ptr<SmartCardReader> NewReader() {
    return std::make_unique<SmartCardReader>(&CurrentSession().PeripheralStream());
}

// Runs op on the older family's reader: -2 without one.
template <typename Op>
int WithOlder(Op op) {
    // The older family's reader lives in olderCard, apart from the newer family's newerCard. SC
    // and quil_scr calls therefore never share a reader or its status words.
    return exports::Guard(kFailed, [&] {
        SmartCardReader* reader = CurrentSession().Readers().olderCard.get();
        if (reader == nullptr) return kNotSupportedOld;
        return op(*reader);
    });
}

// Runs op on the newer family's reader: -4 without one.
template <typename Op>
int WithNewer(Op op) {
    return exports::Guard(kOverflow, [&] {
        // With no powered reader, every newer-family call but power-on fails before anything is
        // sent.
        SmartCardReader* reader = CurrentSession().Readers().newerCard.get();
        if (reader == nullptr) return kNoReader;
        return op(*reader);
    });
}

// Called after the exchange even when it failed, so the caller always gets whatever sw1 and sw2
// the reader holds at that moment.
void HandBackStatus(const SmartCardReader& reader, uint8_t* sw1, uint8_t* sw2) {
    *sw1 = reader.sw1;
    *sw2 = reader.sw2;
}

}  // namespace

extern "C" {

MORVANE_API int32_t SCOpen(void) {
    return exports::Guard(kFailed, [] {
        if (!CurrentSession().PrinterIsFramed()) return kNotSupportedOld;
        // A reader this family powered before is replaced without telling it.
        CurrentSession().Readers().olderCard = NewReader();
        // The new reader stays stored even when powering on fails. Older calls then find a reader
        // and run against it.
        return SetCardPower(*CurrentSession().Readers().olderCard, true);
    });
}

MORVANE_API int32_t SCClose(void) {
    return WithOlder([](SmartCardReader& reader) {
        const int result = SetCardPower(reader, false);
        // The reader is forgotten only after a successful power-off; on failure it stays, so
        // SCClose can be tried again.
        if (result == kOk) CurrentSession().Readers().olderCard.reset();
        return result;
    });
}

// The older family takes the capacity through a pointer, the newer by value. Both need first to be
// non-null.
MORVANE_API int32_t SCReset(int32_t* first, uint8_t* answer, int32_t* capacity) {
    return WithOlder([&](SmartCardReader& reader) {
        if (first == nullptr || capacity == nullptr) return kInvalidArgument;
        return ResetCard(reader, *first, answer, *capacity);
    });
}

MORVANE_API int32_t SCAPDU_write(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data, int32_t lc,
                                 uint8_t* sw1, uint8_t* sw2) {
    return WithOlder([&](SmartCardReader& reader) {
        // The status pointers are checked before the exchange, so null ones give kInvalidArgument
        // with no traffic to the card.
        if (sw1 == nullptr || sw2 == nullptr) return kInvalidArgument;
        const int result = ApduWrite(reader, cla, ins, p1, p2, data, lc);
        HandBackStatus(reader, sw1, sw2);
        return result;
    });
}

MORVANE_API int32_t SCAPDU_read(int32_t cla, int32_t ins, int32_t p1, int32_t p2, uint8_t* response, int32_t le,
                                uint8_t* sw1, uint8_t* sw2) {
    return WithOlder([&](SmartCardReader& reader) {
        if (sw1 == nullptr || sw2 == nullptr) return kInvalidArgument;
        // The older read has no separate buffer size: le serves as both the expected length and
        // the capacity, so response must hold le bytes.
        const int result = ApduRead(reader, cla, ins, p1, p2, le, response, le);
        HandBackStatus(reader, sw1, sw2);
        return result;
    });
}

MORVANE_API int32_t SCAPDU_combined(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data, int32_t lc,
                                    uint8_t* response, int32_t capacity, uint8_t* sw1, uint8_t* sw2) {
    return WithOlder([&](SmartCardReader& reader) {
        if (sw1 == nullptr || sw2 == nullptr) return kInvalidArgument;
        // Sends data of lc bytes and takes the reply into response up to capacity, in one call.
        const int result = ApduExchange(reader, cla, ins, p1, p2, data, lc, response, capacity);
        HandBackStatus(reader, sw1, sw2);
        return result;
    });
}

MORVANE_API int32_t quil_scr_SetPowerOn(void) {
    return exports::Guard(kOverflow, [] {
        // The framed check comes before the reader check, so an unframed printer reports
        // kNotSupported even while a reader is stored.
        if (!CurrentSession().PrinterIsFramed()) return kNotSupported;
        // Unlike SCOpen, a second power-on is refused rather than replacing the reader. A reader
        // whose power-on failed stays stored, so power-off must come first.
        if (CurrentSession().Readers().newerCard) return kPortAlreadyOpen;
        CurrentSession().Readers().newerCard = NewReader();
        return SetCardPower(*CurrentSession().Readers().newerCard, true);
    });
}

MORVANE_API int32_t quil_scr_SetPowerOff(void) {
    return WithNewer([](SmartCardReader& reader) {
        const int result = SetCardPower(reader, false);
        // Unlike SCClose, the reader is dropped even when power-off fails, so the next power-on
        // starts fresh.
        CurrentSession().Readers().newerCard.reset();
        return result;
    });
}

MORVANE_API int32_t quil_scr_IsCardPresent(int32_t* present) {
    return WithNewer([&](SmartCardReader& reader) {
        if (present == nullptr) return kInvalidArgument;
        *present = 0;
        // *present is cleared first, so on any failure the caller reads 0; the card byte is copied
        // only on kOk.
        std::uint8_t card = 0;
        const int result = QueryCardPresent(reader, card);
        if (result == kOk) *present = card;
        return result;
    });
}

MORVANE_API int32_t quil_scr_Reset(int32_t* first, uint8_t* answer, int32_t capacity) {
    return WithNewer([&](SmartCardReader& reader) {
        if (first == nullptr) return kInvalidArgument;
        return ResetCard(reader, *first, answer, capacity);
    });
}

MORVANE_API int32_t quil_scr_Select(int32_t slot) {
    return WithNewer([&](SmartCardReader& reader) { return SelectCardSlot(reader, slot); });
}

MORVANE_API int32_t quil_scr_Write(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data, int32_t lc) {
    return WithNewer([&](SmartCardReader& reader) { return ApduWrite(reader, cla, ins, p1, p2, data, lc); });
}

MORVANE_API int32_t quil_scr_Read(int32_t cla, int32_t ins, int32_t p1, int32_t p2, int32_t le, uint8_t* response,
                                  int32_t capacity) {
    return WithNewer(
        [&](SmartCardReader& reader) { return ApduRead(reader, cla, ins, p1, p2, le, response, capacity); });
}

MORVANE_API int32_t quil_scr_Transmit(int32_t cla, int32_t ins, int32_t p1, int32_t p2, const uint8_t* data, int32_t lc,
                                      uint8_t* response, int32_t capacity) {
    return WithNewer(
        [&](SmartCardReader& reader) { return ApduExchange(reader, cla, ins, p1, p2, data, lc, response, capacity); });
}

// Returns the status words the newer reader kept from its last exchange, widened to int32_t. Newer
// exchange calls hand no status back themselves.
MORVANE_API int32_t quil_scr_GetStatus(int32_t* sw1, int32_t* sw2) {
    return WithNewer([&](SmartCardReader& reader) {
        if (sw1 == nullptr || sw2 == nullptr) return kInvalidArgument;
        *sw1 = reader.sw1;
        *sw2 = reader.sw2;
        return kOk;
    });
}

}  // extern "C"
