/*
 * Tests the magnetic stripe functions. ReadStripeTracks sends command 0x48 with a mask of the
 * tracks whose buffers were given, splits the reply's status byte and marker-separated tracks into
 * those buffers, and retries within a time budget. ParseFinancialCard splits track 1 and track 2
 * text into a FinancialCardRecord. Two fold functions map result codes to older summaries. Each
 * track-read test first scripts the exchanges it expects on the peripheral line.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "peripherals/stripe_reader.h"
#include "support/peripheral_line.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

using peripherals::ParseFinancialCard;
using peripherals::ReadStripeTracks;
using peripherals::TrackBuffer;

constexpr std::uint8_t kRead = 0x48;

// ---- Reading tracks ------------------------------------------------------

struct TrackCase {
    const char* name;
    // given selects which of the three track buffers are passed. The mask adds 1, 2 and 4 for
    // tracks 1, 2 and 3, so tracks 1 and 3 give 5.
    bool given[3];
    Bytes replyData;  // status byte, then the tracks
    std::uint8_t mask;
    const char* expected[3];
};

class StripeTracks : public PeripheralLineTest, public ::testing::WithParamInterface<TrackCase> {};

TEST_P(StripeTracks, FillTheGivenBuffersFromTheMarkers) {
    const auto& c = GetParam();
    Exchange(PeripheralCommand(kRead, {c.mask}), {PeripheralReply(c.replyData)});
    char tracks[3][64];
    // Every byte starts as '#', so a buffer that was not passed can be shown untouched; a
    // TrackBuffer left at its default carries no text.
    std::memset(tracks, '#', sizeof tracks);
    TrackBuffer buffers[3];
    for (int i = 0; i < 3; ++i)
        if (c.given[i]) buffers[i].text = tracks[i];
    // A budget of 0 still makes one attempt, which is all that the single scripted exchange
    // allows.
    EXPECT_EQ(ReadStripeTracks(0, link, buffers[0], buffers[1], buffers[2]), kOk);
    EXPECT_EQ(SentCommands(), std::vector<Bytes>{PeripheralCommand(kRead, {c.mask})});
    for (int i = 0; i < 3; ++i) {
        if (c.given[i])
            EXPECT_STREQ(tracks[i], c.expected[i]) << "track " << i + 1;
        else
            EXPECT_EQ(tracks[i][0], '#') << "track " << i + 1;
    }
}

// Status byte 0x00, then a stray 'x' before any marker, then each track after its marker byte
// 0xF1, 0xF2 or 0xF3, running to the next marker or the end.
const Bytes kAllTracks = Concat({{0x00, 'x', 0xF1}, Text("%B1^A?"), {0xF2}, Text(";1=2?"), {0xF3}, Text(";3?")});

// A track that was not asked for is dropped even when the reply carries it, and a requested track
// missing from the reply comes back empty. A marker that appears again appends to that track, so
// "ab" then "cd" give "abcd".
INSTANTIATE_TEST_SUITE_P(
    Stripe, StripeTracks,
    ::testing::Values(TrackCase{"AllThree", {true, true, true}, kAllTracks, 7, {"%B1^A?", ";1=2?", ";3?"}},
                      TrackCase{"OnlyTrack2DropsTheOthers", {false, true, false}, kAllTracks, 2, {"", ";1=2?", ""}},
                      TrackCase{"Track1And3", {true, false, true}, kAllTracks, 5, {"%B1^A?", "", ";3?"}},
                      TrackCase{"ReplyStartingWithTrack2LeavesTrack1Empty",
                                {true, true, false},
                                Concat({{0x00, 0xF2}, Text(";12=34?")}),
                                3,
                                {"", ";12=34?", ""}},
                      TrackCase{"BytesBeforeAnyMarkerAreDropped",
                                {true, false, false},
                                Concat({{0x00}, Text("junk"), {0xF1}, Text("%B9")}),
                                1,
                                {"%B9", "", ""}},
                      TrackCase{"AMarkerAgainAppendsToThatTrack",
                                {true, false, false},
                                Concat({{0x00, 0xF1}, Text("ab"), {0xF3}, Text("zz"), {0xF1}, Text("cd")}),
                                1,
                                {"abcd", "", ""}}),
    [](const auto& param) { return std::string(param.param.name); });

// With no buffer at all, the call is refused before anything is sent, whatever the budget.
TEST_F(PeripheralLineTest, StripeReadWithoutBuffersSendsNothing) {
    EXPECT_EQ(ReadStripeTracks(10000, link, {}, {}, {}), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
}

struct BudgetCase {
    const char* name;
    int budgetMs;
    int attempts;
};

class StripeBudget : public PeripheralLineTest, public ::testing::WithParamInterface<BudgetCase> {};

// There is one attempt per started 10000 ms of budget, and at least one: 0 and -5 give 1, 10000
// gives 1, 10001 gives 2 and 25000 gives 3. Each reply is status 0x08 with no tracks, which counts
// as an attempt that read nothing, and a timeout leaves track2 as it was.
TEST_P(StripeBudget, MakesOneAttemptPerStartedTenSeconds) {
    const auto& c = GetParam();
    for (int i = 0; i < 5; ++i) Exchange(PeripheralCommand(kRead, {2}), {PeripheralReply({0x08})});
    char track2[16] = "untouched";
    EXPECT_EQ(ReadStripeTracks(c.budgetMs, link, {}, {track2}, {}), kTimeout);
    EXPECT_EQ(SentCommands().size(), static_cast<std::size_t>(c.attempts));
    EXPECT_STREQ(track2, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Stripe, StripeBudget,
                         ::testing::Values(BudgetCase{"Zero", 0, 1}, BudgetCase{"Negative", -5, 1},
                                           BudgetCase{"TenSeconds", 10000, 1}, BudgetCase{"JustOver", 10001, 2},
                                           BudgetCase{"TwentyFiveSeconds", 25000, 3}),
                         [](const auto& param) { return std::string(param.param.name); });

// A 20000 ms budget allows two attempts, so an empty first reply is followed by a second command
// whose reply fills track 1.
TEST_F(PeripheralLineTest, StripeReadGoesOnAfterAnEmptyAttempt) {
    Exchange(PeripheralCommand(kRead, {1}), {PeripheralReply({})});  // nothing at all: no card either
    Exchange(PeripheralCommand(kRead, {1}), {PeripheralReply(Concat({{0x00, 0xF1}, Text("%B5")}))});
    char track1[16];
    EXPECT_EQ(ReadStripeTracks(20000, link, {track1}, {}, {}), kOk);
    EXPECT_STREQ(track1, "%B5");
}

// A line failure (reply flag 0x01) ends the read on the first attempt, though 50000 ms would allow
// five.
TEST_F(PeripheralLineTest, StripeReadReturnsALineFailureAtOnce) {
    Exchange(PeripheralCommand(kRead, {1}), {PeripheralReply({}, 0x01)});
    char track1[16];
    EXPECT_EQ(ReadStripeTracks(50000, link, {track1}, {}, {}), kFailed);
    EXPECT_EQ(SentCommands().size(), 1u);
}

// A payload of 1025 bytes is over the 1024 allowed and gives kOverflow.
TEST_F(PeripheralLineTest, StripeReplyOver1024BytesIsTooLong) {
    Exchange(PeripheralCommand(kRead, {1}), {PeripheralReply(Bytes(1025, 0))});
    char track1[16];
    EXPECT_EQ(ReadStripeTracks(0, link, {track1}, {}, {}), kOverflow);
}

// A TrackBuffer can carry a size. A track that does not fit with its terminator is set to an empty
// string without writing past that size, tracks that fit are still filled, and the call returns
// kOverflow.
TEST_F(PeripheralLineTest, SizedTrackTooLongIsLeftEmptyAndTheOthersFilled) {
    Exchange(PeripheralCommand(kRead, {3}),
             {PeripheralReply(Concat({{0x00, 0xF1}, Text("%B12345"), {0xF2}, Text(";12=?")}))});
    // The array has 8 bytes but only 7 are given, so byte 7 must keep its '#'.
    char track1[8];
    std::memset(track1, '#', sizeof track1);
    char track2[6];
    // "%B12345" needs 8 bytes with its zero; ";12=?" fits 6 exactly.
    EXPECT_EQ(ReadStripeTracks(0, link, {track1, 7}, {track2, 6}, {}), kOverflow);
    EXPECT_STREQ(track1, "");
    EXPECT_EQ(track1[7], '#');  // nothing written past the given size
    EXPECT_STREQ(track2, ";12=?");
}

// A size of 0 is refused before any command is sent.
TEST_F(PeripheralLineTest, SizedTrackOfSizeZeroIsRefused) {
    char track1[4];
    EXPECT_EQ(ReadStripeTracks(0, link, {track1, 0}, {}, {}), kInvalidArgument);
    EXPECT_TRUE(line.written().empty());
}

// ---- Financial card ------------------------------------------------------

struct CardCase {
    const char* name;
    const char* track1;
    const char* track2;
    int result;
    // The fields default to empty and zero; failing rows leave them unset, since fields are
    // compared only on kOk.
    const char* pan = "";
    const char* cardholder = "";
    int year = 0;
    int month = 0;
    const char* serviceCode = "";
    const char* discretionary = "";
};

class FinancialCard : public ::testing::TestWithParam<CardCase> {};

TEST_P(FinancialCard, SplitsTheTracksIntoTheRecord) {
    const auto& c = GetParam();
    FinancialCardRecord record;
    // Filling with 0x5A makes any field the parser leaves unwritten show up in the comparisons.
    std::memset(&record, 0x5A, sizeof record);
    EXPECT_EQ(ParseFinancialCard(c.track1, c.track2, &record), c.result);
    if (c.result != kOk) return;
    EXPECT_STREQ(record.pan, c.pan);
    EXPECT_STREQ(record.name, c.cardholder);
    EXPECT_EQ(record.year, c.year);
    EXPECT_EQ(record.month, c.month);
    EXPECT_STREQ(record.serviceCode, c.serviceCode);
    EXPECT_STREQ(record.discretionary, c.discretionary);
}

const char* const kPan16 = "4111111111111111";

// Track 1 is %B, the number, ^, the name, ^, then a YYMM expiry, a three-digit service code,
// discretionary data and ?; track 2 is ;, the number, = and the same tail. Years 80 and above map
// to 19xx and lower ones to 20xx, so 80 gives 1980 and 79 gives 2079. With both tracks, all but
// the name come from track 2. Null and empty tracks count as absent. The limits are 19 digits, 27
// name characters and 39 discretionary characters.
INSTANTIATE_TEST_SUITE_P(
    Stripe, FinancialCard,
    ::testing::Values(
        CardCase{"Track1Alone", "%B4111111111111111^DOE/JANE^2512101123?", nullptr, kOk, kPan16, "DOE/JANE", 2025, 12,
                 "101", "123"},
        CardCase{"Track2YearEighty", nullptr, ";4111111111111111=8006201999?", kOk, kPan16, "", 1980, 6, "201", "999"},
        CardCase{"Track2YearSeventyNine", "", ";4111111111111111=7901101?", kOk, kPan16, "", 2079, 1, "101", ""},
        CardCase{"BothTracksTakeNumberAndExpiryFromTrack2", "%B999^SMITH/J^1111111ABC?", ";4111111111111111=3003702X?",
                 kOk, kPan16, "SMITH/J", 2030, 3, "702", "X"},
        CardCase{"NeitherTrackGivesAnEmptyRecord", nullptr, "", kOk, "", "", 0, 0, "", ""},
        CardCase{"LongestFieldsFit",
                 "%B1234567890123456789^ABCDEFGHIJKLMNOPQRSTUVWXYZA^2512101"
                 "123456789012345678901234567890123456789?",
                 nullptr, kOk, "1234567890123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZA", 2025, 12, "101",
                 "123456789012345678901234567890123456789"},
        CardCase{"Track1WithoutB", "%A4111^X^2512101?", nullptr, kNotSupported},
        CardCase{"Track2WithoutSemicolon", nullptr, "4111=2512101?", kNotSupported},
        CardCase{"Track1WithoutSecondCaret", "%B4111^DOE", nullptr, kNotSupported},
        CardCase{"Track2WithoutEquals", nullptr, ";4111", kNotSupported},
        CardCase{"NoEndSentinel", nullptr, ";4111=2512101123", kNotSupported},
        CardCase{"EndsInsideTheExpiry", nullptr, ";4111=25", kNotSupported},
        CardCase{"AccountNumberOver19", nullptr, ";12345678901234567890=2512101?", kNotSupported},
        CardCase{"NameOver27", "%B4111^ABCDEFGHIJKLMNOPQRSTUVWXYZAB^2512101?", nullptr, kNotSupported},
        CardCase{"DiscretionaryOver39", nullptr, ";4111=25121011234567890123456789012345678901234567890?",
                 kNotSupported},
        // The expiry is YYMM: four digits, a month of 01-12.
        CardCase{"ExpiryOfLetters", nullptr, ";4111111111111111=ABCD101?", kNotSupported},
        CardCase{"ExpiryOfLettersOnTrack1", "%B4111^DOE/JANE^ABCD101?", nullptr, kNotSupported},
        CardCase{"ExpiryMonth99", nullptr, ";4111111111111111=2599101?", kNotSupported},
        CardCase{"ExpiryMonth00", nullptr, ";4111111111111111=2500101?", kNotSupported},
        CardCase{"ExpiryMonth13", nullptr, ";4111111111111111=2513101?", kNotSupported},
        CardCase{"ExpiryYearNotDigits", nullptr, ";4111111111111111=2X12101?", kNotSupported},
        CardCase{"ExpiryWithASign", nullptr, ";4111111111111111=+512101?", kNotSupported},
        CardCase{"ExpiryMonth01", nullptr, ";4111111111111111=0001101?", kOk, kPan16, "", 2000, 1, "101", ""}),
    [](const auto& param) { return std::string(param.param.name); });

// One badly formed track fails the whole parse even when the other is valid, and the record keeps
// every byte; a null record gives kInvalidArgument.
TEST(FinancialCardForm, AWrongFormLeavesTheRecordUntouched) {
    FinancialCardRecord record;
    std::memset(&record, 0x5A, sizeof record);
    const FinancialCardRecord before = record;
    EXPECT_EQ(ParseFinancialCard("%A1^X^2512101?", ";1=2512101?", &record), kNotSupported);
    EXPECT_EQ(ParseFinancialCard("%B1^X^2512101?", "X", &record), kNotSupported);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
    EXPECT_EQ(ParseFinancialCard(";1=2512101?", nullptr, nullptr), kInvalidArgument);
}

// Unlike a wrong form, a name over 27 characters is caught after the record is cleared and the
// number copied, so pan holds 4111 while name and month stay zero.
TEST(FinancialCardForm, AFieldTooLongWritesNothingPastItsSlot) {
    FinancialCardRecord record;
    EXPECT_EQ(ParseFinancialCard("%B4111^ABCDEFGHIJKLMNOPQRSTUVWXYZAB^2512101?", nullptr, &record), kNotSupported);
    EXPECT_STREQ(record.pan, "4111");
    for (const char byte : record.name) EXPECT_EQ(byte, 0);  // the name was not copied at all
    EXPECT_EQ(record.month, 0);
}

struct FoldCase {
    int result;
    int read;
    int financial;
};

// Each row gives a result code and both expected folds: 0 stays 0, -9 gives -3 and -1, -8 gives -4
// and -1, -7 gives -2 twice, and -6, -1 and -21 give -1 in both.
TEST(StripeFolding, OlderFamilySummaries) {
    const FoldCase cases[] = {{0, 0, 0},    {-9, -3, -1}, {-8, -4, -1}, {-7, -2, -2},
                              {-6, -1, -1}, {-1, -1, -1}, {-21, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(peripherals::FoldStripeReadOld(c.result), c.read) << c.result;
        EXPECT_EQ(peripherals::FoldFinancialCardOld(c.result), c.financial) << c.result;
    }
}

}  // namespace
}  // namespace morvane::test
