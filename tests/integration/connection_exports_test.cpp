/*
 * Drives the printer connection exports of both the older Prn family and the newer quil family
 * against a virtual printer on the pty, over framed and raw lines. Each test starts a printer
 * through the VirtualPrinterTest fixture, opens it, then checks result codes and what the printer
 * logged. Several tests open with one family and query with the other, because both families share
 * one connection and one printer object. Failure paths cover a missing device, a silent printer,
 * an unrecognised identity, a busy printer and a hangup.
 */
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>

#include "vp_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

// Byte sequences that the open-sequence test expects to see on the line, in the order set by the
// comment in that test.
const Bytes kIdentify{0x1B, 0x5A};
const Bytes kReset{0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00};
const Bytes kSensorQuery{0x1B, 0x76};

enum class Family { kOld, kNew };

// Both families open with flag 0, so the only difference between cases is which export performs
// the open.
int32_t Open(Family family, int port = 7, int speed = 115200) {
    return family == Family::kOld ? PrnOpen(port, speed, 0) : quil_OpenPrinter(port, speed, 0);
}

struct OpenCase {
    const char* name;
    const char* model;
    bool framed;
    Family family;
    // Empty for models and families where the older open adds nothing between the resets.
    Bytes extra;  // what the older open adds for the model
};

class OpenSequence : public VirtualPrinterTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenSequence, IdentifiesTheModelAndResetsThePrinter) {
    const auto& c = GetParam();
    // The line is framed or raw, as the case selects; in raw mode the test also checks that the
    // line begins with the protocol probe.
    auto& printer = StartPrinter(c.model, c.framed);
    ASSERT_EQ(Open(c.family), MORVANE_OK);
    SyncWithPrinter();

    PrinterInfo info{};
    ASSERT_EQ(quil_GetPrinterInfo(&info), MORVANE_OK);
    EXPECT_EQ(info.model, vp::ModelIndexByName(c.model));
    EXPECT_EQ(PrnGetPrinterModel(), info.model);
    EXPECT_EQ(info.firmwareVersion, 100);
    // Identify, reset by the new object, reset by the open, the older
    // family's extras, reset at the start of the connection.
    EXPECT_EQ(PrinterBytes(), Concat({kIdentify, kReset, kReset, c.extra, kReset, kSensorQuery}));
    // A single identity request means the model answered the first query without needing a retry.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::IdentityRequests), 1);
    if (!c.framed) {
        const Bytes line = printer.Inspect(&vp::PrinterView::Received, 0);
        ASSERT_GE(line.size(), 4u);
        EXPECT_EQ(Bytes(line.begin(), line.begin() + 4), (Bytes{0, 0, 0, 0}));  // the protocol probe
    }
}

INSTANTIATE_TEST_SUITE_P(
    ModelsAndFamilies, OpenSequence,
    ::testing::Values(OpenCase{"FramedNewHX41", "HX-41", true, Family::kNew, {}},
                      OpenCase{"FramedOldHX41", "HX-41", true, Family::kOld, {0x1B, 0x23, 0x00}},
                      OpenCase{"RawNewHX41", "HX-41", false, Family::kNew, {}},
                      OpenCase{"RawOldHX41", "HX-41", false, Family::kOld, {0x1B, 0x23, 0x00}},
                      OpenCase{"FramedOldZL13", "ZL-13", true, Family::kOld, {0x1B, 0x58, 0x03}},
                      OpenCase{"RawOldZL71", "ZL-71", false, Family::kOld, {0x1B, 0x58, 0x02, 0x1B, 0x23, 0x00}},
                      OpenCase{"FramedOldRQ8", "RQ-8", true, Family::kOld, {}},
                      OpenCase{"FramedNewZL72", "ZL-72", true, Family::kNew, {}}),
    CaseName());

TEST_F(VirtualPrinterTest, EveryIdentifiableModelOpens) {
    for (const char* model :
         {"MQ-21", "MQ-22", "MQ-23", "RQ-8", "HX-41", "HX-43", "ZL-11", "ZL-13", "ZL-31", "ZL-71", "ZL-72", "HX-44"}) {
        // Each pass closes the port and resets printer_ first, so this starts a fresh printer for
        // the next model on the same port.
        StartPrinter(model, true);
        ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK) << model;
        EXPECT_EQ(quil_GetPrinterModel(), vp::ModelIndexByName(model)) << model;
        quil_ClosePrinter();
        printer_.reset();
    }
}

