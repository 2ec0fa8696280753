/*
 * Checks the settings codec helpers that convert between bytes, hex text, IPv4 text and decimal
 * numbers, and that build and parse parameter commands. Each helper is tested on its limits.
 * Refused inputs leave the output buffer untouched, which the tests show by filling it beforehand
 * with a marker byte or word. Parameter commands are the two bytes 0x1D 0x29, then decimal text,
 * then a NUL byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "settings/settings_codec.h"
#include "support/scripted_stream.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using namespace morvane::settings;

TEST(BytesToHex, WritesUpperCaseDigitsWithOptionalSpacing) {
    const std::uint8_t bytes[] = {0xC0, 0xA8, 0x0F};
    char out[16];
    // Two bytes with spacing give five characters, because the separator goes only between pairs.
    // In general, n bytes need 3n - 1 characters plus the NUL.
    EXPECT_EQ(BytesToHex(bytes, 2, out, true), 5);
    EXPECT_STREQ(out, "C0 A8");
    EXPECT_EQ(BytesToHex(bytes, 2, out, false), 4);
    EXPECT_STREQ(out, "C0A8");
    EXPECT_EQ(BytesToHex(bytes, 3, out, true), 8);
    EXPECT_STREQ(out, "C0 A8 0F");
    // Filling the buffer with 'x' first shows that a zero count still writes the terminating NUL.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(BytesToHex(bytes, 0, out, true), 0);
    EXPECT_STREQ(out, "");
    // A negative count is treated like zero, not refused.
    EXPECT_EQ(BytesToHex(bytes, -3, out, false), 0);
    EXPECT_STREQ(out, "");
}

struct HexCase {
    const char* name;
    const char* text;
    int length;
    std::optional<Bytes> bytes;
};

class HexToBytesCases : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToBytesCases, ConvertsOnlyWholeUpperCasePairs) {
    const auto& c = GetParam();
    std::uint8_t out[8];
    // The 0xEE marker shows whether a refused input wrote any byte.
    std::memset(out, 0xEE, sizeof out);
    const bool ok = HexToBytes(c.text, c.length, out);
    ASSERT_EQ(ok, c.bytes.has_value());
    if (ok) {
        // The length counts hex characters, so length / 2 bytes are compared.
        EXPECT_EQ(Bytes(out, out + c.length / 2), *c.bytes);
    } else {
        for (const auto byte : out) EXPECT_EQ(byte, 0xEE) << "written although refused";
    }
}

// Only whole pairs of the characters 0-9 and A-F are accepted, so odd lengths, lower case, other
// characters and negative lengths are all refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexToBytesCases,
    ::testing::Values(HexCase{"TwoBytes", "0A0B", 4, Bytes{10, 11}},
                      HexCase{"AllDigits", "C0A8FF00", 8, Bytes{0xC0, 0xA8, 0xFF, 0}}, HexCase{"Empty", "", 0, Bytes{}},
                      HexCase{"OddLength", "0A0", 3, std::nullopt}, HexCase{"LowerCase", "0a0b", 4, std::nullopt},
                      HexCase{"NotADigit", "0G", 2, std::nullopt}, HexCase{"Punctuation", "0:", 2, std::nullopt},
                      HexCase{"NegativeLength", "00", -2, std::nullopt}),
    CaseName());

struct AddressCase {
    const char* name;
    const char* text;
    const char* hex;  // nullptr: refused
};

class IpToHexCases : public ::testing::TestWithParam<AddressCase> {};

TEST_P(IpToHexCases, TakesFourDecimalPartsOfAByte) {
    const auto& c = GetParam();
    // "untouched" must survive every refusal, which means the function checks the whole address
    // before writing anything.
    char out[16] = "untouched";
    const int result = IpToHex(c.text, out);
    if (c.hex == nullptr) {
        EXPECT_EQ(result, -1);
        EXPECT_STREQ(out, "untouched");
    } else {
        EXPECT_EQ(result, 8);
        EXPECT_STREQ(out, c.hex);
    }
}

// Each part may have leading spaces, one plus sign and leading zeros, and must lie between 0 and
// 255. A minus sign, even on zero, a missing digit, or a space or letter after the digits all
// cause refusal. Whole inputs over 19 characters are refused: the 20-character row fails, while
// the same address in 19 characters gives 0A000005.
INSTANTIATE_TEST_SUITE_P(
    Addresses, IpToHexCases,
    ::testing::Values(
        AddressCase{"Private", "192.168.1.10", "C0A8010A"}, AddressCase{"Small", "10.0.0.5", "0A000005"},
        AddressCase{"Broadcast", "255.255.255.255", "FFFFFFFF"}, AddressCase{"Zero", "0.0.0.0", "00000000"},
        AddressCase{"ThreeParts", "10.0.0", nullptr}, AddressCase{"FiveParts", "10.0.0.5.1", nullptr},
        AddressCase{"PartAbove255", "256.0.0.1", nullptr}, AddressCase{"EmptyPart", "10..0.1", nullptr},
        AddressCase{"Letters", "a.b.c.d", nullptr}, AddressCase{"Signed", "-1.0.0.1", nullptr},
        AddressCase{"LeadingSpaces", " 10. 0.0.5", "0A000005"}, AddressCase{"PlusSign", "+7.0.0.1", "07000001"},
        AddressCase{"SpacesThenPlus", "  +1. +2.  3.+4", "01020304"},
        AddressCase{"LeadingZeros", "010.0001.0.5", "0A010005"}, AddressCase{"MinusZero", "10.-0.0.5", nullptr},
        AddressCase{"SignWithoutDigits", "10.+.0.5", nullptr}, AddressCase{"SpaceAfterDigits", "10.0 .0.5", nullptr},
        AddressCase{"CharactersAfterDigits", "10.0.0.5x", nullptr}, AddressCase{"PlusAbove255", "+256.0.0.1", nullptr},
        AddressCase{"TwoSigns", "++1.0.0.1", nullptr}, AddressCase{"Longer19", "00010.0000.0000.0005", nullptr},
        AddressCase{"Exactly19", "0010.0000.0000.0005", "0A000005"}, AddressCase{"Empty", "", nullptr}),
    CaseName());

TEST(LeadingNumber, ReadsLikeTheValuesAreWritten) {
    // Reads a decimal number after optional spaces and a sign, stops at the first non-digit, and
    // gives 0 when no digits are found.
    EXPECT_EQ(LeadingNumber("38400"), 38400);
    EXPECT_EQ(LeadingNumber("  -12x"), -12);
    EXPECT_EQ(LeadingNumber("+7"), 7);
    EXPECT_EQ(LeadingNumber("abc"), 0);
    EXPECT_EQ(LeadingNumber(""), 0);
    // A value too large for int is clamped to 2147483647, not wrapped.
    EXPECT_EQ(LeadingNumber("99999999999999"), 2147483647);
}

struct ParameterReplyCase {
    const char* name;
    const char* reply;
    int parameter;
    std::optional<int> value;
};

class ParameterReplies : public ::testing::TestWithParam<ParameterReplyCase> {};

TEST_P(ParameterReplies, NameTheParameterBeforeTheValue) {
    const auto& c = GetParam();
    // The reply must begin with the requested parameter number and a space. The value comes after
    // the space, and an empty value gives 0.
    EXPECT_EQ(ParseParameterReply(c.reply, c.parameter), c.value);
}

// A space at index 3 is accepted, but at index 4 ("1234 5") it is refused even though the number
// matches.
INSTANTIATE_TEST_SUITE_P(Replies, ParameterReplies,
                         ::testing::Values(ParameterReplyCase{"Zero", "0 17", 0, 17},
                                           ParameterReplyCase{"ThreeDigitNumber", "123 5", 123, 5},
                                           ParameterReplyCase{"EmptyValue", "0 ", 0, 0},
                                           ParameterReplyCase{"OtherParameter", "1 17", 0, std::nullopt},
                                           ParameterReplyCase{"NoSpace", "017", 0, std::nullopt},
                                           ParameterReplyCase{"SpaceTooLate", "1234 5", 1234, std::nullopt},
                                           ParameterReplyCase{"OneCharacter", "0", 0, std::nullopt}),
                         CaseName());

TEST(ParameterCommands, QueryAndWriteAreNulTerminatedText) {
    // The parameter number is sent as decimal text, not as a binary byte.
    EXPECT_EQ(ParameterQuery(0), (Bytes{0x1D, 0x29, '0', 0}));
    EXPECT_EQ(ParameterQuery(12), (Bytes{0x1D, 0x29, '1', '2', 0}));
    EXPECT_EQ(ParameterWrite(0, 17), (Bytes{0x1D, 0x29, '0', ' ', '1', '7', 0}));
    // 2 command bytes + "1234" + space + "5678" + NUL gives 12 bytes.
    EXPECT_EQ(ParameterWrite(1234, 5678)->size(), 12u);    // the longest the printer takes
    EXPECT_EQ(ParameterWrite(12345, 5678), std::nullopt);  // one byte too long
}

}  // namespace
}  // namespace morvane::test
