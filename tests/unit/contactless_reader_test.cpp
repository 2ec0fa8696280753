/*
 * Tests the contactless card routines against a scripted peripheral line. Each table case scripts
 * one exchange: the routine's frame under peripheral command 0x39 and the reply that comes back,
 * status byte first. It then runs the routine, checks the returned code and that exactly that one
 * command went out, or that nothing was written when the arguments must be refused before sending.
 * Last, it compares the values the routine stored into a set of sentinel outputs. Separate tests
 * cover an over-long reply, identification through command 0x01, and helpers that map request
 * modes and result codes to their older forms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "peripherals/contactless_reader.h"
#include "support/peripheral_line.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

using namespace peripherals;

// Six bytes passed to authenticate and load-key; the expected frames carry them verbatim after the
// subcode, so the comparison checks their order.
const Bytes kKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
// Sixteen distinct bytes, so a shifted, reversed or truncated copy shows up in a comparison;
// WriteEeprom also sends its first three bytes (1, 2, 3).
const std::uint8_t kBlock[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// What a routine stored through its outputs, for comparing.
struct Outputs {
    // Each field starts at a value no routine here is expected to produce; an expectation left at
    // the defaults therefore means "not written".
    std::int32_t number = -1;
    // Only the anti-collision and get-serial cases are expected to overwrite this.
    std::uint32_t serial = 0xDEADBEEF;
    // Sixteen bytes, matching a card block, filled with 0xEE so any byte the routine writes
    // differs from the starting fill.
    Bytes block = Bytes(16, 0xEE);
};

// One routine call with its expected frame, scripted reply and outcome; the fields are
// aggregate-initialised in declaration order inside the table.
struct OperationCase {
    // Also becomes the test's suffix through the naming lambda in the instantiation.
    const char* name;
    // Generic lambdas in the table convert to this signature; the routine writes into the Outputs
    // passed in.
    std::function<int(PeripheralLink&, Outputs&)> call;
    Bytes sent;       // data after the 0x39 code; empty: nothing may be sent
    Bytes replyData;  // status byte first
    // Compared exactly. In the table, status 1 pairs with -9999, 3 with -9997, 4 with -9996 and
    // 0xFF with -10001, while power-on returns kOk despite status 7.
    int result;
    // Defaults to untouched sentinels, so cases that expect no output need not name this field.
    Outputs expected = {};
};

// PeripheralLineTest supplies the link, line, Exchange and SentCommands used below; the parameter
// interface adds the OperationCase.
class ContactlessOperations : public PeripheralLineTest, public ::testing::WithParamInterface<OperationCase> {};

// Scripts the exchange, runs the call, then checks written bytes, result and all three outputs.
TEST_P(ContactlessOperations, SendTheirFrameAndReadTheStatus) {
    const auto& c = GetParam();
    // The reply is scripted only when a frame is expected; a case with nothing to send must fail
    // before it reaches the line, so there is no reply for it to read.
    if (!c.sent.empty()) Exchange(PeripheralCommand(0x39, c.sent), {PeripheralReply(c.replyData)});
    Outputs out;
    // The link is passed by reference, so the routine talks to the scripted line directly.
    EXPECT_EQ(c.call(link, out), c.result);
    // An empty expectation demands that not a single byte was written, which is stronger than
    // having sent no complete command.
    if (c.sent.empty())
        EXPECT_TRUE(line.written().empty());
    else
        EXPECT_EQ(SentCommands(), std::vector<Bytes>{PeripheralCommand(0x39, c.sent)});
    // All three fields are checked in every case, so a routine that writes an output it should
    // leave alone fails here too.
    EXPECT_EQ(out.number, c.expected.number);
    EXPECT_EQ(out.serial, c.expected.serial);
    EXPECT_EQ(out.block, c.expected.block);
}

// Builds an expectation that differs from the sentinels only in the number field.
Outputs Number(std::int32_t n) {
    Outputs o;
    o.number = n;
    return o;
}
// Builds an expectation with only the serial changed.
Outputs Serial(std::uint32_t s) {
    Outputs o;
    o.serial = s;
    return o;
}
// Builds an expectation with only the block changed.
Outputs Block(Bytes b) {
    Outputs o;
    // Pads a short block with the sentinel fill and cuts a long one, so the result always has the
    // 16 bytes the comparison expects.
    b.resize(16, 0xEE);
    o.block = b;
    return o;
}

// Worked frames: Increment sends 08, subcode C1, source block 05, value 01 02 03 04 high byte
// first, then transfer block 06. DecrementNegativeValue sends -2 as FF FF FF FE after subcode C0.
// Authenticate puts 0x60 for key A or 0x61 for key B after the key, then the four serial bytes,
// then the block.
INSTANTIATE_TEST_SUITE_P(
    Contactless, ContactlessOperations,
    ::testing::
        Values(OperationCase{"PowerOnIgnoresTheStatus",
                             [](auto& l, auto&) { return MfPower(l, true); },
                             {0x00, 0x01},
                             {0x07},
                             kOk},
               OperationCase{
                   "PowerOffWithoutReply", [](auto& l, auto&) { return MfPower(l, false); }, {0x00, 0x00}, {}, kOk},
               OperationCase{"Configure", [](auto& l, auto&) { return MfConfigure(l); }, {0x01}, {0x00}, kOk},
               OperationCase{"RequestAllCards",
                             [](auto& l, auto& o) { return MfRequest(l, true, o.number); },
                             {0x02, 0x01},
                             {0x00, 0x04, 0x00},
                             kOk,
                             Number(0x0400)},
               OperationCase{"RequestIdleCardsNoneThere",
                             [](auto& l, auto& o) { return MfRequest(l, false, o.number); },
                             {0x02, 0x00},
                             {0x01, 0x00, 0x00},
                             -9999,
                             Number(0)},
               OperationCase{"AntiCollisionSerialHighByteFirst",
                             [](auto& l, auto& o) { return MfAntiCollision(l, &o.serial); },
                             {0x03},
                             {0x00, 0xDE, 0xAD, 0x12, 0x34},
                             kOk,
                             Serial(0xDEAD1234)},
               OperationCase{"AntiCollisionNullSerial",
                             [](auto& l, auto&) { return MfAntiCollision(l, nullptr); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"SelectSendsTheSerial",
                             [](auto& l, auto& o) { return MfSelect(l, 0x01020304, o.number); },
                             {0x04, 0x01, 0x02, 0x03, 0x04},
                             {0x00, 0x08, 0x00},
                             kOk,
                             Number(0x08)},
               OperationCase{"AuthenticateKeyB",
                             [](auto& l, auto&) { return MfAuthenticate(l, kKeyB, 7, kKey.data(), 0xCAFEF00D); },
                             Concat({{0x05}, kKey, {0x61, 0xCA, 0xFE, 0xF0, 0x0D, 0x07}}),
                             {0x00},
                             kOk},
               OperationCase{"AuthenticateRefusedStatusFF",
                             [](auto& l, auto&) { return MfAuthenticate(l, kKeyA, 4, kKey.data(), 0); },
                             Concat({{0x05}, kKey, {0x60, 0, 0, 0, 0, 0x04}}),
                             {0xFF},
                             -10001},
               OperationCase{"AuthenticateNullKey",
                             [](auto& l, auto&) { return MfAuthenticate(l, kKeyA, 4, nullptr, 0); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ReadBlock",
                             [](auto& l, auto& o) { return MfReadBlock(l, 9, o.block.data()); },
                             {0x06, 0x09},
                             Concat({{0x00}, Bytes(kBlock, kBlock + 16)}),
                             kOk,
                             Block(Bytes(kBlock, kBlock + 16))},
               OperationCase{"ReadBlockStatus3StillFillsTheBuffer",
                             [](auto& l, auto& o) { return MfReadBlock(l, 9, o.block.data()); },
                             {0x06, 0x09},
                             Concat({{0x03}, Bytes(16, 0x44)}),
                             -9997,
                             Block(Bytes(16, 0x44))},
               // A reply of the wrong length fails and leaves the caller's outputs alone.
               OperationCase{"ReadBlockNoReplyFails",
                             [](auto& l, auto& o) { return MfReadBlock(l, 9, o.block.data()); },
                             {0x06, 0x09},
                             {},
                             kFailed},
               OperationCase{"ReadBlockShortReplyFails",
                             [](auto& l, auto& o) { return MfReadBlock(l, 9, o.block.data()); },
                             {0x06, 0x09},
                             {0x00, 0x01, 0x02},
                             kFailed},
               OperationCase{"ReadBlockStatusAloneFails",
                             [](auto& l, auto& o) { return MfReadBlock(l, 9, o.block.data()); },
                             {0x06, 0x09},
                             {0x00},
                             kFailed},
               OperationCase{"RequestShortReplyFails",
                             [](auto& l, auto& o) { return MfRequest(l, true, o.number); },
                             {0x02, 0x01},
                             {0x00, 0x04},
                             kFailed},
               OperationCase{"AntiCollisionNoReplyFails",
                             [](auto& l, auto& o) { return MfAntiCollision(l, &o.serial); },
                             {0x03},
                             {},
                             kFailed},
               OperationCase{"SelectShortReplyFails",
                             [](auto& l, auto& o) { return MfSelect(l, 1, o.number); },
                             {0x04, 0, 0, 0, 1},
                             {0x00},
                             kFailed},
               OperationCase{"GetSerialShortReplyFails",
                             [](auto& l, auto& o) { return MfGetSerial(l, &o.serial); },
                             {0x0A},
                             {0x00, 0x11, 0x22},
                             kFailed},
               OperationCase{"HaltNoReplyFails", [](auto& l, auto&) { return MfHalt(l); }, {0x09}, {}, kFailed},
               OperationCase{"ReadEepromShortReplyFails",
                             [](auto& l, auto& o) { return MfReadEeprom(l, 0, o.block.data(), 16); },
                             {0x0F, 0x00, 0x00, 0x10},
                             Concat({{0x00}, Bytes(8, 0x31)}),
                             kFailed},
               // Block numbers travel as one byte: 260 would reach the card as block 4.
               OperationCase{"ReadBlock260",
                             [](auto& l, auto& o) { return MfReadBlock(l, 260, o.block.data()); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ReadBlockNegative",
                             [](auto& l, auto& o) { return MfReadBlock(l, -1, o.block.data()); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ReadBlock255",
                             [](auto& l, auto& o) { return MfReadBlock(l, 255, o.block.data()); },
                             {0x06, 0xFF},
                             Concat({{0x00}, Bytes(kBlock, kBlock + 16)}),
                             kOk,
                             Block(Bytes(kBlock, kBlock + 16))},
               OperationCase{"WriteValue259",
                             [](auto& l, auto&) { return MfWriteValue(l, 259, 1); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"AuthenticateBlock256",
                             [](auto& l, auto&) { return MfAuthenticate(l, kKeyA, 256, kKey.data(), 0); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ValueOperationBlock256",
                             [](auto& l, auto&) { return MfValueOperation(l, kIncrement, 256, 5, 1); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ValueOperationTransferBlock260",
                             [](auto& l, auto&) { return MfValueOperation(l, kIncrement, 5, 260, 1); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ValueOperationNegativeBlock",
                             [](auto& l, auto&) { return MfValueOperation(l, kDecrement, -4, 5, 1); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"WriteBlockSendsNoBlockNumber",
                             [](auto& l, auto&) { return MfWriteBlock(l, kBlock); },
                             Concat({{0x07}, Bytes(kBlock, kBlock + 16)}),
                             {0x00},
                             kOk},
               OperationCase{"Increment",
                             [](auto& l, auto&) { return MfValueOperation(l, kIncrement, 5, 6, 0x01020304); },
                             {0x08, 0xC1, 0x05, 0x01, 0x02, 0x03, 0x04, 0x06},
                             {0x00},
                             kOk},
               OperationCase{"DecrementNegativeValue",
                             [](auto& l, auto&) { return MfValueOperation(l, kDecrement, 5, 5, -2); },
                             {0x08, 0xC0, 0x05, 0xFF, 0xFF, 0xFF, 0xFE, 0x05},
                             {0x00},
                             kOk},
               OperationCase{"Restore",
                             [](auto& l, auto&) { return MfValueOperation(l, kRestore, 5, 9, 0); },
                             {0x08, 0xC2, 0x05, 0, 0, 0, 0, 0x09},
                             {0x04},
                             -9996},
               OperationCase{"Halt", [](auto& l, auto&) { return MfHalt(l); }, {0x09}, {0x00}, kOk},
               OperationCase{"GetSerial",
                             [](auto& l, auto& o) { return MfGetSerial(l, &o.serial); },
                             {0x0A},
                             {0x00, 0x11, 0x22, 0x33, 0x44},
                             kOk,
                             Serial(0x11223344)},
               OperationCase{"GetSerialNullOutput",
                             [](auto& l, auto&) { return MfGetSerial(l, nullptr); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"WriteEeprom",
                             [](auto& l, auto&) { return MfWriteEeprom(l, 0x1234, kBlock, 3); },
                             {0x0B, 0x12, 0x34, 1, 2, 3},
                             {0x00},
                             kOk},
               OperationCase{"WriteEeprom255",
                             [](auto& l, auto&) {
                                 // The data lives inside the lambda because the routine uses it
                                 // only during this call; 255 bytes is the longest length the
                                 // table accepts.
                                 const Bytes data(255, 0x31);
                                 // Address 0xFFFF, the highest 16-bit value, goes out as FF FF,
                                 // followed by the data with no length byte.
                                 return MfWriteEeprom(l, 0xFFFF, data.data(), 255);
                             },
                             Concat({{0x0B, 0xFF, 0xFF}, Bytes(255, 0x31)}),
                             {0x00},
                             kOk},
               OperationCase{"WriteEeprom256",
                             [](auto& l, auto&) {
                                 // One byte past the accepted length.
                                 const Bytes data(256, 0x31);
                                 // Must be refused before anything is written, as the empty sent
                                 // field demands.
                                 return MfWriteEeprom(l, 0, data.data(), 256);
                             },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"WriteEepromAddressBeyond16Bits",
                             [](auto& l, auto&) { return MfWriteEeprom(l, 0x10000, kBlock, 3); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ReadEepromNegativeAddress",
                             [](auto& l, auto& o) { return MfReadEeprom(l, -1, o.block.data(), 4); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"WriteEepromNegativeLength",
                             [](auto& l, auto&) { return MfWriteEeprom(l, 0, kBlock, -1); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"WriteValue",
                             [](auto& l, auto&) { return MfWriteValue(l, 4, 100); },
                             {0x0C, 0x04, 0, 0, 0, 100},
                             {0x00},
                             kOk},
               OperationCase{"LoadKey",
                             [](auto& l, auto&) { return MfLoadKey(l, 2, kKey.data()); },
                             Concat({{0x0D, 0x02}, kKey}),
                             {0x00},
                             kOk},
               OperationCase{
                   "ReadEeprom255",
                   [](auto& l, auto& o) {
                       // The read needs 255 bytes of room, more than the 16-byte block in Outputs,
                       // so a local buffer takes the data.
                       Bytes buffer(255, 0);
                       // The frame carries the address as 01 02 and the length as FF.
                       const int r = MfReadEeprom(l, 0x0102, buffer.data(), 255);
                       // Only the first 16 bytes are copied into the block for comparison with the
                       // all-0x31 expectation.
                       std::copy(buffer.begin(), buffer.begin() + 16, o.block.begin());
                       // The routine's result is returned unchanged, so the copy cannot hide a
                       // failure.
                       return r;
                   },
                   {0x0F, 0x01, 0x02, 0xFF},
                   Concat({{0x00}, Bytes(255, 0x31)}),
                   kOk,
                   Block(Bytes(16, 0x31))},
               OperationCase{"ReadEeprom256",
                             [](auto& l, auto& o) { return MfReadEeprom(l, 0, o.block.data(), 256); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ReadEepromNegative",
                             [](auto& l, auto& o) { return MfReadEeprom(l, 0, o.block.data(), -1); },
                             {},
                             {},
                             kInvalidArgument},
               OperationCase{"ReadEepromNullBuffer",
                             [](auto& l, auto&) { return MfReadEeprom(l, 0, nullptr, 4); },
                             {},
                             {},
                             kInvalidArgument}),
    [](const auto& param) { return std::string(param.param.name); });

// Halt expects only a status byte. One extra byte gives kOverflow, while an empty reply
// (HaltNoReplyFails) gives kFailed.
TEST_F(PeripheralLineTest, ContactlessReplyLongerThanExpectedIsTooLong) {
    // The reply holds two data bytes, status 00 and one more.
    Exchange(PeripheralCommand(0x39, {0x09}), {PeripheralReply({0x00, 0x00})});
    // Uses the fixture directly because the expected result is not in the table's set of outcomes.
    EXPECT_EQ(MfHalt(link), kOverflow);
}

// Identification uses command 0x01 with no data, not the 0x39 frame of the card routines.
TEST_F(PeripheralLineTest, IdentificationIsCommandOneWithoutData) {
    // Text yields the ten bytes of the string.
    Exchange(PeripheralCommand(0x01), {PeripheralReply(Text("READER 1.0"))});
    // The buffer is larger than the reply, so the test shows that only the reply's length is
    // reported.
    std::uint8_t buffer[32];
    // The result is the number of bytes stored, here 10.
    EXPECT_EQ(MfIdentify(link, buffer), 10);
    // Only the reported bytes are compared; the rest of the buffer stays uninitialised.
    EXPECT_EQ(Bytes(buffer, buffer + 10), Text("READER 1.0"));
}

// Checks the two helpers that read a request mode, then the conversion of result codes to the
// older form.
TEST(ContactlessForms, RequestModesAndOlderResults) {
    struct ModeCase {
        int mode;
        bool newer;
        bool older;
    };
    // Mode 256 is where the two forms part: the newer form does not ask for all cards, while the
    // older one does.
    for (const auto& c : {ModeCase{5, true, true}, ModeCase{0, false, false}, ModeCase{256, false, true}}) {
        // The streamed mode names the failing case.
        EXPECT_EQ(RequestAllNewer(c.mode), c.newer) << c.mode;
        EXPECT_EQ(RequestAllOlder(c.mode), c.older) << c.mode;
    }
    // Pairs each current-form result with its older form.
    struct FormCase {
        int newer;
        int older;
    };
    // success; status 3; status 0xFF; no answer; null pointer
    for (const auto& c :
         {FormCase{0, 10000}, FormCase{-9997, 3}, FormCase{-10001, -1}, FormCase{-6, 9994}, FormCase{-9, 9991}}) {
        // Every shown pair differs by exactly 10000. For example, -9997 becomes 3, -6 becomes 9994
        // and 0 becomes 10000.
        EXPECT_EQ(OlderForm(c.newer), c.older) << c.newer;
    }
}

}  // namespace
}  // namespace morvane::test
