// Printers that go away in the middle of the work: a network printer that
// drops its host or is switched off and on again at the same address, a
// terminal printer switched off and on again behind the same link, each
// with and without reopening the link by itself.

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_names.h"
#include "vp_fixture.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

enum class Reach {
    kTcp,         // quil_OpenPrinterAt("tcp://...")
    kLinkPath,    // quil_OpenPrinterAt of a link to the printer's terminal
    kPortNumber,  // quil_OpenPrinterAt("COM7"), the port's device being the link
    kMappedPort,  // quil_OpenPrinter of a port that quil_SetPortDevice points at the link
};
enum class Loss {
    kHangUp,      // the network printer drops the connection and waits for the next
    kRestart,     // switched off and on again: a new printer at the same address
    kOtherModel,  // switched off, and another model put in its place
};

constexpr int kPort = 7;
constexpr int kMappedPort = 3;
constexpr int32_t kSpeed = 115200;

// Each test ends with nothing open, no port mapped and the thread on the
// default printer.
class LinkTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const int32_t handle : handles_) quil_ClosePrinterHandle(handle);
        quil_SelectPrinter(0);
        quil_ClosePrinter();
        quil_SetPortDevice(kMappedPort, nullptr);
        MapPort(kPort, "");
    }

    // A printer of the model at the test's address: on TCP, the port of
    // the printer before it (any free one for the first); on a terminal,
    // behind the link, as the virtual printer's --link keeps it.
    void StartPrinter(Reach reach, const char* model, bool framed, const char* firmware = "100") {
        vp::Options options;
        options.model = vp::ModelIndexByName(model);
        options.framed = framed;
        options.firmware = firmware;
        if (reach == Reach::kTcp) {
            options.pty = false;
            options.listen = "tcp:127.0.0.1:" + std::to_string(tcpPort_);
        }
        printer_.reset();
        printer_ = std::make_unique<vp::VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start());
        if (reach == Reach::kTcp) {
            tcpPort_ = printer_->TcpPort();
            return;
        }
        std::error_code ignored;
        std::filesystem::remove(link_, ignored);
        std::filesystem::create_symlink(printer_->DevicePath(), link_);
    }

    int32_t Open(Reach reach, int32_t flags) {
        if (reach == Reach::kMappedPort) {
            EXPECT_EQ(flags, 0) << "a numbered open takes no flags";
            quil_SetPortDevice(kMappedPort, link_.c_str());
            return quil_OpenPrinter(kMappedPort, kSpeed, 0);
        }
        if (reach == Reach::kPortNumber) MapPort(kPort, link_);
        const std::string address = reach == Reach::kTcp        ? printer_->TcpAddress()
                                    : reach == Reach::kLinkPath ? link_
                                                                : "COM" + std::to_string(kPort);
        int32_t handle = 0;
        const int32_t result = quil_OpenPrinterAt(address.c_str(), kSpeed, flags, &handle);
        if (result == MORVANE_OK) handles_.push_back(handle);
        return result;
    }

    // A query answered proves that everything sent before it arrived.
    static void SyncWithPrinter() { ASSERT_GE(quil_GetPrinterSensors(), 0); }

    TempDir folder_;
    std::string link_ = (folder_.Path() / "printer").string();
    uint16_t tcpPort_ = 0;
    std::unique_ptr<vp::VirtualPrinter> printer_;
    std::vector<int32_t> handles_;
};

struct LossCase {
    const char* name;
    Reach reach;
    Loss loss;
    bool framed;
    bool reconnect;
    bool printed;  // the call succeeds and prints on the printer now at the address
    int32_t state;
};

class PrinterGoesAway : public LinkTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(PrinterGoesAway, TheCallAndTheStateTellWhatBecameOfIt) {
    const LossCase& c = GetParam();
    StartPrinter(c.reach, "HX-41", c.framed);
    ASSERT_EQ(Open(c.reach, c.reconnect ? MORVANE_OPEN_RECONNECT : 0), MORVANE_OK);
    ASSERT_EQ(quil_PrintText("Before\n"), MORVANE_OK);
    SyncWithPrinter();
    EXPECT_EQ(quil_GetConnectionState(), MORVANE_CONNECTION_CONNECTED);

