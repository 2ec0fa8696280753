// Starting, stopping and losing the line, as seen by a host holding the pty.
#include <gtest/gtest.h>

#include <memory>

#include "host_line.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::HostLine;

// A request that a default printer answers with kProbeReply at once; the tests use the pair only
// to show whether the line still carries requests and answers.
const Bytes kProbe{0x00, 0x00, 0x00, 0x00};
const Bytes kProbeReply{0x80, 0x00, 0x00, 0x00};

class LifecycleTest : public ::testing::Test {
protected:
    // Every test body runs with a started printer whose DevicePath() names the pty; a failed Start
    // ends the test before the body.
    void SetUp() override { ASSERT_TRUE(printer_.Start()); }
    VirtualPrinter printer_{Options{}};
};

TEST_F(LifecycleTest, HostCanCloseAndOpenAgain) {
    for (int round = 0; round < 3; ++round) {
        // The HostLine is destroyed at the end of each round, so the next round opens the same
        // device after the host side was closed.
        HostLine host(printer_.DevicePath());
        ASSERT_TRUE(host.IsOpen());
        ASSERT_TRUE(host.Write(kProbe));
        EXPECT_EQ(host.Read(4), kProbeReply) << "round " << round;
    }
}

TEST_F(LifecycleTest, HangUpIsSeenByTheHost) {
    HostLine host(printer_.DevicePath());
    ASSERT_TRUE(host.IsOpen());
    printer_.HangUp();
    EXPECT_FALSE(printer_.Running());
    EXPECT_TRUE(host.WaitForHangUp());
    // Either the write fails or no matching reply arrives within kPatience.
    EXPECT_FALSE(host.Write(kProbe) && host.Read(4) == kProbeReply);
}

TEST_F(LifecycleTest, StartAfterStopServesAFreshLine) {
    printer_.Stop();
    ASSERT_TRUE(printer_.Start());
    HostLine host(printer_.DevicePath());
    ASSERT_TRUE(host.IsOpen());
    ASSERT_TRUE(host.Write(kProbe));
    EXPECT_EQ(host.Read(4), kProbeReply);
}

TEST_F(LifecycleTest, DelayedReplyIsHeldBackAndStopDoesNotWaitForIt) {
    HostLine host(printer_.DevicePath());
    ASSERT_TRUE(host.IsOpen());
    Faults faults;
    faults.replyDelayMs = 600'000;
    printer_.SetFaults(faults);
    ASSERT_TRUE(host.Write(kProbe));
    // Waiting until the frame is counted shows that the request reached the printer, so the empty
    // read below comes from the delay.
    ASSERT_TRUE(printer_.WaitForFrames(1, testing::kPatience));
    EXPECT_TRUE(host.ReadAvailable().empty());
    printer_.Stop();  // would block for ten minutes if the delay ignored it
    EXPECT_TRUE(host.ReadAvailable().empty());
}

TEST_F(LifecycleTest, ShortDelayStillDeliversTheReply) {
    HostLine host(printer_.DevicePath());
    ASSERT_TRUE(host.IsOpen());
    Faults faults;
    faults.replyDelayMs = 20;
    printer_.SetFaults(faults);
    ASSERT_TRUE(host.Write(kProbe));
    EXPECT_EQ(host.Read(4), kProbeReply);
}

}  // namespace
}  // namespace morvane::virtualprinter
