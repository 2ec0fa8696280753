/*
 * Runs printer::BarcodeDataProblem over cases for barcode types 0 to 9 and two numbers outside
 * that range. For well-formed data the function answers an empty string; otherwise it answers a
 * message saying what is wrong. Each case gives the type, the data and either nullptr or a part of
 * the expected message. Together the cases check length limits, allowed characters, start and stop
 * guards and check digits. A last test covers null data and a negative length.
 */
#include <gtest/gtest.h>

#include <string>

#include "print/barcode_check.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using printer::BarcodeDataProblem;

// reason is matched as a substring, so it can name just the telling part of a longer message;
// nullptr demands the empty string exactly.
struct CheckCase {
    const char* name;
    int type;
    std::string data;
    const char* reason;  // nullptr: well formed; else a part of the reason
};

class BarcodeCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BarcodeCheck, SaysWhetherTheSymbolIsWellFormedAndWhyNot) {
    const auto& c = GetParam();
    // The data goes in as bytes with an explicit length, so an embedded NUL byte, as in
    // Pdf417AnyBytes, counts as data and does not end it.
    const std::string problem = BarcodeDataProblem(c.type, reinterpret_cast<const std::uint8_t*>(c.data.data()),
                                                   static_cast<int>(c.data.size()));
    if (c.reason == nullptr) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
    }
}

// 255 digits is the longest data accepted for type 4; LinearTooLong adds one more and is refused
// with the count 256.
const std::string k255(255, '1');

