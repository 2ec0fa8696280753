// Contactless card reader exports. The newer family reports the reader's
// status as status - 10000, the older family offsets every result by
// 10000. Each family powers the reader through its own reader object.

#include <memory>

#include "exports/export_support.h"
#include "peripherals/contactless_reader.h"
#include "peripherals/peripheral_readers.h"
#include "tarvPPMorvane.h"

using namespace morvane;
using namespace morvane::peripherals;
using morvane::exports::CurrentSession;

namespace {

// The older family's success.
constexpr int kOlderOk = OlderForm(kOk);

// Resets lastSerial before handing back a link bound to the session's peripheral stream; the
// caller stores it in its family's slot. lastSerial is one session field shared by both families,
// so powering either reader on clears a serial the other had noted.
std::unique_ptr<PeripheralLink> NewReader() {
    // A reader powered anew has seen no card yet.
    CurrentSession().Readers().lastSerial = 0;
    return std::make_unique<PeripheralLink>(PeripheralLink{&CurrentSession().PeripheralStream()});
}

// Runs op on the newer family's reader: -4 without one.
template <typename Op>
int WithNewer(Op op) {
    // Guard turns an escaping exception into kOverflow and refuses with kPortAlreadyOpen while
    // another thread is using the printer; the reader is looked up inside it, after that claim.
    return exports::Guard(kOverflow, [&] {
        PeripheralLink* reader = CurrentSession().Readers().newerContactless.get();
        if (reader == nullptr) return kNoReader;
        return op(*reader);
    });
}

// Runs op on the older family's reader: noReader without one.
template <typename Op>
int WithOlder(Op op, int noReader = kNotSupportedOld) {
    // Whatever op returns is passed back as is: each older export applies OlderForm itself, so the
    // no-reader code and the kFailed given for an exception arrive without the 10000 offset.
    return exports::Guard(kFailed, [&] {
        PeripheralLink* reader = CurrentSession().Readers().olderContactless.get();
        if (reader == nullptr) return noReader;
        return op(*reader);
    });
}

// Remembers the serial a card reported, for the older family's
// authentication.
int NoteSerial(int result, std::uint32_t serial) {
    // Only a success overwrites the noted serial; a failed call leaves the previous one in place,
    // and the result goes back unchanged so the caller can still wrap it in OlderForm.
    if (result == kOk) CurrentSession().Readers().lastSerial = serial;
    return result;
}

// Increment, Decrement and Restore differ only in the operation code handed to MfValueOperation;
// the block numbers and value go on unchecked here.
int NewerValueOperation(std::uint8_t operation, int32_t block, int32_t transferBlock, int32_t value) {
    return WithNewer(
        [&](PeripheralLink& reader) { return MfValueOperation(reader, operation, block, transferBlock, value); });
}

// The newer family's key type: the letter or the card's own code.
int NewerKeyType(int32_t keyType) {
    // Both spellings are let through: 'A' and kKeyA both give kKeyA. Anything else, such as a
    // lowercase 'a', gives -1, which NewerAuthenticate turns into kInvalidArgument.
    switch (keyType) {
        case 'A':
        case kKeyA:
            return kKeyA;
        case 'B':
        case kKeyB:
            return kKeyB;
        default:
            return -1;
    }
}

// Shared by both newer authenticate exports. The key type and a null key are checked before the
// reader is used, and the serial comes from the caller, not from lastSerial as in MFAuthByKey.
int NewerAuthenticate(int32_t keyType, int32_t block, const uint8_t* key, uint32_t serial) {
    return WithNewer([&](PeripheralLink& reader) {
        const int type = NewerKeyType(keyType);
        if (type < 0 || key == nullptr) return kInvalidArgument;
        return MfAuthenticate(reader, static_cast<std::uint8_t>(type), block, key, serial);
    });
}

}  // namespace