TEST_F(VirtualPrinterTest, NoPrinterCodesOfBothFamilies) {
    PrinterInfo info{};
    const std::uint8_t byte = 0;
    // With nothing open, the older family answers -1 everywhere and the newer one answers -6.
    // Closing still returns 0 in both families.
    EXPECT_EQ(PrnSensors(), -1);
    EXPECT_EQ(PrnPaperWidth(), -1);
    EXPECT_EQ(PrnGetPrinterModel(), -1);
    EXPECT_EQ(PrnGetPrinterInfo(&info), -1);
    EXPECT_EQ(quil_GetPrinterSensors(), -6);
    EXPECT_EQ(quil_PrintSelfTest(), -6);
    EXPECT_EQ(quil_WriteBuffer(&byte, 1), -6);
    EXPECT_EQ(quil_GetPaperWidth(), -6);
    EXPECT_EQ(quil_GetPrinterModel(), -6);
    EXPECT_EQ(quil_GetPrinterInfo(&info), -6);
    EXPECT_EQ(PrnClose(), 0);
    EXPECT_EQ(quil_ClosePrinter(), 0);
}

class BothLines : public VirtualPrinterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BothLines, SensorsComeBackAsSignedBytes) {
    auto& printer = StartPrinter("HX-41", GetParam());
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    const struct {
        std::uint8_t sensor;
        int older, newer;
    } cases[] = {{0x00, 0, 0}, {0x12, 0x12, 0x12}, {0x80, -128, -128}, {0xFA, -1, -6}, {0xFF, -1, -1}};
    for (const auto& c : cases) {
        printer.SetSensorByte(c.sensor);
        EXPECT_EQ(PrnSensors(), c.older) << int(c.sensor);
        EXPECT_EQ(quil_GetPrinterSensors(), c.newer) << int(c.sensor);
    }
}

TEST_P(BothLines, SelfTestAndRawBytesReachThePrinter) {
    auto& printer = StartPrinter("ZL-31", GetParam());
    // The open uses flag 1 here, unlike the other tests, which use 0.
    ASSERT_EQ(PrnOpen(kPort, kSpeed, 1), MORVANE_OK);
    SyncWithPrinter();
    // Clearing the log drops the bytes the open sent, so only the self-test and the text remain to
    // be compared.
    printer.ClearLog();
    EXPECT_EQ(quil_PrintSelfTest(), MORVANE_OK);
    const Bytes text{'H', 'e', 'l', 'l', 'o', '\n'};
    EXPECT_EQ(quil_WriteBuffer(text.data(), static_cast<int32_t>(text.size())), MORVANE_OK);
    // A zero-length write succeeds and adds no bytes, while a null buffer with a nonzero length is
    // refused.
    EXPECT_EQ(quil_WriteBuffer(text.data(), 0), MORVANE_OK);
    EXPECT_EQ(quil_WriteBuffer(nullptr, 5), MORVANE_ERR_ARGUMENT);
    // The wait is for 8 bytes in all: the two self-test bytes followed by the six bytes of
    // "Hello\n".
    ASSERT_TRUE(printer.WaitForReceived(GetParam() ? 1 : 0, 8, std::chrono::seconds(2)));
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::SelfTests), 1);
    EXPECT_EQ(PrinterBytes(), Concat({{0x1B, 0x2E}, text}));
}

TEST_P(BothLines, APrinterThatAnswersOnlyTheSecondQueryIsIdentified) {
    auto& printer = StartPrinter("ZL-11", GetParam());
    vp::Faults faults;
    // The printer ignores the first identity request, so the open must ask again, which brings the
    // count to 2.
    faults.ignoreIdentityRequests = 1;
    printer.SetFaults(faults);
    ASSERT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::IdentityRequests), 2);
    EXPECT_EQ(PrnGetPrinterModel(), 6);
}

TEST_P(BothLines, UnrecognisedPrinterLeavesThePortOpen) {
    vp::Options options;
    options.framed = GetParam();
    options.identityName = "ACME RECEIPT 9000";
    StartPrinter(options);
    // The open fails but leaves the port open. The next open from either family is then refused,
    // and only after PrnClose does the newer open reach the identity check again.
    EXPECT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_ERR_UNSUPPORTED_OLD);
    EXPECT_EQ(PrnSensors(), -1);               // no printer object
    EXPECT_EQ(PrnOpen(kPort, kSpeed, 0), -1);  // the port is still open
    EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_ERR_PORT_OPEN);
    EXPECT_EQ(PrnClose(), 0);
    EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_ERR_NOT_SUPPORTED);
}

INSTANTIATE_TEST_SUITE_P(FramedAndRaw, BothLines, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Framed" : "Raw"; });

// A refused second open leaves the connection as it was, whatever speed and
// flow flag it asks for: a flag of 0 must not switch on XON/XOFF, which
// would swallow the sensor byte 0x13.
TEST_F(VirtualPrinterTest, SecondOlderOpenFailsAndKeepsTheConnection) {
    auto& printer = StartPrinter("HX-44", true);
    ASSERT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_OK);
    EXPECT_EQ(PrnOpen(kPort, 57600, 1), -1);
    EXPECT_EQ(PrnOpen(kPort, 9600, 0), -1);
    printer.SetSensorByte(0x13);
    EXPECT_EQ(PrnSensors(), 0x13);
    // The paper width follows the model: 832 here for HX-44, against 384 for HX-41 in the close
    // test.
    EXPECT_EQ(quil_GetPaperWidth(), 832);
}