    switch (c.loss) {
        case Loss::kHangUp:
            printer_->HangUp();
            printer_->ClearLog();
            break;
        case Loss::kRestart:
            StartPrinter(c.reach, "HX-41", c.framed);
            break;
        case Loss::kOtherModel:
            StartPrinter(c.reach, "ZL-11", c.framed);
            break;
    }

    const int32_t result = quil_PrintText("After\n");
    if (c.printed) {
        EXPECT_EQ(result, MORVANE_OK);
        SyncWithPrinter();
        EXPECT_EQ(PrintedText(*printer_), "After");
    } else {
        // A raw network printer takes the bytes into the void without a
        // word; every other line fails the call.
        if (c.framed || c.reach != Reach::kTcp) {
            EXPECT_LT(result, 0);
        }
        EXPECT_EQ(PrintedText(*printer_), "");
    }
    EXPECT_EQ(quil_GetConnectionState(), c.state);
    if (c.state == MORVANE_CONNECTION_RECONNECTED) {
        EXPECT_EQ(quil_GetConnectionState(), MORVANE_CONNECTION_CONNECTED) << "told once";
        EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_HX41);
    }
    if (c.state == MORVANE_CONNECTION_LOST) {
        // It stays lost: the next call fails too.
        EXPECT_LT(quil_PrintSelfTest(), 0);
        EXPECT_EQ(quil_GetConnectionState(), MORVANE_CONNECTION_LOST);
        EXPECT_EQ(printer_->Inspect(&vp::PrinterView::SelfTests), 0);
    }
}

constexpr int32_t kConnected = MORVANE_CONNECTION_CONNECTED;
constexpr int32_t kLost = MORVANE_CONNECTION_LOST;
constexpr int32_t kReconnected = MORVANE_CONNECTION_RECONNECTED;

