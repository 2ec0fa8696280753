// The raw ESC/POS printer: no frames, answers go straight onto the line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host_line.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::HostLine;
using testing::Text;

constexpr int kRawChannel = 0;
const Bytes kIdentityRequest{0x1B, 0x5A};
const Bytes kSensorRequest{0x1B, 0x76};

Bytes ZL13Identity() {
    return Concat({Text("ZL13                  "), Text("205"), {0, 0, 0x12, 0x34, 0, 0x56, 0x78}});
}

class RawPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Options options;
        options.framed = false;
        options.model = 8;
        options.firmware = "205";
        options.capability[0] = 0x12;
        options.capability[1] = 0x34;
        options.config[0] = 0x56;
        options.config[1] = 0x78;
        options.sensor = 0xA7;
        printer_ = std::make_unique<VirtualPrinter>(options);
        ASSERT_TRUE(printer_->Start());
        host_ = std::make_unique<HostLine>(printer_->DevicePath());
        ASSERT_TRUE(host_->IsOpen());
    }

    // Sends bytes and waits until the printer has taken all of them in.
    void SendAndWait(const Bytes& bytes) {
        const std::size_t before = printer_->Inspect(&PrinterView::Received, kRawChannel).size();
        ASSERT_TRUE(host_->Write(bytes));
        ASSERT_TRUE(printer_->WaitForReceived(kRawChannel, before + bytes.size(), testing::kPatience));
    }

    std::unique_ptr<VirtualPrinter> printer_;
    std::unique_ptr<HostLine> host_;
};

TEST_F(RawPrinterTest, IgnoresTheProbeAndAnswersIdentity) {
    const Bytes openBytes = Concat({{0x00, 0x00, 0x00, 0x00}, kIdentityRequest});
    ASSERT_TRUE(host_->Write(openBytes));
    EXPECT_EQ(host_->Read(32), ZL13Identity());
    EXPECT_EQ(printer_->Inspect(&PrinterView::Received, kRawChannel), openBytes);
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Printed).empty());
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Frames).empty());
}

TEST_F(RawPrinterTest, CommandArgumentsAreNeverTakenForCommands) {
    // Arguments that look like ESC Z and ESC v must be skipped with their command.
    const Bytes stream = Concat({{0x1B, 0x40},              // ESC @
                                 {0x1D, 0x4C, 0x1B, 0x5A},  // GS L with ESC Z as margin bytes
                                 {0x1B, 0x58, 0x1B},        // ESC X n
                                 {0x1B, 0x23, 0x76},        // ESC # n
                                 Text("Hi"),
                                 kSensorRequest});
    ASSERT_TRUE(host_->Write(stream));
    EXPECT_EQ(host_->Read(1), Bytes{0xA7});
    printer_->SetSensorByte(0x11);
    ASSERT_TRUE(host_->Write(kSensorRequest));
    EXPECT_EQ(host_->Read(1), Bytes{0x11});  // nothing else was sent in between
    EXPECT_EQ(printer_->Inspect(&PrinterView::Printed), Text("Hi"));
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 0);
}

TEST_F(RawPrinterTest, UnknownCommandsAreNotedAndSkipped) {
    // Only the two bytes of an unknown sequence are skipped: what follows them
    // is text or a command again.
    const Bytes stream = Concat({{0x1B, 0x70}, Text("A"), {0x1D, 0x28}, {0x1B, 0x2E}, Text("B")});
    SendAndWait(stream);
    EXPECT_EQ(printer_->Inspect(&PrinterView::Printed), Text("AB"));
    EXPECT_EQ(printer_->Inspect(&PrinterView::UnknownCommands), (std::vector<std::string>{"ESC 70", "GS 28"}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::SelfTests), 1);
}

TEST_F(RawPrinterTest, CommandSplitAcrossWritesIsJoined) {
    SendAndWait({0x1B});
    SendAndWait({0x5A, 0x1B});
    ASSERT_TRUE(host_->Write({0x76}));
    EXPECT_EQ(host_->Read(33), Concat({ZL13Identity(), {0xA7}}));
}

TEST_F(RawPrinterTest, AnswersOnlyTheSecondIdentityRequest) {
    Faults faults;
    faults.ignoreIdentityRequests = 1;
    printer_->SetFaults(faults);
    SendAndWait(kIdentityRequest);
    ASSERT_TRUE(host_->Write(Concat({kIdentityRequest, kSensorRequest})));
    EXPECT_EQ(host_->Read(33), Concat({ZL13Identity(), {0xA7}}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 2);
    EXPECT_EQ(printer_->Inspect(&PrinterView::CurrentFaults).ignoreIdentityRequests, 0);
}

TEST_F(RawPrinterTest, SilentPrinterLogsButNeitherInterpretsNorAnswers) {
    Faults faults;
    faults.silent = true;
    printer_->SetFaults(faults);
    SendAndWait(kSensorRequest);
    printer_->SetFaults({});
    ASSERT_TRUE(host_->Write(kIdentityRequest));
    EXPECT_EQ(host_->Read(32), ZL13Identity());  // a sensor byte would have come first
    EXPECT_EQ(printer_->Inspect(&PrinterView::Received, kRawChannel), Concat({kSensorRequest, kIdentityRequest}));
}

TEST_F(RawPrinterTest, QueuedBytesGoOutUnasked) {
    printer_->QueueForHost(kRawChannel, Bytes{0x10, 0x20, 0x30});
    EXPECT_EQ(host_->Read(3), (Bytes{0x10, 0x20, 0x30}));
}

}  // namespace
}  // namespace morvane::virtualprinter