extern "C" {

// ---- Newer family --------------------------------------------------------

MORVANE_API int32_t quil_mfr_SetPowerOn(void) {
    // Needs a framed printer and refuses a second power-on with kPortAlreadyOpen. The new reader
    // is stored before MfPower runs, so it stays in place even when power-on fails, and the next
    // call gets kPortAlreadyOpen until quil_mfr_SetPowerOff clears it.
    return exports::Guard(kOverflow, [] {
        if (!CurrentSession().PrinterIsFramed()) return kNotSupported;
        if (CurrentSession().Readers().newerContactless) return kPortAlreadyOpen;
        CurrentSession().Readers().newerContactless = NewReader();
        return MfPower(*CurrentSession().Readers().newerContactless, true);
    });
}

MORVANE_API int32_t quil_mfr_SetPowerOff(void) {
    return WithNewer([](PeripheralLink& reader) {
        const int result = MfPower(reader, false);
        // The reader is dropped whatever MfPower returned, so after a failed power-off the family
        // still has no reader, unlike MFClose.
        CurrentSession().Readers().newerContactless.reset();
        return result;
    });
}

MORVANE_API int32_t quil_mfr_GetIdentification(uint8_t* buffer) {
    return WithNewer([&](PeripheralLink& reader) { return MfIdentify(reader, buffer); });
}

MORVANE_API int32_t quil_mfr_Config(void) {
    return WithNewer([](PeripheralLink& reader) { return MfConfigure(reader); });
}

MORVANE_API int32_t quil_mfr_Request(int32_t mode, int32_t* answerToRequest) {
    return WithNewer([&](PeripheralLink& reader) {
        if (answerToRequest == nullptr) return kInvalidArgument;
        return MfRequest(reader, RequestAllNewer(mode), *answerToRequest);
    });
}

MORVANE_API int32_t quil_mfr_AntiCollision(uint32_t* serial) {
    return WithNewer([&](PeripheralLink& reader) {
        const int result = MfAntiCollision(reader, serial);
        // With a null serial the result comes back without noting anything; the null pointer
        // itself is still passed to MfAntiCollision.
        return serial != nullptr ? NoteSerial(result, *serial) : result;
    });
}

MORVANE_API int32_t quil_mfr_Select(uint32_t serial, int32_t* acknowledge) {
    return WithNewer([&](PeripheralLink& reader) {
        if (acknowledge == nullptr) return kInvalidArgument;
        // The serial the caller selected, not one read back, is noted on success.
        return NoteSerial(MfSelect(reader, serial, *acknowledge), serial);
    });
}

MORVANE_API int32_t quil_mfr_Authenticate(int32_t keyType, int32_t block, const uint8_t* key, uint32_t serial) {
    return NewerAuthenticate(keyType, block, key, serial);
}

MORVANE_API int32_t quil_mfr_AuthenticateEX(int32_t keyType, int32_t block, const uint8_t* key, uint32_t serial) {
    return NewerAuthenticate(keyType, block, key, serial);
}

MORVANE_API int32_t quil_mfr_Read(int32_t block, uint8_t* data) {
    return WithNewer([&](PeripheralLink& reader) { return MfReadBlock(reader, block, data); });
}

MORVANE_API int32_t quil_mfr_WriteData(int32_t block, const uint8_t* data) {
    // The reader writes the block it addressed last; the number is only checked.
    return WithNewer(
        [&](PeripheralLink& reader) { return IsBlockNumber(block) ? MfWriteBlock(reader, data) : kInvalidArgument; });
}

MORVANE_API int32_t quil_mfr_Increment(int32_t block, int32_t transferBlock, int32_t value) {
    return NewerValueOperation(kIncrement, block, transferBlock, value);
}

MORVANE_API int32_t quil_mfr_Decrement(int32_t block, int32_t transferBlock, int32_t value) {
    return NewerValueOperation(kDecrement, block, transferBlock, value);
}

MORVANE_API int32_t quil_mfr_Restore(int32_t block, int32_t transferBlock, int32_t value) {
    return NewerValueOperation(kRestore, block, transferBlock, value);
}

MORVANE_API int32_t quil_mfr_WriteValue(int32_t block, int32_t value) {
    return WithNewer([&](PeripheralLink& reader) { return MfWriteValue(reader, block, value); });
}

MORVANE_API int32_t quil_mfr_GetSerialNumber(uint32_t* serial) {
    return WithNewer([&](PeripheralLink& reader) {
        const int result = MfGetSerial(reader, serial);
        return serial != nullptr ? NoteSerial(result, *serial) : result;
    });
}

MORVANE_API int32_t quil_mfr_Halt(void) {
    return WithNewer([](PeripheralLink& reader) { return MfHalt(reader); });
}

MORVANE_API int32_t quil_mfr_LoadKey(int32_t keyNumber, const uint8_t* key) {
    return WithNewer([&](PeripheralLink& reader) { return MfLoadKey(reader, keyNumber, key); });
}

MORVANE_API int32_t quil_mfr_ReadEeprom(int32_t address, uint8_t* buffer, int32_t length) {
    return WithNewer([&](PeripheralLink& reader) { return MfReadEeprom(reader, address, buffer, length); });
}

MORVANE_API int32_t quil_mfr_WriteEeprom(int32_t address, const uint8_t* data, int32_t length) {
    return WithNewer([&](PeripheralLink& reader) { return MfWriteEeprom(reader, address, data, length); });
}

// ---- Older family --------------------------------------------------------

MORVANE_API int32_t MFIdent(uint8_t* buffer) {
    return WithOlder([&](PeripheralLink& reader) { return MfIdentify(reader, buffer); });
}

// The first call creates and powers the reader; a power failure is returned in older form with the
// reader left stored, so the next call skips power-on. Every call ends with MfConfigure: a second
// call on a powered reader only reconfigures and returns 10000 on success.
MORVANE_API int32_t MFInit(void) {
    return exports::Guard(kFailed, [] {
        if (!CurrentSession().Readers().olderContactless) {
            // Without this the older family could never be used: it has no
            // power-on of its own.
            if (!CurrentSession().PrinterIsFramed()) return kNotSupportedOld;
            CurrentSession().Readers().olderContactless = NewReader();
            const int powered = MfPower(*CurrentSession().Readers().olderContactless, true);
            if (powered != kOk) return OlderForm(powered);
        }
        return OlderForm(MfConfigure(*CurrentSession().Readers().olderContactless));
    });
}

MORVANE_API int32_t MFClose(void) {
    return WithOlder([](PeripheralLink& reader) {
        const int result = MfPower(reader, false);
        // On failure the reader is kept, so MFClose can be tried again; the result is not passed
        // through OlderForm.
        if (result == kOk) CurrentSession().Readers().olderContactless.reset();
        return result;
    });
}

MORVANE_API int32_t MFRequestCard(int32_t mode, uint32_t* serial) {
    // Unlike the other older exports, no reader gives kFailed rather than kNotSupportedOld.
    return WithOlder(
        [&](PeripheralLink& reader) {
            if (serial == nullptr) return OlderForm(kInvalidArgument);
            std::int32_t answerToRequest = 0;
            // The answer to request is only a scratch value here. A negative request result,
            // already in older form, ends the call before anticollision runs; otherwise the caller
            // sees the anticollision result, with its serial noted on success.
            const int requested = OlderForm(MfRequest(reader, RequestAllOlder(mode), answerToRequest));
            if (requested < 0) return requested;
            return OlderForm(NoteSerial(MfAntiCollision(reader, serial), *serial));
        },
        kFailed);
}

MORVANE_API int32_t MFSelectCard(uint32_t serial) {
    return WithOlder([&](PeripheralLink& reader) {
        std::int32_t acknowledge = 0;
        return OlderForm(NoteSerial(MfSelect(reader, serial, acknowledge), serial));
    });
}

MORVANE_API int32_t MFHaltCard(void) {
    return WithOlder([](PeripheralLink& reader) { return OlderForm(MfHalt(reader)); });
}

MORVANE_API int32_t MFAuthByKey(int32_t keyType, int32_t block, const uint8_t* key) {
    return WithOlder([&](PeripheralLink& reader) {
        // Every value but 'B' picks key A, so 'b', 'A' or 0 all use key A. The serial is
        // lastSerial, which is 0 after power-on until a request, select or serial read succeeds in
        // either family.
        const std::uint8_t type = keyType == 'B' ? kKeyB : kKeyA;
        return OlderForm(MfAuthenticate(reader, type, block, key, CurrentSession().Readers().lastSerial));
    });
}

MORVANE_API int32_t MFRead(int32_t block, uint8_t* data) {
    return WithOlder([&](PeripheralLink& reader) { return OlderForm(MfReadBlock(reader, block, data)); });
}

MORVANE_API int32_t MFWrite(int32_t block, const uint8_t* data) {
    // The reader writes the block it addressed last; the number is only checked.
    return WithOlder([&](PeripheralLink& reader) {
        return OlderForm(IsBlockNumber(block) ? MfWriteBlock(reader, data) : kInvalidArgument);
    });
}

MORVANE_API int32_t MFValueOperation(int32_t operation, int32_t block, int32_t transferBlock, int32_t value) {
    return WithOlder([&](PeripheralLink& reader) {
        // The operation is checked here, while the newer exports pass fixed codes; an unknown one
        // gets kNotSupportedOld without the offset.
        if (operation != kDecrement && operation != kIncrement && operation != kRestore) return kNotSupportedOld;
        return OlderForm(MfValueOperation(reader, static_cast<std::uint8_t>(operation), block, transferBlock, value));
    });
}

MORVANE_API int32_t MFRGetSerial(uint32_t* serial) {
    return WithOlder([&](PeripheralLink& reader) {
        const int result = MfGetSerial(reader, serial);
        return OlderForm(serial != nullptr ? NoteSerial(result, *serial) : result);
    });
}

MORVANE_API int32_t MFWriteValue(int32_t block, int32_t value) {
    return WithOlder([&](PeripheralLink& reader) { return OlderForm(MfWriteValue(reader, block, value)); }, kFailed);
}

}  // extern "C"

// Pins the older success code at compile time, so a change to OlderForm or kOk that moves it stops
// the build.
static_assert(kOlderOk == 10000);
