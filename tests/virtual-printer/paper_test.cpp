// The paper roll and the cover: the sensor byte, printing that stops when
// the paper runs out or the cover opens, what arrives meanwhile kept and
// printed once paper is loaded, and a full buffer that makes the printer busy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host_line.h"
#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"
#include "paper_roll.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::HostLine;
using testing::Text;

// Frame arguments as Send and Sensor use them: kData carries print bytes, and a kFetch frame is
// answered with five bytes whose last is the result of the preceding sensor request.
constexpr uint8_t kPrinter = 1;
constexpr uint8_t kData = 2;
constexpr uint8_t kFetch = 3;
const Bytes kSensorRequest{0x1B, 0x76};
// kBusy differs from kAck only in its second byte.
const Bytes kAck{0x81, 0x00, 0x00, 0x00};
const Bytes kBusy{0x81, 0x02, 0x00, 0x00};
constexpr int kLineDots = 30;  // a line feed at the power-on line spacing

// One roll scenario: length and near-end mark in millimetres (length 0 is endless with no dots
// counted, near end -1 takes the default fifth), dots advanced, changes applied in order, then the
// expected sensor byte and dots left (-1 when endless).
struct RollCase {
    const char* name;
    int lengthMm;
    int nearEndMm;
    int advanceDots;
    std::vector<PaperChange> changes;
    uint8_t sensorBits;
    long long leftDots;
};

class Rolls : public ::testing::TestWithParam<RollCase> {};

TEST_P(Rolls, SensorBitsFollowThePaperAndTheCover) {
    const RollCase& c = GetParam();
    PaperRoll roll(c.lengthMm, c.nearEndMm);
    roll.Advance(c.advanceDots);
    for (const PaperChange change : c.changes) roll.Change(change);
    EXPECT_EQ(roll.SensorBits(), c.sensorBits);
    EXPECT_EQ(roll.LeftDots(), c.leftDots);
    EXPECT_EQ(roll.Stopped(), (c.sensorBits & (PaperRoll::kOutBits | PaperRoll::kCoverOpenBit)) != 0);
}

// At 8 dots a millimetre, 639 of 800 dots leave 161, one above the 160-dot mark, so no bits are
// set, while 640 reaches it; a 50 mm mark is 400 dots, reached with 400 left; advancing 5000 stops
// at 0; a load restores all 800 but does not close an open cover.
INSTANTIATE_TEST_SUITE_P(
    PaperRoll, Rolls,
    ::testing::Values(
        RollCase{"EndlessNeverRunsOut", 0, -1, 1'000'000, {}, 0x00, -1},
        RollCase{"EndlessToldOut", 0, -1, 0, {PaperChange::kOut}, 0x0F, -1},
        RollCase{"EndlessToldNearEnd", 0, -1, 0, {PaperChange::kNearEnd}, 0x03, -1},
        // 100 mm is 800 dots; near end at a fifth, 160 dots left.
        RollCase{"AboveNearEnd", 100, -1, 639, {}, 0x00, 161}, RollCase{"AtNearEnd", 100, -1, 640, {}, 0x03, 160},
        RollCase{"OwnNearEnd", 100, 50, 400, {}, 0x03, 400}, RollCase{"RunOut", 100, -1, 800, {}, 0x0F, 0},
        RollCase{"NoFurtherThanTheEnd", 100, -1, 5000, {}, 0x0F, 0},
        RollCase{"LoadedAfresh", 100, -1, 800, {PaperChange::kLoad}, 0x00, 800},
        RollCase{"CoverOpen", 0, -1, 0, {PaperChange::kCoverOpen}, 0x20, -1},
        RollCase{"CoverClosedAgain", 0, -1, 0, {PaperChange::kCoverOpen, PaperChange::kCoverClose}, 0x00, -1},
        RollCase{"LoadLeavesTheCoverOpen", 0, -1, 0, {PaperChange::kCoverOpen, PaperChange::kLoad}, 0x20, -1}),
    [](const auto& row) { return std::string(row.param.name); });

// Two bytes per line, a letter and a line feed, so Lines(5, 'a') is 10 bytes.
Bytes Lines(int count, char letter) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(letter));
        bytes.push_back('\n');
    }
    return bytes;
}

// The printed characters, line feeds left out; they stay logged when the
// receipt they were on ends.
std::string PrintedText(const VirtualPrinter& printer) {
    std::string text;
    for (const uint8_t byte : printer.Inspect(&PrinterView::Printed))
        if (byte != '\n') text += static_cast<char>(byte);
    return text;
}

class FramedPaperTest : public ::testing::Test {
protected:
    void Open(Options options) {
        printer_ = std::make_unique<VirtualPrinter>(std::move(options));
        ASSERT_TRUE(printer_->Start());
        host_ = std::make_unique<HostLine>(printer_->DevicePath());
        ASSERT_TRUE(host_->IsOpen());
    }
    Bytes Send(const Bytes& payload) {
        EXPECT_TRUE(host_->Write(Frame(kPrinter, kData, payload)));
        return host_->Read(4);
    }
    uint8_t Sensor() {
        EXPECT_EQ(Send(kSensorRequest), kAck);
        EXPECT_TRUE(host_->Write(Frame(kPrinter, kFetch)));
        const Bytes reply = host_->Read(5);
        // A short fetch reply gives 0xEE, which no sensor byte expected here equals, so the check
        // fails visibly.
        return reply.size() == 5 ? reply[4] : 0xEE;
    }

    std::unique_ptr<VirtualPrinter> printer_;
    std::unique_ptr<HostLine> host_;
};

