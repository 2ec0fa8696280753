// Feeds arbitrary peripheral replies to every reply parser of the card
// readers and the scanner, and arbitrary track texts to the payment-card
// parser: each must end with a result code, never a crash, a hang or an
// access outside the caller's buffers.
//
// Input: byte 0 picks the routine; the rest is what the peripheral sends
// (for the card parser: two texts separated by a zero byte).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "peripherals/barcode_scanner.h"
#include "peripherals/contactless_reader.h"
#include "peripherals/peripheral_link.h"
#include "peripherals/smart_card_reader.h"
#include "peripherals/stripe_reader.h"
#include "support/fake_clock.h"
#include "support/scripted_stream.h"

namespace {

using namespace morvane::peripherals;

using morvane::test::FakeClock;
using morvane::test::ScriptedStream;

void ParseCard(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string track1 = text.substr(0, text.find('\0'));
    const std::string track2 = track1.size() < text.size() ? text.substr(track1.size() + 1) : std::string{};
    FinancialCardRecord record;
    ParseFinancialCard(track1.c_str(), track2.c_str(), &record);
    ParseFinancialCard(nullptr, track1.c_str(), &record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FakeClock clock;
    if (size == 0) return 0;
    const std::uint8_t pick = data[0];
    ++data;
    --size;

    // Every answer the printer gives is in the input, there from the start.
    ScriptedStream line{clock};
    line.set_keep_input_on_purge(true);
    line.Feed(morvane::test::Bytes(data, data + size));
    PeripheralLink link{&line};
    SmartCardReader card(&line);
    std::uint8_t buffer[300];
    std::int32_t number = 0;
    std::uint32_t serial = 0;
    switch (pick % 12) {
        case 0: {
            char tracks[3][32];
            ReadStripeTracks(0, link, {tracks[0], sizeof tracks[0]}, {tracks[1], sizeof tracks[1]},
                             {tracks[2], sizeof tracks[2]});
            break;
        }
        case 1: {
            char tracks[3][1025];
            ReadStripeTracks(25000, link, {tracks[0]}, {tracks[1]}, {tracks[2]});
            break;
        }
        case 2:
            ScanBarcodeText(link, &number, buffer, pick % 7);
            break;
        case 3:
            ResetCard(card, number, buffer, pick % 5);
            break;
        case 4:
            ApduRead(card, 0, 0xB2, 1, 0x0C, 0, buffer, pick % 9);
            break;
        case 5:
            ApduExchange(card, 0, 0xA4, 4, 0, buffer, 6, buffer, sizeof buffer);
            break;
        case 6: {
            std::uint8_t present = 0;
            QueryCardPresent(card, present);
            ApduWrite(card, 0, 0xDC, 1, 4, buffer, 3);
            break;
        }
        case 7:
            MfReadBlock(link, 4, buffer);
            MfAntiCollision(link, &serial);
            break;
        case 8:
            MfReadEeprom(link, 0, buffer, pick);
            break;
        case 9:
            MfIdentify(link, buffer);
            MfRequest(link, true, number);
            MfSelect(link, serial, number);
            break;
        case 10:
            ExchangePeripheral(1000, buffer, link, 0x12, nullptr, 0, static_cast<int>(pick % sizeof buffer));
            break;
        default:
            ParseCard(data, size);
            break;
    }
    return 0;
}
