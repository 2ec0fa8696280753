/*
 * Checks how ScanBarcodeText splits a scanner reply into a symbology number and text, and how
 * BarcodeTypeName names symbology numbers. Each scan case scripts the reply to one 0x21 command
 * through the PeripheralLineTest fixture. It then compares the result code, the symbology and the
 * bytes copied into a prefilled buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "peripherals/barcode_scanner.h"
#include "support/peripheral_line.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

using namespace peripherals;

// One scripted reply with its capacity, expected return, symbology and copied bytes. The number
// before the first blank becomes the symbology and what follows that blank becomes the data, so "8
// 400638133393" gives 8 and 12 data bytes.
struct ScanCase {
    const char* name;
    Bytes replyData;
    int capacity;
    int result;
    std::int32_t symbology;  // -77: untouched
    Bytes data;
};

class Scans : public PeripheralLineTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scans, SplitTheSymbologyFromTheData) {
    const auto& c = GetParam();
    Exchange(PeripheralCommand(0x21), {PeripheralReply(c.replyData)});
    std::int32_t symbology = -77;
    // Filled with 0xEE so that any byte written past the data shows up; 32 bytes is more than any
    // case's capacity.
    Bytes buffer(32, 0xEE);
    EXPECT_EQ(ScanBarcodeText(link, &symbology, buffer.data(), c.capacity), c.result);
    EXPECT_EQ(SentCommands(), std::vector<Bytes>{PeripheralCommand(0x21)});
    EXPECT_EQ(symbology, c.symbology);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(c.data.size())), c.data);
    EXPECT_EQ(buffer[c.data.size()], 0xEE);  // not terminated
}

// In "  +28 QR" the first blank is at index 0, so the data is the remaining 7 bytes, yet the
// number still reads as 28. A reply without a number gives 0, and an empty reply leaves -77 in
// place.
INSTANTIATE_TEST_SUITE_P(
    Scanner, Scans,
    ::testing::Values(ScanCase{"NumberSpaceData", Text("8 400638133393"), 20, 12, 8, Text("400638133393")},
                      ScanCase{"NoSpaceIsAllData", Text("ABC123"), 20, 6, 0, Text("ABC123")},
                      ScanCase{"NumberAndSpaceOnly", Text("3 "), 20, 0, 3, {}},
                      ScanCase{"CapacityZeroWithOneDataByte", Text("1 A"), 0, kOverflow, 1, {}},
                      ScanCase{"DataFillsTheCapacityExactly", Text("11 ABCD"), 4, 4, 11, Text("ABCD")},
                      ScanCase{"DataStartsAfterTheFirstBlank", Text("  +28 QR"), 20, 7, 28, Text(" +28 QR")},
                      ScanCase{"NoNumberGivesZero", Text("x 12"), 20, 2, 0, Text("12")},
                      ScanCase{"EmptyReplyLeavesTheSymbology", {}, 20, 0, -77, {}}),
    [](const auto& param) { return std::string(param.param.name); });

// Each null pointer or negative capacity is refused before anything is written to the line.
TEST_F(PeripheralLineTest, ScanArgumentsAreCheckedBeforeSending) {
    std::int32_t symbology = 0;
    std::uint8_t buffer[4];
    EXPECT_EQ(ScanBarcodeText(link, &symbology, nullptr, 4), kInvalidArgument);
    EXPECT_EQ(ScanBarcodeText(link, &symbology, buffer, -1), kInvalidArgument);
    EXPECT_EQ(ScanBarcodeText(link, nullptr, buffer, 4), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
}

// Five data bytes do not fit a capacity of four, and the 9-byte reply is longer than 4 + 3.
TEST_F(PeripheralLineTest, ScanReplyBeyondCapacityPlusThreeIsTooLong) {
    Exchange(PeripheralCommand(0x21), {PeripheralReply(Text("128 ABCDE"))});
    std::int32_t symbology = 0;
    std::uint8_t buffer[4];
    EXPECT_EQ(ScanBarcodeText(link, &symbology, buffer, 4), kOverflow);
}

TEST(ScannerNames, NamesAndNumbersWithoutOne) {
    struct NameCase {
        int number;
        const char* name;
    };
    // 72 and 136 are 8 plus 64 and 8 plus 128, and their names are 8's name with "+2" and "+5".
    // Numbers without a name, including 0 and -1, give an empty string rather than null.
    for (const auto& c : {NameCase{8, "UPCA"}, NameCase{72, "UPCA+2"}, NameCase{136, "UPCA+5"}, NameCase{1, "Code 39"},
                          NameCase{33, "ISBT-128 concateneted"}, NameCase{144, "UPCE1+5"}, NameCase{0, ""},
                          NameCase{13, ""}, NameCase{18, ""}, NameCase{145, ""}, NameCase{-1, ""}}) {
        EXPECT_STREQ(BarcodeTypeName(c.number), c.name) << c.number;
    }
}

}  // namespace
}  // namespace morvane::test