INSTANTIATE_TEST_SUITE_P(
    OverTcp, PrinterGoesAway,
    ::testing::Values(LossCase{"FramedHangUpReconnects", Reach::kTcp, Loss::kHangUp, true, true, true, kReconnected},
                      LossCase{"RawHangUpReconnects", Reach::kTcp, Loss::kHangUp, false, true, true, kReconnected},
                      LossCase{"FramedRestartReconnects", Reach::kTcp, Loss::kRestart, true, true, true, kReconnected},
                      LossCase{"RawRestartReconnects", Reach::kTcp, Loss::kRestart, false, true, true, kReconnected},
                      LossCase{"FramedHangUpFails", Reach::kTcp, Loss::kHangUp, true, false, false, kLost},
                      LossCase{"FramedRestartFails", Reach::kTcp, Loss::kRestart, true, false, false, kLost},
                      LossCase{"RawRestartIsLost", Reach::kTcp, Loss::kRestart, false, false, false, kLost},
                      LossCase{"OtherModelStaysLost", Reach::kTcp, Loss::kOtherModel, true, true, false, kLost}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    OnATerminal, PrinterGoesAway,
    ::testing::Values(
        LossCase{"FramedLinkReconnects", Reach::kLinkPath, Loss::kRestart, true, true, true, kReconnected},
        LossCase{"RawLinkReconnects", Reach::kLinkPath, Loss::kRestart, false, true, true, kReconnected},
        LossCase{"PortNumberReconnects", Reach::kPortNumber, Loss::kRestart, true, true, true, kReconnected},
        LossCase{"RawLinkFails", Reach::kLinkPath, Loss::kRestart, false, false, false, kLost},
        LossCase{"MappedPortFails", Reach::kMappedPort, Loss::kRestart, true, false, false, kLost},
        LossCase{"OtherModelStaysLost", Reach::kLinkPath, Loss::kOtherModel, false, true, false, kLost}),
    CaseName());

// A printer that only stops answering has not gone: the call times out
// and nothing is reopened.
TEST_F(LinkTest, ASilentPrinterIsNoLostLink) {
    StartPrinter(Reach::kTcp, "HX-41", true);
    ASSERT_EQ(Open(Reach::kTcp, MORVANE_OPEN_RECONNECT), MORVANE_OK);
    const int identified = printer_->Inspect(&vp::PrinterView::IdentityRequests);
    vp::Faults faults;
    faults.silent = true;
    printer_->SetFaults(faults);
    EXPECT_EQ(quil_GetPrinterSensors(), MORVANE_ERR_TIMEOUT);
    EXPECT_EQ(quil_GetConnectionState(), kConnected);
    EXPECT_TRUE(printer_->WaitForTcpHost(true, std::chrono::milliseconds(0))) << "the connection stayed";
    EXPECT_EQ(printer_->Inspect(&vp::PrinterView::IdentityRequests), identified);
}

// The query finds a hang-up by itself, before any call trips over it.
TEST_F(LinkTest, TheQuerySeesAHangUpWithoutSendingAnything) {
    StartPrinter(Reach::kLinkPath, "HX-41", true);
    ASSERT_EQ(Open(Reach::kLinkPath, 0), MORVANE_OK);
    printer_->Stop();
    EXPECT_EQ(quil_GetConnectionState(), kLost);
}

// The settings the application staged lived in the printer object that
// was lost: a commit on a lost link reopens it but does not run again on
// the new one.
TEST_F(LinkTest, ACommitIsNotRunAgainOnTheReopenedLink) {
    StartPrinter(Reach::kTcp, "ZL-72", true, "170");
    ASSERT_EQ(Open(Reach::kTcp, MORVANE_OPEN_RECONNECT), MORVANE_OK);
    char value[64] = {};
    ASSERT_EQ(quil_GetPrinterSetting("Print:Country", value, sizeof value), MORVANE_OK);
    ASSERT_STRNE(value, "12");
    ASSERT_EQ(quil_SetPrinterSetting("Print:Country", "12"), MORVANE_OK);
    StartPrinter(Reach::kTcp, "ZL-72", true, "170");
    EXPECT_LT(quil_CommitPrinterSettings(), 0);
    EXPECT_EQ(quil_GetConnectionState(), kReconnected);
    EXPECT_EQ(printer_->Inspect(&vp::PrinterView::Stores), 0);
    // The new printer object knows nothing of the staged value; set again,
    // it reaches the printer now in place.
    ASSERT_EQ(quil_GetPrinterSetting("Print:Country", value, sizeof value), MORVANE_OK);
    EXPECT_STRNE(value, "12");
    ASSERT_EQ(quil_SetPrinterSetting("Print:Country", "12"), MORVANE_OK);
    EXPECT_EQ(quil_CommitPrinterSettings(), MORVANE_OK);
    EXPECT_EQ(printer_->Inspect(&vp::PrinterView::Configuration).at("Print:Country"), "12");
}

TEST_F(LinkTest, NoPrinterNoState) {
    EXPECT_EQ(quil_GetConnectionState(), MORVANE_ERR_TIMEOUT);
    StartPrinter(Reach::kLinkPath, "HX-41", false);
    ASSERT_EQ(Open(Reach::kLinkPath, 0), MORVANE_OK);
    EXPECT_EQ(quil_GetConnectionState(), kConnected);
    EXPECT_EQ(PrnClose(), MORVANE_OK);
    EXPECT_EQ(quil_GetConnectionState(), MORVANE_ERR_TIMEOUT) << "a port closed on purpose";
    ASSERT_EQ(quil_ClosePrinterHandle(handles_.back()), MORVANE_OK);
    handles_.clear();
    EXPECT_EQ(quil_GetConnectionState(), MORVANE_ERR_TIMEOUT);
}

}  // namespace
}  // namespace morvane::test
