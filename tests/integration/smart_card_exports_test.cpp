/*
 * Drives the smart-card reader through both export families against a connected virtual printer.
 * The older SC calls return status words through byte pointers, while the newer quil_scr calls
 * keep the last status words for quil_scr_GetStatus. A card must be inserted through the fixture's
 * control channel before a reset can answer. The last test makes the printer silent. It shows that
 * a power-off that times out still releases the newer smart-card and contactless readers, while
 * the older handles stay open and close once the printer answers again.
 */
#include <string>

#include "peripheral_fixture.h"

namespace morvane::test {
namespace {

// The data of each SELECT below. A successful select answers with these six bytes at offsets 4 to
// 9.
const Bytes kApplication{0xF0, 0x4D, 0x4F, 0x52, 0x56, 0x01};
// The inserted virtual card answers reset with these four bytes. They also serve as an identifier
// the card does not know, for the not-found select.
const Bytes kAnswerToReset{0x3B, 0x02, 0x14, 0x50};

// Builds the string from exactly n bytes, so the response buffer need not end in a null.
std::string AsText(const uint8_t* bytes, int n) { return std::string(reinterpret_cast<const char*>(bytes), n); }

TEST_F(PeripheralTest, OlderFamilyExchangesApdusWithTheCard) {
    auto& printer = Connect();
    ASSERT_EQ(Control("insert-card"), "ok");
    ASSERT_EQ(SCOpen(), MORVANE_OK);

    int32_t first = -1;
    uint8_t answer[32];
    // SCReset takes the capacity by pointer, while quil_scr_Reset takes it by value. The return
    // value, 4, is the answer's length.
    int32_t capacity = sizeof answer;
    ASSERT_EQ(SCReset(&first, answer, &capacity), 4);
    EXPECT_EQ(Bytes(answer, answer + 4), kAnswerToReset);
    EXPECT_EQ(first, 0);

    uint8_t sw1 = 0, sw2 = 0;
    // A SELECT that expects no response data. The status words come back only through sw1 and sw2.
    EXPECT_EQ(SCAPDU_write(0x00, 0xA4, 0x04, 0x00, kApplication.data(), 6, &sw1, &sw2), MORVANE_OK);
    EXPECT_EQ((Bytes{sw1, sw2}), (Bytes{0x90, 0x00}));

    uint8_t response[64];
    // Reads record 1. The return value counts only the 17 data bytes; the status words arrive
    // separately.
    ASSERT_EQ(SCAPDU_read(0x00, 0xB2, 0x01, 0x0C, response, 64, &sw1, &sw2), 17);
    EXPECT_EQ(AsText(response, 17), "VIRTUAL CARD 0001");
    EXPECT_EQ((Bytes{sw1, sw2}), (Bytes{0x90, 0x00}));
    // Record 7 does not exist. The call returns 0 bytes rather than an error code, so the failure
    // shows only in the status words.
    EXPECT_EQ(SCAPDU_read(0x00, 0xB2, 0x07, 0x0C, response, 64, &sw1, &sw2), 0);
    EXPECT_EQ((Bytes{sw1, sw2}), (Bytes{0x6A, 0x83}));  // no such record

    // Written with UPDATE RECORD, read back by the card's own memory.
    const Bytes record{'N', 'E', 'W'};
    // Writes three bytes as record 2. Inspect then reads the virtual card's memory directly, not
    // through a READ RECORD.
    EXPECT_EQ(SCAPDU_write(0x00, 0xDC, 0x02, 0x04, record.data(), 3, &sw1, &sw2), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::SmartCardRecord, 2), record);

    // Select with its answer: the application's description, then 90 00.
    ASSERT_EQ(SCAPDU_combined(0x00, 0xA4, 0x04, 0x00, kApplication.data(), 6, response, sizeof response, &sw1, &sw2),
              10);
    EXPECT_EQ(Bytes(response + 4, response + 10), kApplication);
    // An unknown identifier returns no data, and the reason is carried only by the status words.
    EXPECT_EQ(SCAPDU_combined(0x00, 0xA4, 0x04, 0x00, kAnswerToReset.data(), 4, response, sizeof response, &sw1, &sw2),
              0);
    EXPECT_EQ((Bytes{sw1, sw2}), (Bytes{0x6A, 0x82}));  // no such application
    // A null sw1 pointer is refused with an argument error.
    EXPECT_EQ(SCAPDU_write(0x00, 0xA4, 0x04, 0x00, kApplication.data(), 6, nullptr, &sw2), MORVANE_ERR_ARGUMENT);

