/*
 * Drives the smart-card functions over a scripted peripheral line and checks the framed commands
 * they send, the bytes they copy into the caller's buffer, their results and the reader's sw1 and
 * sw2 status words. Each call is framed by PeripheralCommand with its own code: 0x10 reset, 0x02
 * power, 0x03 presence, 0x06 slot, 0x11 write, 0x12 read and 0x13 exchange. The refused-argument
 * rows show those checks come before any write, so the line stays empty.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "peripherals/smart_card_reader.h"
#include "support/peripheral_line.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

using namespace peripherals;

// Four payload bytes shared by several rows; the exchange row passes an Lc of 2, so only the first
// two are sent.
const Bytes kSelectFile{0x31, 0x50, 0x41, 0x59};

// One table row: the expected framed command, the scripted reply payload, the returned value, the
// buffer prefix after the call and the status words the reader must hold afterwards.
struct ApduCase {
    const char* name;
    std::function<int(SmartCardReader&, std::uint8_t* buffer)> call;  // buffer: 8 bytes
    Bytes command;                                                    // empty: nothing may be sent
    Bytes replyData;
    int result;
    Bytes response;  // the front of the buffer afterwards
    std::uint8_t sw1;
    std::uint8_t sw2;
};

class Apdus : public PeripheralLineTest, public ::testing::WithParamInterface<ApduCase> {};

TEST_P(Apdus, SendTheCommandAndKeepTheStatusWords) {
    const auto& c = GetParam();
    // Rows that expect no command script nothing, so any write by a refused call would still
    // appear in line.written(), which the empty-command branch checks.
    if (!c.command.empty()) Exchange(c.command, {PeripheralReply(c.replyData)});
    SmartCardReader reader(&channel);
    reader.sw1 = 0x11;  // an earlier answer's status words
    reader.sw2 = 0x22;
    // The 0xEE filler marks bytes the call never wrote; an expected response ending in 0xEE shows
    // where copying stopped.
    Bytes buffer(8, 0xEE);
    EXPECT_EQ(c.call(reader, buffer.data()), c.result);
    if (c.command.empty())
        EXPECT_TRUE(line.written().empty());
    else
        EXPECT_EQ(SentCommands(), std::vector<Bytes>{c.command});
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.response.size())), c.response);
    EXPECT_EQ(reader.sw1, c.sw1);
    EXPECT_EQ(reader.sw2, c.sw2);
}

Bytes Apdu(std::uint8_t code, const Bytes& apdu) { return PeripheralCommand(code, apdu); }

// Writes send CLA, INS, P1, P2 and one Lc byte, each cut to its low byte (0x100 and 0x1A4 become
// 0x00 and 0xA4), then Lc data bytes. Lc is checked against 0..256 only when data is given, and
// null data sends Lc 0. A read reply is data plus two status words, so {0x70,0x01,0x5A,0x90,0x00}
// returns 3 with sw1 0x90 and sw2 0x00. A reply shorter than two bytes fails, and data over the
// capacity overflows; both leave the buffer and status words alone.
INSTANTIATE_TEST_SUITE_P(
    SmartCard, Apdus,
    ::testing::Values(
        ApduCase{"WriteWithData", [](auto& r, auto*) { return ApduWrite(r, 0x00, 0xA4, 0x04, 0x00, kSelectFile.data(), 4); },
                 Apdu(0x11, Concat({{0x00, 0xA4, 0x04, 0x00, 0x04}, kSelectFile})), {0x90, 0x00}, kOk, {}, 0x90, 0x00},
        ApduCase{"WriteLcZeroWithDataSendsFiveBytes",
                 [](auto& r, auto*) { return ApduWrite(r, 0x80, 0xCA, 0x9F, 0x7F, kSelectFile.data(), 0); },
                 Apdu(0x11, {0x80, 0xCA, 0x9F, 0x7F, 0x00}), {0x6A, 0x82}, kOk, {}, 0x6A, 0x82},
        ApduCase{"WriteWithoutDataSendsLcZero",
                 [](auto& r, auto*) { return ApduWrite(r, 0x100, 0x1A4, 1, 2, nullptr, 300); },
                 Apdu(0x11, {0x00, 0xA4, 0x01, 0x02, 0x00}), {0x90, 0x00}, kOk, {}, 0x90, 0x00},
        ApduCase{"WriteLcOver256", [](auto& r, auto*) { return ApduWrite(r, 0, 0, 0, 0, kSelectFile.data(), 257); },
                 {}, {}, kInvalidArgument, {}, 0x11, 0x22},
        ApduCase{"WriteNegativeLc", [](auto& r, auto*) { return ApduWrite(r, 0, 0, 0, 0, kSelectFile.data(), -1); },
                 {}, {}, kInvalidArgument, {}, 0x11, 0x22},
        ApduCase{"WriteAnswerNotTwoBytes",
                 [](auto& r, auto*) { return ApduWrite(r, 0, 0xB0, 0, 0, nullptr, 0); },
                 Apdu(0x11, {0, 0xB0, 0, 0, 0}), {0x90}, kFailed, {}, 0x11, 0x22},
        ApduCase{"ReadWithData", [](auto& r, auto* b) { return ApduRead(r, 0x00, 0xB2, 0x01, 0x0C, 3, b, 8); },
                 Apdu(0x12, {0x00, 0xB2, 0x01, 0x0C, 0x03}), {0x70, 0x01, 0x5A, 0x90, 0x00}, 3, {0x70, 0x01, 0x5A, 0xEE},
                 0x90, 0x00},
        ApduCase{"ReadOnlyStatusWords", [](auto& r, auto* b) { return ApduRead(r, 0x00, 0xB2, 0x09, 0x0C, 0, b, 8); },
                 Apdu(0x12, {0x00, 0xB2, 0x09, 0x0C, 0x00}), {0x6A, 0x83}, 0, {0xEE}, 0x6A, 0x83},
        ApduCase{"ReadShorterThanStatusWords",
                 [](auto& r, auto* b) { return ApduRead(r, 0x00, 0xB2, 0x01, 0x0C, 0, b, 8); },
                 Apdu(0x12, {0x00, 0xB2, 0x01, 0x0C, 0x00}), {0x90}, kFailed, {0xEE}, 0x11, 0x22},
        ApduCase{"ReadLongerThanBufferLosesStatusWords",
                 [](auto& r, auto* b) { return ApduRead(r, 0x00, 0xB0, 0, 0, 4, b, 2); },
                 Apdu(0x12, {0x00, 0xB0, 0x00, 0x00, 0x04}), {1, 2, 3, 0x90, 0x00}, kOverflow, {0xEE}, 0x11, 0x22},
        ApduCase{"ReadNullBuffer", [](auto& r, auto*) { return ApduRead(r, 0, 0xB0, 0, 0, 4, nullptr, 2); }, {}, {},
                 kInvalidArgument, {}, 0x11, 0x22},
        ApduCase{"ExchangeWithDataAndResponse",
                 [](auto& r, auto* b) { return ApduExchange(r, 0x80, 0xA8, 0, 0, kSelectFile.data(), 2, b, 8); },
                 Apdu(0x13, {0x80, 0xA8, 0x00, 0x00, 0x02, 0x31, 0x50}), {0x77, 0x02, 0x90, 0x00}, 2, {0x77, 0x02, 0xEE},
                 0x90, 0x00},
        ApduCase{"ExchangeNegativeCapacity",
                 [](auto& r, auto* b) { return ApduExchange(r, 0, 0, 0, 0, kSelectFile.data(), 2, b, -1); }, {}, {},
                 kInvalidArgument, {}, 0x11, 0x22},
        ApduCase{"ResetSplitsTheFirstByte",
                 [](auto& r, auto* b) {
                     // Reset splits its answer: the first byte goes to the out-parameter and the
                     // rest to the buffer, so a four-byte answer returns 3. The lambda turns a
                     // wrong first byte into -100, so the result check covers the out-parameter
                     // too.
                     std::int32_t first = -1;
                     const int n = ResetCard(r, first, b, 8);
                     return n == 3 && first == 0xA5 ? n : -100;
                 },
                 PeripheralCommand(0x10), {0xA5, 0x3B, 0x02, 0x14}, 3, {0x3B, 0x02, 0x14, 0xEE}, 0x11, 0x22},
        ApduCase{"ResetEmptyAnswer",
                 [](auto& r, auto* b) {
                     // An empty answer has no first byte, so the reset fails and copies nothing.
                     std::int32_t first = 0;
                     return ResetCard(r, first, b, 8);
                 },
                 PeripheralCommand(0x10), {}, kFailed, {0xEE}, 0x11, 0x22},
        ApduCase{"ResetAnswerLongerThanCapacity",
                 [](auto& r, auto* b) {
                     // The two bytes after the first do not fit a capacity of 1, which gives
                     // kOverflow with the buffer untouched.
                     std::int32_t first = 0;
                     return ResetCard(r, first, b, 1);
                 },
                 PeripheralCommand(0x10), {0xA5, 0x3B, 0x02}, kOverflow, {0xEE}, 0x11, 0x22},
        ApduCase{"SelectSlotSendsItsLowByte", [](auto& r, auto*) { return SelectCardSlot(r, 0x102); },
                 PeripheralCommand(0x06, {0x02}), {}, kOk, {}, 0x11, 0x22},
        ApduCase{"PowerOnIgnoresTheAnswerByte", [](auto& r, auto*) { return SetCardPower(r, true); },
                 PeripheralCommand(0x02, {0x01}), {0x07}, kOk, {}, 0x11, 0x22},
        ApduCase{"PowerOffWithoutAnswerByte", [](auto& r, auto*) { return SetCardPower(r, false); },
                 PeripheralCommand(0x02, {0x00}), {}, kOk, {}, 0x11, 0x22}),
    [](const auto& param) { return std::string(param.param.name); });

// An Lc of 256 goes out as the length byte 0x00 followed by all 256 data bytes; ScriptDone
// confirms that the scripted exchange was used.
TEST_F(PeripheralLineTest, ApduWithLc256SendsAllItsData) {
    const Bytes data(256, 0x42);
    Exchange(PeripheralCommand(0x11, Concat({{0, 0xD6, 0, 0, 0x00}, data})), {PeripheralReply({0x90, 0x00})});
    SmartCardReader reader(&channel);
    EXPECT_EQ(ApduWrite(reader, 0, 0xD6, 0, 0, data.data(), 256), kOk);
    EXPECT_TRUE(line.ScriptDone());
}

// flags is passed to PeripheralReply; 0x01 makes the exchange fail, as the FailedKeepsTheOutput
// row shows.
struct PresenceCase {
    const char* name;
    Bytes replyData;
    std::uint8_t flags;
    int result;
    std::uint8_t present;  // 0x77: untouched
};

class CardPresence : public PeripheralLineTest, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(CardPresence, ReportsTheSlot) {
    const auto& c = GetParam();
    Exchange(PeripheralCommand(0x03), {PeripheralReply(c.replyData, c.flags)});
    SmartCardReader reader(&channel);
    std::uint8_t present = 0x77;
    EXPECT_EQ(QueryCardPresent(reader, present), c.result);
    EXPECT_EQ(present, c.present);
}

// An answer byte of 0x05 reports 1, and a reply with no byte reports 0 with kOk; only a failed
// exchange leaves present at its 0x77 preset.
INSTANTIATE_TEST_SUITE_P(SmartCard, CardPresence,
                         ::testing::Values(PresenceCase{"CardIn", {0x05}, 0, kOk, 1},
                                           PresenceCase{"SlotEmpty", {0x00}, 0, kOk, 0},
                                           PresenceCase{"NoAnswerByteMeansNoCard", {}, 0, kOk, 0},
                                           PresenceCase{"FailedKeepsTheOutput", {}, 0x01, kFailed, 0x77}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvane::test