TEST_F(VirtualPrinterTest, SecondNewerOpenFailsAndKeepsThePrinterObject) {
    auto& printer = StartPrinter("HX-43", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    EXPECT_EQ(quil_OpenPrinter(kPort, 9600, 0), MORVANE_ERR_PORT_OPEN);
    printer.SetSensorByte(0x13);
    EXPECT_EQ(quil_GetPrinterSensors(), 0x13);
    EXPECT_EQ(PrnSensors(), 0x13);
    EXPECT_EQ(quil_PrintSelfTest(), 0);
}

TEST_F(VirtualPrinterTest, CloseThenUse) {
    StartPrinter("HX-41", true);
    ASSERT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_OK);
    EXPECT_EQ(PrnClose(), 0);
    // The object stays: queries answer, commands fail at the closed port.
    EXPECT_EQ(PrnPaperWidth(), 384);
    EXPECT_EQ(PrnSensors(), -1);
    // After PrnClose, the newer sensor query answers -6, the same code it gives when no printer
    // was ever opened.
    EXPECT_EQ(quil_GetPrinterSensors(), -6);
    EXPECT_LT(quil_PrintSelfTest(), 0);

    ASSERT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_OK);
    // quil_ClosePrinter also drops the printer object, so even the paper width query now fails,
    // unlike after PrnClose.
    EXPECT_EQ(quil_ClosePrinter(), 0);
    EXPECT_EQ(PrnSensors(), -1);
    EXPECT_EQ(PrnPaperWidth(), -1);
    EXPECT_EQ(quil_GetPrinterSensors(), -6);
}

#if defined(_WIN32)
TEST_F(VirtualPrinterTest, TheConnectedDeviceIsHeldExclusively) {
    GTEST_SKIP() << "Wine does not hold a COM port exclusively (a second CreateFile succeeds); "
                    "Windows' own drivers refuse a second open";
}
#else
TEST_F(VirtualPrinterTest, TheConnectedDeviceIsHeldExclusively) {
    StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    // O_NONBLOCK keeps the open from blocking on the terminal. If the exclusive flag refuses this
    // open, fd is negative and the lock check is skipped.
    const int fd = ::open(printer_->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {  // root passes the terminal's exclusive flag; the lock still holds
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
    quil_ClosePrinter();
    // Once the printer is closed, the device must open and lock again, which shows the lock was
    // released.
    const int again = ::open(printer_->DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(again, 0);
    EXPECT_EQ(flock(again, LOCK_EX | LOCK_NB), 0);
    ::close(again);
}

#endif

TEST_F(VirtualPrinterTest, MissingDeviceCannotBeOpened) {
    // Port 7 is pointed at a path that does not exist. The older family reports this as -1 and the
    // newer one as MORVANE_ERR_PORT.
    MapPort(kPort, "/dev/does-not-exist");
    EXPECT_EQ(PrnOpen(kPort, kSpeed, 0), -1);
    EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_ERR_PORT);
    MapPort(kPort, "/dev/null");  // exists, but is no serial line
    EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_ERR_PORT);
    EXPECT_EQ(quil_OpenPrinter(0, kSpeed, 0), MORVANE_ERR_PORT);  // port 0 has no default device
}

TEST_F(VirtualPrinterTest, SilentPrinterGivesNoIdentityAndClosesThePort) {
    vp::Options options;
    auto& printer = StartPrinter(options);
    vp::Faults faults;
    faults.silent = true;
    printer.SetFaults(faults);
    EXPECT_EQ(PrnOpen(kPort, kSpeed, 0), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_ERR_TIMEOUT);  // not -5: the port was closed
    // The printer logs no identity request at all while it is silent.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::IdentityRequests), 0);
}

TEST_F(VirtualPrinterTest, BusyPrinterGetsTheDataAgain) {
    auto& printer = StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    printer.ClearLog();
    vp::Faults faults;
    faults.busyReplies = 3;
    printer.SetFaults(faults);
    Bytes data(5000);
    // Multiplying by 7 and truncating to a byte gives a varied pattern, so misplaced or repeated
    // chunks would show up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(quil_WriteBuffer(data.data(), 5000), MORVANE_OK);
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Received, 1), data);
    // The first chunk is refused three times, then all three go through.
    EXPECT_EQ(printer.Inspect(&vp::PrinterView::Frames).size(), 3u + 3u);
}

TEST_F(VirtualPrinterTest, APrinterThatGoesAwayFailsCleanly) {
    auto& printer = StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    printer.HangUp();
    // After the hangup, the newer family returns a negative code and the older one returns -1.
    EXPECT_LT(quil_GetPrinterSensors(), 0);
    EXPECT_LT(quil_PrintSelfTest(), 0);
    EXPECT_EQ(PrnSensors(), -1);
}

}  // namespace
}  // namespace morvane::test
