/*
 * Runs MIFARE-style contactless sessions against the reader of a virtual printer, once through the
 * newer quil_mfr exports and once through the older MF exports, with the PeripheralTest fixture's
 * Connect() providing the open printer. Each session powers the reader, finds and selects the
 * card, authenticates, and then reads, writes and changes value blocks. After each step it
 * compares the card's state, taken from the printer's view, with blocks built by ValueBlock. The
 * newer family returns the reader's status byte minus 10000, while the older returns 10000 for
 * success and the raw status byte otherwise.
 */
#include <array>
#include <string>

#include "peripheral_fixture.h"

namespace morvane::test {
namespace {

using Block = std::array<uint8_t, 16>;

const uint8_t* KeyA() { return vp::kContactlessKeyA; }
const uint8_t* KeyB() { return vp::kContactlessKeyB; }
// A key used where authentication is expected to fail.
const uint8_t kWrongKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The card's value-block layout: value, its complement, value (little
// endian), then the address byte, its complement, address, complement.
Block ValueBlock(int32_t value, uint8_t address) {
    // Example: ValueBlock(100, 4) gives 64 00 00 00, 9B FF FF FF, 64 00 00 00, then 04 FB 04 FB.
    Block block{};
    for (int i = 0; i < 4; ++i) {
        // Shifting the unsigned value takes out byte i, least significant first, so negative
        // values keep their two's-complement bytes.
        const auto byte = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        block[i] = byte;
        block[4 + i] = static_cast<uint8_t>(~byte);
        block[8 + i] = byte;
    }
    block[12] = address;
    block[13] = static_cast<uint8_t>(~address);
    block[14] = address;
    block[15] = static_cast<uint8_t>(~address);
    return block;
}

// Reader status bytes of the virtual reader, in the newer form.
constexpr int32_t kNoCard = 1 - 10000;
constexpr int32_t kNotAuthorised = 3 - 10000;
constexpr int32_t kAuthenticationFailed = 4 - 10000;

TEST_F(PeripheralTest, NewerFamilyMifareSession) {
    auto& printer = Connect();
    // Before power-on, every card call reports no reader, and a second power-on is refused as
    // already open.
    EXPECT_EQ(quil_mfr_Halt(), MORVANE_ERR_NO_READER);
    ASSERT_EQ(quil_mfr_SetPowerOn(), MORVANE_OK);
    EXPECT_EQ(quil_mfr_SetPowerOn(), MORVANE_ERR_PORT_OPEN);
    EXPECT_EQ(quil_mfr_Config(), MORVANE_OK);
    uint8_t identification[32];
    EXPECT_EQ(quil_mfr_GetIdentification(identification), 21);

    int32_t answerToRequest = -1;
    EXPECT_EQ(quil_mfr_Request(1, &answerToRequest), MORVANE_OK);
    EXPECT_EQ(answerToRequest, 0x0004);
    uint32_t serial = 0;
    EXPECT_EQ(quil_mfr_AntiCollision(&serial), MORVANE_OK);
    EXPECT_EQ(serial, printer.Inspect(&vp::PrinterView::ContactlessSerial));
    int32_t acknowledge = -1;
    EXPECT_EQ(quil_mfr_Select(serial, &acknowledge), MORVANE_OK);
    EXPECT_EQ(acknowledge, 0x08);

    Block block{};
    EXPECT_EQ(quil_mfr_Authenticate('A', 4, kWrongKey, serial), kAuthenticationFailed);
    // The failed authentication leaves the block unauthorised, so the read is refused.
    EXPECT_EQ(quil_mfr_Read(4, block.data()), kNotAuthorised);
    EXPECT_EQ(quil_mfr_Authenticate('A', 4, KeyA(), serial), MORVANE_OK);
    EXPECT_EQ(quil_mfr_Read(4, block.data()), MORVANE_OK);
    EXPECT_EQ(block, printer.Inspect(&vp::PrinterView::ContactlessBlock, 4));
    EXPECT_EQ(block, ValueBlock(100, 4));
    EXPECT_EQ(quil_mfr_Increment(4, 4, 5), kNotAuthorised);  // key A may only take away

    EXPECT_EQ(quil_mfr_AuthenticateEX(0x61, 5, KeyB(), serial), MORVANE_OK);
    Block written;
    for (int i = 0; i < 16; ++i) written[i] = static_cast<uint8_t>(0x30 + i);
    EXPECT_EQ(quil_mfr_WriteData(5, written.data()), MORVANE_OK);  // the block authenticated last
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 5), written);
    EXPECT_EQ(quil_mfr_Read(5, block.data()), MORVANE_OK);
    EXPECT_EQ(block, written);

