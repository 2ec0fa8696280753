// Driving the virtual printer's peripherals from outside: the swipe and
// scan texts and the control commands, and the peripherals as the host
// reaches them over the framed line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_line.h"
#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::HostLine;
using testing::Text;

struct SwipeCase {
    const char* name;
    const char* text;
    bool valid;
    const char* tracks[3];
};

class SwipeTexts : public ::testing::TestWithParam<SwipeCase> {};

TEST_P(SwipeTexts, SplitAtTheEndSentinels) {
    const auto& c = GetParam();
    const auto swipe = ParseSwipe(c.text);
    ASSERT_EQ(swipe.has_value(), c.valid);
    if (!c.valid) return;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(swipe->tracks[i], c.tracks[i]) << "track " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Control, SwipeTexts,
    ::testing::Values(SwipeCase{"TwoTracks", "%B1^A^2512101?;1=2512101?", true, {"%B1^A^2512101?", ";1=2512101?", ""}},
                      SwipeCase{"ThreeTracksWithBlanks", " %B1^A^2?  ;2=3? ;9? ", true, {"%B1^A^2?", ";2=3?", ";9?"}},
                      SwipeCase{"Track2Alone", ";4111=2512?", true, {"", ";4111=2512?", ""}},
                      SwipeCase{"NoEndSentinel", "%B1^A^2512101", false, {}},
                      SwipeCase{"UnknownStart", "X1?", false, {}}, SwipeCase{"Empty", "", false, {}},
                      SwipeCase{"FourthTrack", ";1?;2?;3?", false, {}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ControlCommands, ChangeThePeripheralsOrExplainWhyNot) {
    VirtualPrinter printer(Options{});
    EXPECT_EQ(RunControlCommand(printer, "swipe %B1^A^2512101?"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "scan 8 4006381333931 extra"), "ok");
    EXPECT_EQ(RunControlCommand(printer, "status"), "ok swipes=1 scans=1");
    EXPECT_EQ(RunControlCommand(printer, "insert-card now"), "error: insert-card takes no argument");
    EXPECT_EQ(RunControlCommand(printer, "swipe"), "error: swipe needs tracks such as %B...^...^...? and ;...=...?");
    EXPECT_EQ(RunControlCommand(printer, "scan -1 x"),
              "error: scan needs a symbology number and data, such as scan 8 4006381333931");
    EXPECT_EQ(RunControlCommand(printer, ""), "error: empty command");
    EXPECT_EQ(RunControlCommand(printer, "eject").rfind("error: unknown command 'eject'", 0), 0u);
}

// The peripherals over the framed line, byte for byte: a command frame in
// a data frame, its reply frames in the fetches that follow.
class PeripheralLineTest : public ::testing::Test {
protected:
    void Open(PeripheralOptions peripherals) {
        Options options;
        options.peripherals = std::move(peripherals);
        printer_ = std::make_unique<VirtualPrinter>(std::move(options));
        ASSERT_TRUE(printer_->Start());
        host_ = std::make_unique<HostLine>(printer_->DevicePath());
    }
    // Sends a peripheral command; what the next fetch hands out.
    Bytes Command(const Bytes& command) {
        EXPECT_TRUE(host_->Write(Frame(16, 2, command)));
        EXPECT_EQ(host_->Read(4), (Bytes{0x90, 0, 0, 0}));
        return Fetch();
    }
    Bytes Fetch() {
        EXPECT_TRUE(host_->Write(Frame(16, 3)));
        Bytes header = host_->Read(4);
        if (header.size() < 4) return header;
        return host_->Read(static_cast<std::size_t>(header[2]) << 8 | header[3]);
    }

    std::unique_ptr<VirtualPrinter> printer_;
    std::unique_ptr<HostLine> host_;
};

TEST_F(PeripheralLineTest, StripeReadHoldsUntilASwipeComes) {
    PeripheralOptions peripherals;
    peripherals.stripeWaitMs = 60000;
    Open(peripherals);
    EXPECT_EQ(Command({0x48, 0, 0, 1, 0x03}), Bytes{});  // no card yet: nothing to hand out
    printer_->QueueSwipe(*ParseSwipe("%B1^A^2?;1=2?"));
    EXPECT_EQ(Fetch(), Concat({{0x00, 0x00, 0x00, 0x10, 0x00, 0xF1}, Text("%B1^A^2?"), {0xF2}, Text(";1=2?")}));
}

TEST_F(PeripheralLineTest, StripeReadGivesUpAfterItsWait) {
    PeripheralOptions peripherals;
    peripherals.stripeWaitMs = 0;
    Open(peripherals);
    EXPECT_EQ(Command({0x48, 0, 0, 1, 0x02}), (Bytes{0x00, 0x00, 0x00, 0x01, 0x08}));
}

TEST_F(PeripheralLineTest, LongAnswersComeInSeveralFrames) {
    PeripheralOptions peripherals;
    peripherals.scans.push_back({3, std::string(200, 'x')});
    Open(peripherals);
    const Bytes reply = Command({0x21, 0, 0, 0});
    ASSERT_EQ(reply.size(), 4u + 128 + 4 + 74);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 4), (Bytes{0x08, 0x00, 0x00, 0x80}));  // more follows
    EXPECT_EQ(Bytes(reply.begin() + 132, reply.begin() + 136), (Bytes{0x00, 0x00, 0x00, 74}));
}

TEST_F(PeripheralLineTest, UnknownCommandsAndAbsentCardsAreFailed) {
    Open({});
    EXPECT_EQ(Command({0x77, 0, 0, 0}), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Command({0x02, 0, 0, 1, 0x01}), (Bytes{0x00, 0x00, 0x00, 0x01, 0x00}));  // powered
    EXPECT_EQ(Command({0x10, 0, 0, 0}), (Bytes{0x01, 0x00, 0x00, 0x00}));              // but no card to reset
}

}  // namespace
}  // namespace morvane::virtualprinter