TEST_F(FramedPaperTest, RunningOutStopsPrintingKeepsTheRestAndALoadPrintsIt) {
    Options options;
    options.paperLengthMm = 10;  // 80 dots: three lines of 30 use it up
    Open(options);
    EXPECT_EQ(Send(Lines(5, 'a')), kAck);
    // Two lines use 60 of the 80 dots and the third the last 20; printing then stops with two
    // lines unprinted.
    EXPECT_EQ(PrintedText(*printer_), "aaa");
    EXPECT_TRUE(printer_->Inspect(&PrinterView::PaperOut));
    // The two unprinted lines, two bytes each.
    EXPECT_EQ(printer_->Inspect(&PrinterView::HeldBytes), 4u);
    // The sensor query is answered while stopped: the host learns why.
    EXPECT_EQ(Sensor(), 0x0F);
    const Bytes cut{0x1B, 0x69};
    EXPECT_EQ(Send(cut), kAck);
    // The cut queues behind the held lines instead of happening.
    EXPECT_EQ(printer_->Inspect(&PrinterView::Cuts), 0);

    // A fresh roll: the two kept lines and the cut print, in order.
    printer_->ChangePaper(PaperChange::kLoad);
    EXPECT_EQ(PrintedText(*printer_), "aaaaa");
    EXPECT_EQ(printer_->Inspect(&PrinterView::Cuts), 1);
    EXPECT_EQ(printer_->Inspect(&PrinterView::HeldBytes), 0u);
    // The fresh 80-dot roll has printed two 30-dot lines, leaving 20.
    EXPECT_EQ(printer_->Inspect(&PrinterView::PaperLeftDots), 80 - 2 * kLineDots);
    EXPECT_EQ(Sensor(), 0x00);
}

TEST_F(FramedPaperTest, AnOpenCoverStopsPrintingUntilItCloses) {
    Open({});
    printer_->ChangePaper(PaperChange::kCoverOpen);
    EXPECT_EQ(Send(Concat({Lines(1, 'x'), {0x1B, 0x69}})), kAck);  // a line and a cut
    EXPECT_EQ(PrintedText(*printer_), "");
    EXPECT_EQ(printer_->Inspect(&PrinterView::Cuts), 0);
    EXPECT_EQ(Sensor(), 0x20);
    printer_->ChangePaper(PaperChange::kCoverClose);
    // Closing the cover releases the held line and the cut without any load.
    EXPECT_EQ(printer_->Inspect(&PrinterView::Cuts), 1);
    EXPECT_EQ(Sensor(), 0x00);
}

TEST_F(FramedPaperTest, AFullBufferAnswersBusyAndTakesNothingUntilPrintingGoesOn) {
    Options options;
    options.heldLimit = 8;
    Open(options);
    printer_->ChangePaper(PaperChange::kOut);
    EXPECT_EQ(Send(Lines(5, 'a')), kAck);  // 10 bytes kept: the buffer is now full
    // The first frame was taken whole although it went past the limit of 8; with the buffer over
    // the limit this one is refused and not kept, as HeldBytes staying at 10 shows.
    EXPECT_EQ(Send(Lines(1, 'b')), kBusy);
    EXPECT_EQ(printer_->Inspect(&PrinterView::HeldBytes), 10u);
    printer_->ChangePaper(PaperChange::kLoad);
    // The load printed the held lines and emptied the buffer; the refused 'b' was never kept, so
    // this resent one prints once.
    EXPECT_EQ(Send(Lines(1, 'b')), kAck);
    EXPECT_EQ(PrintedText(*printer_), "aaaaab");
}

TEST(RawPaperTest, ABusyRawPrinterLeavesTheBytesOnTheLineAndLosesNone) {
    Options options;
    options.framed = false;
    options.heldLimit = 8;
    VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start());
    HostLine host(printer.DevicePath());
    ASSERT_TRUE(host.IsOpen());
    printer.ChangePaper(PaperChange::kOut);
    ASSERT_TRUE(host.Write(Lines(10, 'a')));
    // All 20 bytes of the first write are read before the printer stops reading at the limit.
    ASSERT_TRUE(printer.WaitForReceived(0, 20, testing::kPatience));
    ASSERT_TRUE(host.Write(Lines(10, 'b')));
    // The printer reads no more while busy: the second lines stay on the line.
    EXPECT_FALSE(printer.WaitForReceived(0, 21, std::chrono::milliseconds(200)));
    printer.ChangePaper(PaperChange::kLoad);
    // After the load, the 20 bytes left on the line are read too, and all forty print in order.
    ASSERT_TRUE(printer.WaitForReceived(0, 40, testing::kPatience));
    EXPECT_EQ(PrintedText(printer), "aaaaaaaaaabbbbbbbbbb");
}

// Control commands reach the same roll as ChangePaper: out (0x0F) and cover open (0x20) combine in
// the sensor byte as 0x2F, load and cover-close clear both, and an argument to a command that
// takes none is an error.
TEST(PaperControl, CommandsChangeThePaperAndStatusTellsIt) {
    VirtualPrinter printer(Options{});
    EXPECT_EQ(RunControlCommand(printer, "paper-near-end"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "status"), "ok swipes=0 scans=0 paper=near-end cover=closed held=0");
    EXPECT_EQ(RunControlCommand(printer, "paper-out"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "cover-open"), "ok");
    EXPECT_EQ(printer.Inspect(&PrinterView::SensorByte), 0x2F);
    EXPECT_EQ(RunControlCommand(printer, "status"), "ok swipes=0 scans=0 paper=out cover=open held=0");
    EXPECT_EQ(RunControlCommand(printer, "paper-load"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "cover-close"), "ok");
    EXPECT_EQ(printer.Inspect(&PrinterView::SensorByte), 0x00);
    EXPECT_EQ(RunControlCommand(printer, "paper-out now"), "error: paper-out takes no argument");
}

}  // namespace
}  // namespace morvane::virtualprinter