// Check digits follow the usual weighting. For UPC-A 03600029145, the odd positions 0+6+0+2+1+5 =
// 14 times 3 give 42 and the even positions 3+0+0+9+4 give 16, for a total of 58; the check digit
// is 10 - 8 = 2, so 036000291453 is refused. Message positions count from 1 over the raw bytes,
// selectors included. In Code 128, '{' starts a two-byte selector and set C takes byte values
// 0-99, so 0x64 at position 4 is refused and shown as 'd'.
INSTANTIATE_TEST_SUITE_P(
    Symbologies, BarcodeCheck,
    ::testing::Values(
        CheckCase{"UpcAEleven", 0, "03600029145", nullptr}, CheckCase{"UpcATwelve", 0, "036000291452", nullptr},
        CheckCase{"UpcAWrongCheckDigit", 0, "036000291453", "check digit is 3, but the digits before it give 2"},
        CheckCase{"UpcATen", 0, "0360002914", "UPC-A takes 11 digits, or 12"},
        CheckCase{"UpcALetter", 0, "0360002914X", "digits only, not 'X' at position 11"},
        CheckCase{"UpcESix", 1, "123456", nullptr}, CheckCase{"UpcESeven", 1, "1123456", nullptr},
        CheckCase{"UpcEEight", 1, "01234565", nullptr}, CheckCase{"UpcEEightAnotherExpansion", 1, "04252614", nullptr},
        CheckCase{"UpcEWrongCheckDigit", 1, "01234566", "check digit is 6, but the digits before it give 5"},
        CheckCase{"UpcENumberSystem2", 1, "2123456", "number system"},
        CheckCase{"UpcEFive", 1, "12345", "UPC-E takes 6 digits"}, CheckCase{"Ean13Twelve", 2, "400638133393", nullptr},
        CheckCase{"Ean13Thirteen", 2, "4006381333931", nullptr},
        CheckCase{"Ean13WrongCheckDigit", 2, "4006381333932", "check digit is 2, but the digits before it give 1"},
        CheckCase{"Ean13Five", 2, "12345", "EAN-13 takes 12 digits, or 13 with the check digit (not 5)"},
        CheckCase{"Ean13Space", 2, "4006381 33393", "not ' ' at position 8"},
        CheckCase{"Ean8Seven", 3, "9638507", nullptr}, CheckCase{"Ean8Eight", 3, "96385074", nullptr},
        CheckCase{"Ean8WrongCheckDigit", 3, "96385070", "check digit is 0, but the digits before it give 4"},
        CheckCase{"Ean8Nine", 3, "963850741", "EAN-8 takes 7 digits, or 8"},
        CheckCase{"Code39", 4, "MORVANE-39 $/+%.", nullptr}, CheckCase{"Code39WithStars", 4, "*ABC*", nullptr},
        CheckCase{"Code39LowerCase", 4, "Abc", "has no 'b' at position 2"},
        CheckCase{"Code39StarInside", 4, "AB*C", "'*' only as start and stop"},
        CheckCase{"Code39OnlyStars", 4, "**", "at least one character"},
        CheckCase{"ItfEven", 5, "00012345678905", nullptr},
        CheckCase{"ItfOdd", 5, "123", "even number of digits (not 3)"}, CheckCase{"ItfShortest", 5, "123456", nullptr},
        CheckCase{"ItfFour", 5, "1234", "at least 6 digits (not 4)"}, CheckCase{"ItfLetter", 5, "12A4", "digits only"},
        CheckCase{"Codabar", 6, "A40156B", nullptr},
        CheckCase{"CodabarAllCharacters", 6, "c0123456789-$:/.+d", nullptr},
        CheckCase{"CodabarWithoutStart", 6, "40156B", "starts and ends with one of A, B, C or D"},
        CheckCase{"CodabarGuardInside", 6, "A40A56B", "has no 'A' at position 4"},
        CheckCase{"CodabarOnlyGuards", 6, "AB", "around at least two characters"},
        CheckCase{"CodabarOneCharacter", 6, "A1B", "around at least two characters"},
        CheckCase{"CodabarShortest", 6, "A12B", nullptr}, CheckCase{"Code93Ascii", 7, "Code 93 (ascii) ~", nullptr},
        CheckCase{"Code93HighByte", 7, "Caf\xC3\xA9", "has no byte 0xC3"},
        CheckCase{"Code128SetB", 8, "Morvane-128 {{x}", nullptr}, CheckCase{"Code128SetA", 8, "{AHELLO\t", nullptr},
        CheckCase{"Code128SetC", 8, std::string("{C\x0C\x22\x38\x4E"), nullptr},
        CheckCase{"Code128SwitchAndShift", 8, "{BAbc{C\x01\x02{Bx{S\ty{1z", nullptr},
        CheckCase{"Code128LongestWithoutSelector", 8, std::string(253, 'a'), nullptr},
        CheckCase{"Code128TooLongWithoutSelector", 8, std::string(254, 'a'), "at most 253 bytes (not 254)"},
        CheckCase{"Code128LoneBrace", 8, "abc{", "lone '{'"},
        CheckCase{"Code128UnknownFunction", 8, "ab{Xc", "takes no '{X' at position 3"},
        CheckCase{"Code128LowerCaseInSetA", 8, "{Aabc", "code set A has no 'a' at position 3"},
        CheckCase{"Code128ControlInSetB", 8, "ab\tc", "code set B has no byte 0x09 at position 3"},
        CheckCase{"Code128SetCAbove99", 8, "{C\x01\x64", "takes the values 0-99, not 'd' at position 4"},
        CheckCase{"Code128BadSelector", 8, "{Dabc", "must begin with a code set"},
        CheckCase{"Code128OnlySelector", 8, "{B", "at least one character"},
        CheckCase{"Pdf417AnyBytes", 9, std::string("\x00\xFF\x10", 3), nullptr},
        CheckCase{"LinearLongest", 4, k255, nullptr},
        CheckCase{"LinearTooLong", 4, k255 + "1", "at most 255 bytes (not 256)"},
        CheckCase{"Empty", 2, "", "needs data"}, CheckCase{"TypeTen", 10, "123", "Unknown barcode type 10"},
        CheckCase{"TypeNegative", -1, "123", "Unknown barcode type -1"}),
    CaseName());

// A null pointer with a positive length and a negative length on real bytes both read as no data.
// The same two bytes with length 2 pass for type 7, so the refusal comes from the arguments alone.
TEST(BarcodeCheckArguments, NullDataIsRefused) {
    EXPECT_NE(BarcodeDataProblem(2, nullptr, 13).find("needs data"), std::string::npos);
    const std::uint8_t digits[] = {'1', '2'};
    EXPECT_NE(BarcodeDataProblem(7, digits, -2).find("needs data"), std::string::npos);
    EXPECT_EQ(BarcodeDataProblem(7, digits, 2), "");
}

}  // namespace
}  // namespace morvane::test
