// The termios back end over a pseudo-terminal: why a failed open failed,
// and time limits kept on the library's clock.

#include "transport/serial_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "support/fake_clock.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using transport::PosixSerialBackend;

// Port 41 of the tests: its device comes from MORVANE_COM41.
constexpr const char* kPort = "COM41";

// Points test port COM41 at a chosen device by setting MORVANE_COM41 for one scope, overwriting
// any value already there. The destructor removes the variable so it cannot reach later tests, and
// copying is deleted so only one object unsets it.
class PortDevice {
public:
    explicit PortDevice(const std::string& path) { setenv("MORVANE_COM41", path.c_str(), 1); }
    ~PortDevice() { unsetenv("MORVANE_COM41"); }
    PortDevice(const PortDevice&) = delete;
    PortDevice& operator=(const PortDevice&) = delete;
};

struct OpenFailure {
    const char* name;
    const char* device;
    int error;
};

class FailedOpen : public ::testing::TestWithParam<OpenFailure> {};

// A path that does not exist fails with ENOENT. /dev/null opens but is not a terminal, so the
// backend reports ENOTTY, and in both cases it is not left open.
TEST_P(FailedOpen, TellsWhichErrorHappened) {
    const auto& c = GetParam();
    PortDevice device(c.device);
    PosixSerialBackend backend;
    EXPECT_FALSE(backend.Open(kPort));
    EXPECT_FALSE(backend.IsOpen());
    EXPECT_EQ(backend.LastError(), c.error);
}

INSTANTIATE_TEST_SUITE_P(Devices, FailedOpen,
                         ::testing::Values(OpenFailure{"Missing", "/nonexistent/tty", ENOENT},
                                           OpenFailure{"NotATerminal", "/dev/null", ENOTTY}),
                         CaseName());

class PseudoTerminal : public ::testing::Test {
protected:
    // Each test gets a fresh pseudo-terminal. grantpt and unlockpt must succeed before the slave
    // side can be opened, and ptsname's result is copied at once into path_ so the backend can
    // open it through PortDevice.
    void SetUp() override {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        path_ = ptsname(master_);
    }
    void TearDown() override {
        // A test that closes the master itself sets master_ to -1 so it is not closed twice.
        if (master_ >= 0) close(master_);
    }

    int master_ = -1;
    std::string path_;
};

// Nothing is written to the master, so only the time limit can end the read.
TEST_F(PseudoTerminal, ReadLimitRunsOnTheLibrarysClock) {
    PortDevice device(path_);
    PosixSerialBackend backend;
    ASSERT_TRUE(backend.Open(kPort));
    transport::TimeLimits limits;
    limits.readTotalConstant = 60'000;  // a minute on the system's clock
    ASSERT_TRUE(backend.SetTimeLimits(limits));

    FakeClock clock;  // ...but on the library's clock it is over by the first look
    backend.UseClock(clock);
    // Each clock reading moves on by the whole limit, so the deadline has already passed at the
    // first check.
    clock.AdvanceOnEachReading(limits.readTotalConstant);
    std::uint8_t byte = 0;
    int got = -1;
    // A read that runs out of time still reports success, with zero bytes.
    EXPECT_TRUE(backend.Read(&byte, 1, got));
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(backend.LinkLost()) << "a time limit that ran out is no lost link";
}

TEST_F(PseudoTerminal, ReadHandsOverWhatArrivedWithinTheLimit) {
    PortDevice device(path_);
    PosixSerialBackend backend;
    ASSERT_TRUE(backend.Open(kPort));
    ASSERT_TRUE(backend.SetLineState(transport::LineState{}));  // raw: bytes, not lines
    const std::uint8_t sent[] = {0x10, 0x20, 0x30};
    // The bytes are queued before the limit is set, so the read returns all three well before its
    // deadline and LastError stays 0.
    ASSERT_EQ(write(master_, sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
    transport::TimeLimits limits;
    limits.readTotalConstant = 5000;
    ASSERT_TRUE(backend.SetTimeLimits(limits));
    std::uint8_t received[3] = {};
    int got = 0;
    ASSERT_TRUE(backend.Read(received, 3, got));
    EXPECT_EQ(got, 3);
    EXPECT_EQ(received[2], 0x30);
    EXPECT_EQ(backend.LastError(), 0);
}

TEST_F(PseudoTerminal, SecondOpenOfAnOpenBackendIsRefusedAsBusy) {
    PortDevice device(path_);
    PosixSerialBackend backend;
    ASSERT_TRUE(backend.Open(kPort));
    // A second Open on the same backend is refused with EBUSY and leaves the first connection
    // open.
    EXPECT_FALSE(backend.Open(kPort));
    EXPECT_EQ(backend.LastError(), EBUSY);
    EXPECT_TRUE(backend.IsOpen());
}

TEST_F(PseudoTerminal, HungUpLineFailsTheReadWithAnInputOutputError) {
    PortDevice device(path_);
    PosixSerialBackend backend;
    ASSERT_TRUE(backend.Open(kPort));
    transport::TimeLimits limits;
    limits.readTotalConstant = 5000;
    ASSERT_TRUE(backend.SetTimeLimits(limits));
    // Closing the master hangs up the slave, so the read fails with EIO and the backend marks the
    // link lost instead of treating it as a timeout.
    close(master_);
    master_ = -1;
    std::uint8_t byte = 0;
    int got = 0;
    EXPECT_FALSE(backend.Read(&byte, 1, got));
    EXPECT_EQ(backend.LastError(), EIO);
    EXPECT_TRUE(backend.LinkLost());
}

TEST(SerialDevice, PortNamesResolveThroughTheEnvironmentOrTheStandardPorts) {
    setenv("MORVANE_COM12", "/tmp/some-printer", 1);
    // Clearing these first keeps values from the surrounding environment out of the checks.
    unsetenv("MORVANE_COM3");
    unsetenv("MORVANE_COM0");
    EXPECT_EQ(transport::ResolveSerialDevice("\\\\.\\COM12"), "/tmp/some-printer");
    EXPECT_EQ(transport::ResolveSerialDevice("COM3"), "/dev/ttyS2");
    EXPECT_EQ(transport::ResolveSerialDevice("COM1"), "/dev/ttyS0");
    EXPECT_EQ(transport::ResolveSerialDevice("COM0"), std::nullopt);
    EXPECT_EQ(transport::ResolveSerialDevice("COM-1"), std::nullopt);
    EXPECT_EQ(transport::ResolveSerialDevice("LPT1"), std::nullopt);
    EXPECT_EQ(transport::ResolveSerialDevice("COM1x"), std::nullopt);
    setenv("MORVANE_COM0", "/tmp/zero", 1);
    EXPECT_EQ(transport::ResolveSerialDevice("COM0"), "/tmp/zero");
    unsetenv("MORVANE_COM0");
    unsetenv("MORVANE_COM12");
}

}  // namespace
}  // namespace morvane::test
