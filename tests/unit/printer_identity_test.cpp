/*
 * Tests ParsePrinterInfo, which turns a 32-byte identity reply into a PrinterInfo record, and the
 * model table that supplies each model's geometry. In the reply, bytes 0 to 21 hold the name
 * padded with spaces, bytes 22 to 24 hold three firmware digits, bytes 27 and 28 are capability
 * bytes and bytes 30 and 31 are configuration bytes. MakeReply builds such replies. Parameterised
 * suites check which name picks which model and how each model group maps bits to flags. Plain
 * tests check the copied fields, trimming, firmware parsing, refusal of unknown names and each
 * model's geometry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/model_table.h"
#include "core/printer_identity.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

using printer::ParsePrinterInfo;

struct Reply {
    std::uint8_t bytes[32];
};

// The name is cut to 22 bytes and padded with spaces; exactly three firmware characters are
// copied. Bytes 25, 26 and 29 stay zero from value-initialisation.
Reply MakeReply(const std::string& name, const char* firmware = "167", std::uint8_t cap27 = 0, std::uint8_t cap28 = 0,
                std::uint8_t cfg30 = 0, std::uint8_t cfg31 = 0) {
    Reply r{};
    std::memset(r.bytes, ' ', 22);
    std::memcpy(r.bytes, name.data(), std::min<std::size_t>(name.size(), 22));
    std::memcpy(r.bytes + 22, firmware, 3);
    r.bytes[27] = cap27;
    r.bytes[28] = cap28;
    r.bytes[30] = cfg30;
    r.bytes[31] = cfg31;
    return r;
}

// A name text and the model index the parser should choose for it.
struct NameCase {
    const char* name;
    int model;
};

class NameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameRules, ChooseTheModel) {
    PrinterInfo info{};
    const Reply reply = MakeReply(GetParam().name);
    ASSERT_TRUE(ParsePrinterInfo(reply.bytes, info));
    EXPECT_EQ(info.model, GetParam().model);
}

// Rules match a text anywhere in the name, and a later rule overrides an earlier one. "ZL13 MQ-23"
// contains both ZL13 (8) and MQ-23 (2) and yields 2, and "ZL11H HX-44" yields 12 rather than 6.
INSTANTIATE_TEST_SUITE_P(
    Names, NameRules,
    ::testing::Values(NameCase{"ZL11H", 6}, NameCase{"ZL13", 8}, NameCase{"ZL31", 9}, NameCase{"ZL71", 10},
                      NameCase{"MQ21", 0}, NameCase{"MQ-21", 0}, NameCase{"MQ22", 1}, NameCase{"MQ-22", 1},
                      NameCase{"RQ8", 3}, NameCase{"RQ-8", 3}, NameCase{"QV Mobile Printer", 3},
                      NameCase{"MORVANE Ltd.", 3}, NameCase{"ORLAND SYSTEMS", 3}, NameCase{"HX-41", 4},
                      NameCase{"TESRA TK1-31", 4}, NameCase{"HX43", 5}, NameCase{"HX-43", 5}, NameCase{"WNB-70", 5},
                      NameCase{"ZL-72", 11}, NameCase{"MQ-23", 2}, NameCase{"MQ23", 2}, NameCase{"HX-44", 12},
                      NameCase{"TESRA TK2-51", 12},
                      // Texts match anywhere, and a later rule wins.
                      NameCase{"Printer HX-41 v2", 4}, NameCase{"ZL13 MQ-23", 2}, NameCase{"ZL11H HX-44", 12}));

// Model 4's table row supplies width 384, logo height 247, logo memory 16384 and cut feed 90, and
// the firmware text "205" becomes the number 205.
TEST(ParsePrinterInfo, FillsTheRecordFromTheReplyAndTheModelTable) {
    PrinterInfo info{};
    const Reply reply = MakeReply("HX-41", "205");
    ASSERT_TRUE(ParsePrinterInfo(reply.bytes, info));
    EXPECT_STREQ(info.name, "HX-41");
    EXPECT_EQ(info.model, 4);
    EXPECT_EQ(info.firmwareVersion, 205);
    EXPECT_EQ(info.paperWidth, 384);
    EXPECT_EQ(info.logoMaxHeight, 247);
    EXPECT_EQ(info.logoMemory, 16384);
    EXPECT_EQ(info.cutFeed, 90);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&info);
    // These byte offsets of the record must still be zero after parsing.
    for (int offset : {22, 23, 32, 33, 34, 35, 78, 85, 90, 91}) EXPECT_EQ(raw[offset], 0) << offset;
}

TEST(ParsePrinterInfo, UnknownNamesLeaveTheRecordUntouched) {
    PrinterInfo info{};
    info.model = 77;
    // Matching is case-sensitive ("hx-41" fails), and a failed parse leaves the model at 77.
    for (const char* name : {"ZL-12", "hx-41", "", "SOME OTHER PRINTER"}) {
        const Reply reply = MakeReply(name);
        EXPECT_FALSE(ParsePrinterInfo(reply.bytes, info)) << name;
        EXPECT_EQ(info.model, 77);
    }
}

TEST(ParsePrinterInfo, TrimsTrailingSpacesButNeverTheFirstByte) {
    PrinterInfo info{};
    // The 22-character name has no trailing space, so all 22 bytes are kept and the following
    // reserved byte stays zero.
    Reply full = MakeReply("HX-41 ABCDEFGHIJKLMNOPQ");  // 22 characters, no spaces at the end
    ASSERT_TRUE(ParsePrinterInfo(full.bytes, info));
    EXPECT_EQ(std::string(info.name, 22), "HX-41 ABCDEFGHIJKLMNOP");
    EXPECT_EQ(info.reserved0[0], 0);

    // A name of spaces only keeps its first space and matches nothing.
    const Reply blank = MakeReply("");
    // Twenty-two spaces trim down to the single first space, which no rule matches, so the parse
    // returns false.
    EXPECT_FALSE(ParsePrinterInfo(blank.bytes, info));
}

TEST(ParsePrinterInfo, FirmwareDigitsAreNotChecked) {
    PrinterInfo info{};
    const Reply reply = MakeReply("HX-41", "1A0");
    ASSERT_TRUE(ParsePrinterInfo(reply.bytes, info));
    // Each digit is taken as its character minus '0'. For "1A0" that gives 1*100 + 17*10 + 0 =
    // 270.
    EXPECT_EQ(info.firmwareVersion, 100 + ('A' - '0') * 10);
}

TEST(ParsePrinterInfo, NarrowHX43HasTheSmallerWidth) {
    PrinterInfo info{};
    // With byte 30 bit 6 set, moreConfigFlags[0] is 1 and the width narrows to 384. With 0xBF that
    // bit is clear, and the model's table width of 576 stands.
    ASSERT_TRUE(ParsePrinterInfo(MakeReply("HX-43", "100", 0, 0, 0x40).bytes, info));
    EXPECT_EQ(info.moreConfigFlags[0], 1);
    EXPECT_EQ(info.paperWidth, 384);
    ASSERT_TRUE(ParsePrinterInfo(MakeReply("HX-43", "100", 0, 0, 0xBF, 0xFF).bytes, info));
    EXPECT_EQ(info.paperWidth, 576);
}

// Flags as the 13 + 13 + 4 bytes, written as strings of 0/1 for reading.
struct FlagCase {
    const char* name;
    const char* printerName;
    std::uint8_t cap27, cap28, cfg30, cfg31;
    // The expected flag groups, each written as one character per flag, in the form Flags
    // produces.
    const char* capability;
    const char* config;
    const char* moreConfig;
};

// Each flag byte becomes '0' plus its value, so the expected strings hold only if every flag is 0
// or 1.
std::string Flags(const std::uint8_t* flags, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += static_cast<char>('0' + flags[i]);
    return text;
}

class FlagGroups : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagGroups, DecodeTheirBits) {
    const auto& c = GetParam();
    PrinterInfo info{};
    ASSERT_TRUE(ParsePrinterInfo(MakeReply(c.printerName, "100", c.cap27, c.cap28, c.cfg30, c.cfg31).bytes, info));
    EXPECT_EQ(Flags(info.capabilityFlags, 13), c.capability);
    EXPECT_EQ(Flags(info.configFlags, 13), c.config);
    EXPECT_EQ(Flags(info.moreConfigFlags, 4), c.moreConfig);
}

// GroupASingleBits with bytes 0x41 and 0x21 sets capability flags 0, 6, 7 and 12. For ZL31 with
// all bits set, flag 6 and flags 8 to 12 stay clear.
INSTANTIATE_TEST_SUITE_P(
    Groups, FlagGroups,
    ::testing::Values(
        FlagCase{"GroupAAllSet", "RQ-8", 0xFF, 0xFF, 0xFF, 0xFF, "1111111111111", "0000000000000", "0000"},
        FlagCase{"GroupASingleBits", "MQ-21", 0x41, 0x21, 0, 0, "1000001100001", "0000000000000", "0000"},
        FlagCase{"GroupCNeverSetsSixOrEightUp", "ZL31", 0xFF, 0xFF, 0xFF, 0xFF, "1111110100000", "0000000000000",
                 "0000"},
        // Group B: config[0..2] = byte 30 bits 2,1,0; [3..5] = byte 31 bits 6,5,4;
        // [6] = 31.3; [7..9] = 31 bits 2,1,0; more = byte 30 bits 6,5,4,3.
        FlagCase{"GroupBByte30Bit2AndByte31Bit6", "HX-41", 0, 0, 0x04, 0x40, "0000000000000", "1001000000000", "0000"},
        FlagCase{"GroupBByte31Bit0AndMore", "HX-44", 0, 0, 0x48, 0x01, "0000000000000", "0000000001000", "1001"},
        FlagCase{"GroupBAllSet", "MQ-23", 0, 0, 0xFF, 0xFF, "0000000000000", "1111111111000", "1111"},
        // Group D: config[0..5] = byte 30 bits 0-5; [6] = 0; [7..12] = byte 31 bits 0-5.
        FlagCase{"GroupDByte30Bit0AndByte31Bit5", "ZL-72", 0, 0, 0x01, 0x20, "0000000000000", "1000000000001", "0000"},
        FlagCase{"GroupDAllSet", "ZL-72", 0, 0, 0xFF, 0xFF, "0000000000000", "1111110111111", "0000"}),
    CaseName());

TEST(ModelTable, GeometryPerModel) {
    struct Geometry {
        int width, logoHeight, logoMemory, cutFeed;
    };
    // Rows are indexed by model number, the same numbers NameRules expects. For example, row 4
    // (HX-41) matches the record checked in FillsTheRecordFromTheReplyAndTheModelTable.
    const Geometry expected[printer::kModelCount] = {
        {384, 247, 11856, 90},  {384, 247, 11856, 90},  {384, 247, 11856, 90},  {384, 247, 11856, 90},
        {384, 247, 16384, 90},  {576, 247, 16384, 90},  {384, 544, 26112, 114}, {576, 544, 39168, 200},
        {432, 544, 29376, 224}, {576, 272, 19584, 224}, {608, 272, 20672, 224}, {576, 247, 16384, 224},
        {832, 248, 16384, 90},
    };
    for (int i = 0; i < printer::kModelCount; ++i) {
        const auto& m = printer::Model(i);
        EXPECT_EQ(m.paperWidth, expected[i].width) << i;
        EXPECT_EQ(m.logoMaxHeight, expected[i].logoHeight) << i;
        EXPECT_EQ(m.logoMemory, expected[i].logoMemory) << i;
        EXPECT_EQ(m.cutFeed, expected[i].cutFeed) << i;
    }
}

}  // namespace
}  // namespace morvane::test
