/*
 * Tests the stripe reader, the barcode scanner, and every peripheral export on a printer without
 * the framed protocol, all against the virtual printer. A parameterized suite sends the same swipe
 * through the older MS calls and the newer quil_msr calls, and checks where their return codes
 * differ. Swipes and scans are queued either through the fixture's control text or through
 * PeripheralOptions given to Connect. The last test shares one raw connection across a table of
 * calls. It checks that each call sends only protocol probes and the sensor query used to sync.
 */
#include <cstring>
#include <string>

#include "peripheral_fixture.h"

namespace morvane::test {
namespace {

// The two tracks of one test card. The swipe control joins them, and the reader hands them back in
// separate buffers.
const std::string kTrack1 = "%B4111111111111111^DOE/JANE^2512101123?";
const std::string kTrack2 = ";4111111111111111=2512101999?";

enum class Family { kOld, kNew };

// Runs each test once per export family.
class StripeFamilies : public PeripheralTest, public ::testing::WithParamInterface<Family> {};

TEST_P(StripeFamilies, ReadsAQueuedSwipeAndParsesIt) {
    auto& printer = Connect();
    ASSERT_EQ(Control("swipe " + kTrack1 + kTrack2), "ok");
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::QueuedSwipes), 1u);

    char track1[128], track2[128], track3[128];
    // Filled with '#' so the check below proves ReadCard wrote an empty string into track 3.
    std::memset(track3, '#', sizeof track3);
    const bool older = GetParam() == Family::kOld;
    EXPECT_EQ(older ? MSReadCard(track1, track2, track3, 10000) : quil_msr_ReadCard(track1, track2, track3, 10000),
              MORVANE_OK);
    EXPECT_EQ(std::string(track1), kTrack1);
    EXPECT_EQ(std::string(track2), kTrack2);
    EXPECT_STREQ(track3, "");  // the card has no third track
    // Reading consumed the queued swipe.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::QueuedSwipes), 0u);

    FinancialCardRecord record;
    EXPECT_EQ(older ? MSProcessFinancialCard(track1, track2, &record)
                    : quil_msr_ProcessFinancialCard(track1, track2, &record),
              MORVANE_OK);
    EXPECT_STREQ(record.pan, "4111111111111111");
    EXPECT_STREQ(record.name, "DOE/JANE");
    // The expiry digits 2512 read as year 2025 and month 12, and the 101 after them becomes the
    // service code.
    EXPECT_EQ(record.year, 2025);
    EXPECT_EQ(record.month, 12);
    EXPECT_STREQ(record.serviceCode, "101");
    EXPECT_STREQ(record.discretionary, "999");  // from track 2

    // A track 1 that does not begin with %B is refused, and the two families use different codes
    // for it.
    EXPECT_EQ(older ? MSProcessFinancialCard("%A1^X^2512101?", nullptr, &record)
                    : quil_msr_ProcessFinancialCard("%A1^X^2512101?", nullptr, &record),
              older ? MORVANE_ERR_UNSUPPORTED_OLD : MORVANE_ERR_NOT_SUPPORTED);
}

TEST_P(StripeFamilies, NoCardWithinTheBudget) {
    Connect();  // the reader gives up after 300 ms per attempt
    char track2[64];
    const bool older = GetParam() == Family::kOld;
    // The 15000 budget covers many 300 ms attempts, yet with no swipe queued the older family
    // reports a general error and the newer one a timeout.
    EXPECT_EQ(older ? MSReadCard(nullptr, track2, nullptr, 15000) : quil_msr_ReadCard(nullptr, track2, nullptr, 15000),
              older ? MORVANE_ERR_GENERAL : MORVANE_ERR_TIMEOUT);
    // With no buffers and a zero budget, the older family returns the port error and the newer one
    // an argument error.
    EXPECT_EQ(older ? MSReadCard(nullptr, nullptr, nullptr, 0) : quil_msr_ReadCard(nullptr, nullptr, nullptr, 0),
              older ? MORVANE_ERR_PORT : MORVANE_ERR_ARGUMENT);
}

// Names the instances Old and New in the test names.
INSTANTIATE_TEST_SUITE_P(Stripe, StripeFamilies, ::testing::Values(Family::kOld, Family::kNew),
                         [](const auto& param) { return std::string(param.param == Family::kOld ? "Old" : "New"); });

TEST_F(PeripheralTest, SizedReadRefusesATrackLongerThanItsBuffer) {
    vp::PeripheralOptions peripherals;
    // Queues the swipe through the options before connecting, instead of through the control
    // channel.
    peripherals.swipes.push_back(*vp::ParseSwipe(kTrack1 + kTrack2));
    Connect(peripherals);
    char track1[16];
    char track2[64];
    // Track 1 is 39 characters and cannot fit 16 bytes, so the sized read reports overflow. It
    // leaves track 1 empty but still fills track 2.
    EXPECT_EQ(quil_msr_ReadCardSized(track1, sizeof track1, track2, sizeof track2, nullptr, 0, 0),
              MORVANE_ERR_OVERFLOW);
    EXPECT_STREQ(track1, "");
    EXPECT_EQ(std::string(track2), kTrack2);
}