    // After key B authentication the increment succeeds: 100 + 5 = 105, then the decrement gives
    // 105 - 15 = 90.
    EXPECT_EQ(quil_mfr_Increment(4, 4, 5), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 4), ValueBlock(105, 4));
    EXPECT_EQ(quil_mfr_Decrement(4, 4, 15), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 4), ValueBlock(90, 4));
    EXPECT_EQ(quil_mfr_WriteValue(6, 7), MORVANE_OK);
    // Restore copies block 4's value of 90 over block 6's earlier 7, and the address bytes of the
    // result are 6.
    EXPECT_EQ(quil_mfr_Restore(4, 6, 0), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 6), ValueBlock(90, 6));
    EXPECT_EQ(quil_mfr_Read(6, block.data()), MORVANE_OK);
    EXPECT_EQ(block, printer.Inspect(&vp::PrinterView::ContactlessBlock, 6));

    EXPECT_EQ(quil_mfr_GetSerialNumber(&serial), MORVANE_OK);
    EXPECT_EQ(serial, printer.Inspect(&vp::PrinterView::ContactlessSerial));
    EXPECT_EQ(quil_mfr_GetSerialNumber(nullptr), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_mfr_Authenticate('C', 4, KeyA(), serial), MORVANE_ERR_ARGUMENT);

    EXPECT_EQ(quil_mfr_Halt(), MORVANE_OK);
    EXPECT_EQ(quil_mfr_Read(4, block.data()), kNoCard);
    EXPECT_EQ(quil_mfr_Request(0, &answerToRequest), kNoCard);  // an idle-only request passes a halted card
    // A request with the argument 256 also gets no card.
    EXPECT_EQ(quil_mfr_Request(256, &answerToRequest), kNoCard);

    uint8_t eeprom[4] = {9, 8, 7, 6};
    EXPECT_EQ(quil_mfr_WriteEeprom(0x10, eeprom, 4), MORVANE_OK);
    uint8_t back[4] = {};
    EXPECT_EQ(quil_mfr_ReadEeprom(0x10, back, 4), MORVANE_OK);
    EXPECT_EQ(Bytes(back, back + 4), Bytes(eeprom, eeprom + 4));
    // Reading 4 EEPROM bytes succeeds, but asking for 256 is refused.
    EXPECT_EQ(quil_mfr_ReadEeprom(0x10, back, 256), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_mfr_LoadKey(1, KeyA()), MORVANE_OK);

    EXPECT_EQ(quil_mfr_SetPowerOff(), MORVANE_OK);
    // After power-off, calls fall back to the no-reader code.
    EXPECT_EQ(quil_mfr_Read(4, block.data()), MORVANE_ERR_NO_READER);
}

TEST_F(PeripheralTest, OlderFamilyMifareSession) {
    auto& printer = Connect();
    // Before MFInit, and again after MFClose, older calls return MORVANE_ERR_UNSUPPORTED_OLD.
    EXPECT_EQ(MFRead(4, nullptr), MORVANE_ERR_UNSUPPORTED_OLD);  // not powered yet
    ASSERT_EQ(MFInit(), 10000);
    uint8_t identification[32];
    EXPECT_EQ(MFIdent(identification), 21);

    uint32_t serial = 0;
    EXPECT_EQ(MFRequestCard(1, &serial), 10000);
    EXPECT_EQ(serial, printer.Inspect(&vp::PrinterView::ContactlessSerial));
    EXPECT_EQ(MFSelectCard(serial), 10000);
    // Authentication goes to the card that anticollision and select found.
    EXPECT_EQ(MFAuthByKey('A', 4, kWrongKey), 4);
    EXPECT_EQ(MFAuthByKey('B', 4, KeyB()), 10000);

    Block block{};
    EXPECT_EQ(MFRead(4, block.data()), 10000);
    EXPECT_EQ(block, ValueBlock(100, 4));
    // The 0xC1 operation adds 50 (100 to 150), 0xC0 takes away 25 (150 to 125), and 0xC3 is
    // refused.
    EXPECT_EQ(MFValueOperation(0xC1, 4, 4, 50), 10000);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 4), ValueBlock(150, 4));
    EXPECT_EQ(MFValueOperation(0xC0, 4, 4, 25), 10000);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 4), ValueBlock(125, 4));
    EXPECT_EQ(MFValueOperation(0xC3, 4, 4, 1), MORVANE_ERR_UNSUPPORTED_OLD);
    EXPECT_EQ(MFWriteValue(7, 1), 5);  // a sector trailer is no value block
    EXPECT_EQ(MFWriteValue(6, 3), 10000);
    // Block 6 holds 3 after MFWriteValue. This operation from 6 into 5 leaves block 5 holding
    // value 3 with address byte 0.
    EXPECT_EQ(MFValueOperation(0xC2, 6, 5, 0), 10000);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 5), ValueBlock(3, 0));

    Block written;
    written.fill(0x5A);
    EXPECT_EQ(MFRead(5, block.data()), 10000);
    EXPECT_EQ(MFWrite(5, written.data()), 10000);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::ContactlessBlock, 5), written);
    EXPECT_EQ(MFWrite(5, nullptr), 9991);

    uint32_t again = 0;
    EXPECT_EQ(MFRGetSerial(&again), 10000);
    EXPECT_EQ(again, serial);
    EXPECT_EQ(MFHaltCard(), 10000);
    EXPECT_EQ(MFRead(4, block.data()), 1);        // the halted card no longer answers
    EXPECT_EQ(MFRequestCard(1, &serial), 10000);  // a request for all cards wakes it

    EXPECT_EQ(MFClose(), MORVANE_OK);
    EXPECT_EQ(MFHaltCard(), MORVANE_ERR_UNSUPPORTED_OLD);
}

TEST_F(PeripheralTest, ContactlessCardTakenAway) {
    Connect();
    ASSERT_EQ(quil_mfr_SetPowerOn(), MORVANE_OK);
    // The Control command takes the card off the reader, so the request fails and the answer is
    // set to 0. Any argument other than on or off gets an error reply.
    ASSERT_EQ(Control("contactless off"), "ok");
    int32_t answerToRequest = -1;
    EXPECT_EQ(quil_mfr_Request(1, &answerToRequest), kNoCard);
    EXPECT_EQ(answerToRequest, 0);
    ASSERT_EQ(Control("contactless on"), "ok");
    EXPECT_EQ(quil_mfr_Request(1, &answerToRequest), MORVANE_OK);
    EXPECT_EQ(Control("contactless maybe"), "error: contactless needs on or off");
}

}  // namespace
}  // namespace morvane::test