    EXPECT_EQ(SCClose(), MORVANE_OK);
    // A second close reports the older family's unsupported code, not success.
    EXPECT_EQ(SCClose(), MORVANE_ERR_UNSUPPORTED_OLD);
}

TEST_F(PeripheralTest, NewerFamilyKeepsTheStatusWords) {
    Connect();
    ASSERT_EQ(quil_scr_SetPowerOn(), MORVANE_OK);
    // Powering on twice is refused with the port-open code.
    EXPECT_EQ(quil_scr_SetPowerOn(), MORVANE_ERR_PORT_OPEN);

    int32_t present = -1;
    EXPECT_EQ(quil_scr_IsCardPresent(&present), MORVANE_OK);
    EXPECT_EQ(present, 0);
    int32_t first = 0;
    uint8_t answer[32];
    // The reader is powered but no card is inserted, so the reset fails with a general error.
    EXPECT_EQ(quil_scr_Reset(&first, answer, sizeof answer), MORVANE_ERR_GENERAL);  // no card to answer

    ASSERT_EQ(Control("insert-card"), "ok");
    EXPECT_EQ(quil_scr_IsCardPresent(&present), MORVANE_OK);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(quil_scr_Select(0), MORVANE_OK);
    EXPECT_EQ(quil_scr_Reset(&first, answer, sizeof answer), 4);
    // A 3-byte buffer is one short of the 4-byte answer, so the reset reports overflow.
    EXPECT_EQ(quil_scr_Reset(&first, answer, 3), MORVANE_ERR_OVERFLOW);

    // Both are seeded with -1 to show that GetStatus overwrites them with 0 before any APDU.
    int32_t sw1 = -1, sw2 = -1;
    EXPECT_EQ(quil_scr_GetStatus(&sw1, &sw2), MORVANE_OK);
    EXPECT_EQ(sw1, 0);  // no APDU answered yet
    EXPECT_EQ(sw2, 0);

    uint8_t response[64];
    // The fifth argument is 0 here and 4 below, matching the number of bytes each read returns.
    EXPECT_EQ(quil_scr_Read(0x00, 0xB2, 0x01, 0x0C, 0, response, sizeof response), 0);
    EXPECT_EQ(quil_scr_GetStatus(&sw1, &sw2), MORVANE_OK);
    EXPECT_EQ(sw1, 0x69);  // nothing selected yet
    EXPECT_EQ(quil_scr_Write(0x00, 0xA4, 0x04, 0x00, kApplication.data(), 6), MORVANE_OK);
    EXPECT_EQ(quil_scr_Read(0x00, 0xB2, 0x02, 0x0C, 4, response, sizeof response), 4);
    EXPECT_EQ(Bytes(response, response + 4), (Bytes{1, 2, 3, 4}));
    // Two bytes cannot hold the 10-byte answer, so the call overflows. The same call with 64 bytes
    // returns 10.
    EXPECT_EQ(quil_scr_Transmit(0x00, 0xA4, 0x04, 0x00, kApplication.data(), 6, response, 2), MORVANE_ERR_OVERFLOW);
    EXPECT_EQ(quil_scr_Transmit(0x00, 0xA4, 0x04, 0x00, kApplication.data(), 6, response, sizeof response), 10);
    EXPECT_EQ(quil_scr_GetStatus(&sw1, &sw2), MORVANE_OK);
    EXPECT_EQ(sw1, 0x90);
    EXPECT_EQ(sw2, 0x00);

    ASSERT_EQ(Control("remove-card"), "ok");
    EXPECT_EQ(quil_scr_IsCardPresent(&present), MORVANE_OK);
    EXPECT_EQ(present, 0);
    // Powering off succeeds even though the card was removed first.
    EXPECT_EQ(quil_scr_SetPowerOff(), MORVANE_OK);
    // After power-off no reader remains, so even the kept status is unavailable.
    EXPECT_EQ(quil_scr_GetStatus(&sw1, &sw2), MORVANE_ERR_NO_READER);
}

TEST_F(PeripheralTest, PowerOffWithoutAnswerReleasesOnlyTheNewerReaders) {
    auto& printer = Connect();
    ASSERT_EQ(quil_scr_SetPowerOn(), MORVANE_OK);
    ASSERT_EQ(SCOpen(), MORVANE_OK);
    ASSERT_EQ(quil_mfr_SetPowerOn(), MORVANE_OK);
    // MFInit signals success with 10000, not MORVANE_OK.
    ASSERT_EQ(MFInit(), 10000);
    // A silent printer answers nothing, so each power-off and close below ends in a timeout.
    vp::Faults faults;
    faults.silent = true;
    printer.SetFaults(faults);
    EXPECT_EQ(quil_scr_SetPowerOff(), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(SCClose(), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_mfr_SetPowerOff(), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(MFClose(), MORVANE_ERR_TIMEOUT);
    // With the faults cleared the printer answers again. The calls below show which handles
    // survived the timeouts.
    printer.SetFaults({});
    EXPECT_EQ(quil_scr_Select(0), MORVANE_ERR_NO_READER);  // released anyway
    EXPECT_EQ(quil_mfr_Halt(), MORVANE_ERR_NO_READER);
    EXPECT_EQ(SCClose(), MORVANE_OK);  // kept, and closes now
    EXPECT_EQ(MFClose(), MORVANE_OK);
}

}  // namespace
}  // namespace morvane::test