TEST_F(PeripheralTest, ScansComeBackWithTheirTypeNames) {
    vp::PeripheralOptions peripherals;
    // One scan is queued by options (symbology 8, 12 digits) and one by control (72, 14 digits).
    // The option scan is answered first.
    peripherals.scans.push_back({8, "400638133393"});
    Connect(peripherals);
    ASSERT_EQ(Control("scan 72 40063813339312"), "ok");
    // A symbology that is not a number is refused with a usage text, and nothing is queued.
    EXPECT_EQ(Control("scan eight 1"), "error: scan needs a symbology number and data, such as scan 8 4006381333931");

    int32_t symbology = -1;
    uint8_t data[32] = {};
    char name[22];
    // Returns the data length, 12, and sets the symbology number.
    ASSERT_EQ(BarcodeScan(&symbology, data, sizeof data), 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 12), "400638133393");
    EXPECT_EQ(BarcodeType2Text(symbology, name), 0);
    EXPECT_STREQ(name, "UPCA");

    ASSERT_EQ(quil_bcr_ScanBarcode(&symbology, data, sizeof data), 14);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 14), "40063813339312");
    EXPECT_EQ(quil_bcr_Type2Text(symbology, name), 0);
    // Symbology 8 gives UPCA and 72 gives UPCA+2.
    EXPECT_STREQ(name, "UPCA+2");

    // Nothing left to scan: the scanner gives up with an empty answer.
    EXPECT_EQ(quil_bcr_ScanBarcode(&symbology, data, sizeof data), 0);
    // An unknown number such as 13 gives an empty name and still returns 0.
    EXPECT_EQ(quil_bcr_Type2Text(13, name), 0);
    EXPECT_STREQ(name, "");
    // A null name buffer is an argument error.
    EXPECT_EQ(quil_bcr_Type2Text(8, nullptr), MORVANE_ERR_ARGUMENT);
}

// ---- A printer without the framed protocol has no peripherals -----------

struct RawCase {
    const char* name;
    int32_t (*call)();
    int32_t expected;
};

// These are globals so the table's captureless lambdas, which convert to plain function pointers,
// can still pass buffers.
char gTrack[64];
FinancialCardRecord gRecord;
int32_t gSymbology;
uint8_t gData[16];

// Each entry names a call, wraps it with fixed arguments and gives the code expected on a raw
// printer. The stripe reads time out, and the other older calls report their unsupported code or a
// general error. The other newer calls report not-supported or no-reader.
const RawCase kRawCases[] = {
    {"MSReadCard", [] { return MSReadCard(gTrack, nullptr, nullptr, 0); }, MORVANE_ERR_TIMEOUT},
    {"quil_msr_ReadCard", [] { return quil_msr_ReadCard(gTrack, nullptr, nullptr, 0); }, MORVANE_ERR_TIMEOUT},
    {"quil_msr_ReadCardSized", [] { return quil_msr_ReadCardSized(gTrack, sizeof gTrack, nullptr, 0, nullptr, 0, 0); },
     MORVANE_ERR_TIMEOUT},
    {"quil_msr_ProcessFinancialCard", [] { return quil_msr_ProcessFinancialCard(";1=2512101?", nullptr, &gRecord); },
     MORVANE_ERR_TIMEOUT},
    {"SCOpen", [] { return SCOpen(); }, MORVANE_ERR_UNSUPPORTED_OLD},
    {"quil_scr_SetPowerOn", [] { return quil_scr_SetPowerOn(); }, MORVANE_ERR_NOT_SUPPORTED},
    {"quil_mfr_SetPowerOn", [] { return quil_mfr_SetPowerOn(); }, MORVANE_ERR_NOT_SUPPORTED},
    {"MFInit", [] { return MFInit(); }, MORVANE_ERR_UNSUPPORTED_OLD},
    {"BarcodeScan", [] { return BarcodeScan(&gSymbology, gData, sizeof gData); }, MORVANE_ERR_UNSUPPORTED_OLD},
    {"quil_bcr_ScanBarcode", [] { return quil_bcr_ScanBarcode(&gSymbology, gData, sizeof gData); },
     MORVANE_ERR_NOT_SUPPORTED},
    // Without a powered reader the rest fail before any check.
    {"SCClose", [] { return SCClose(); }, MORVANE_ERR_UNSUPPORTED_OLD},
    {"quil_scr_Select", [] { return quil_scr_Select(0); }, MORVANE_ERR_NO_READER},
    {"quil_mfr_Halt", [] { return quil_mfr_Halt(); }, MORVANE_ERR_NO_READER},
    {"MFHaltCard", [] { return MFHaltCard(); }, MORVANE_ERR_UNSUPPORTED_OLD},
    {"MFRequestCard", [] { return MFRequestCard(1, nullptr); }, MORVANE_ERR_GENERAL},
    {"MFWriteValue", [] { return MFWriteValue(4, 1); }, MORVANE_ERR_GENERAL},
};

// One connection for the whole table: every framed check costs a probe
// that a raw printer leaves unanswered for a second.
TEST_F(VirtualPrinterTest, RawPrinterHasNoPeripherals) {
    // false starts the HX-41 without the framed protocol.
    auto& printer = StartPrinter("HX-41", false);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    // The framed protocol probe, which each check sends and a raw printer leaves unanswered.
    const Bytes probe{0, 0, 0, 0};
    for (const RawCase& c : kRawCases) {
        SCOPED_TRACE(c.name);
        // Syncing before clearing keeps the previous case's bytes out of this case's log.
        SyncWithPrinter();
        printer.ClearLog();
        EXPECT_EQ(c.call(), c.expected);
        SyncWithPrinter();
        // Only protocol probes and the sync query went out: no peripheral command.
        Bytes line = printer.Inspect(&vp::PrinterView::Received, 0);
        // Strips any number of leading probes. What remains must be the sync's sensor query alone.
        while (line.size() >= 4 && Bytes(line.begin(), line.begin() + 4) == probe)
            line.erase(line.begin(), line.begin() + 4);
        EXPECT_EQ(line, (Bytes{0x1B, 0x76}));
    }
}

}  // namespace
}  // namespace morvane::test
