// Printers by address through the exports, on every platform: numbered
// ports in all their spellings, network printers over loopback TCP (the
// virtual printer's own TCP port), and the failures an address can meet.

#include <string>
#include <utility>

#include "address_fixture.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

struct TcpCase {
    const char* name;
    const char* listen;
    bool framed;
};

class OverTcp : public AddressTest, public ::testing::WithParamInterface<TcpCase> {};

TEST_P(OverTcp, OpensPrintsAndCloses) {
    const TcpCase& c = GetParam();
    vp::Options options;
    options.model = vp::ModelIndexByName("HX-41");
    options.framed = c.framed;
    options.listen = c.listen;
    printer_ = std::make_unique<vp::VirtualPrinter>(options);
    if (!printer_->Start()) GTEST_SKIP() << "no loopback address for " << c.listen;
    const std::string address = printer_->TcpAddress();
    ASSERT_FALSE(address.empty());

    const int32_t handle = OpenAt(address);
    ASSERT_GT(handle, 0) << address;
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_HX41);
    ASSERT_EQ(quil_PrintText("Over the network\n"), MORVANE_OK);
    SyncWithPrinter();
    EXPECT_EQ(TextReceived(*printer_), "Over the network\r\n");
    // The default printer was never opened: the open made the handle's
    // printer current, not the default one.
    ASSERT_EQ(quil_SelectPrinter(0), MORVANE_OK);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_ERR_TIMEOUT);

    EXPECT_EQ(quil_ClosePrinterHandle(handle), MORVANE_OK);
    EXPECT_EQ(quil_ClosePrinterHandle(handle), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_SelectPrinter(handle), MORVANE_ERR_ARGUMENT);
    handles_.clear();
    // The printer saw the host go and takes the next one: the same printer
    // opens a second time.
    ASSERT_TRUE(printer_->WaitForTcpHost(false, std::chrono::seconds(5)));
    EXPECT_GT(OpenAt(address), handle);
}

INSTANTIATE_TEST_SUITE_P(Families, OverTcp,
                         ::testing::Values(TcpCase{"FramedIpv4", "tcp:127.0.0.1:0", true},
                                           TcpCase{"RawIpv4", "tcp:127.0.0.1:0", false},
                                           TcpCase{"FramedIpv6", "tcp:[::1]:0", true},
                                           TcpCase{"RawIpv6", "tcp:[::1]:0", false}),
                         CaseName());

TEST_F(AddressTest, HostNamesAreResolved) {
    auto& printer = StartNetworkPrinter("ZL-11", true);
    // localhost may resolve to ::1 first, where nothing listens: the next
    // address of the name is tried.
    ASSERT_GT(OpenAt("tcp://localhost:" + std::to_string(printer.TcpPort())), 0);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_ZL11);
}

// Every form an address takes, reaching the printer (on port 7, or over
// TCP) or failing the way it should. "$tcp" stands for the printer's TCP
// address, "$closed" for a loopback port nobody listens on any more.
struct FormCase {
    const char* name;
    std::string address;
    int32_t flags;
    int32_t result;  // 0: opened and identified
};

class AddressForms : public AddressTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(AddressForms, OpenOrFail) {
    const FormCase& c = GetParam();
    vp::Options gone;
    gone.listen = "tcp:127.0.0.1:0";
    vp::VirtualPrinter stopped(gone);
    ASSERT_TRUE(stopped.Start());
    stopped.Stop();
    StartNetworkPrinter("HX-41", true);
    std::string address = c.address;
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"$tcp", printer_->TcpAddress()},
                                      {"$closed", std::to_string(stopped.TcpPort())}})
        if (const auto at = address.find(mark); at != std::string::npos) address.replace(at, mark.size(), value);

    int32_t handle = -1;
    const int32_t result = quil_OpenPrinterAt(address.c_str(), kSpeed, c.flags, &handle);
    if (result == MORVANE_OK) handles_.push_back(handle);
    EXPECT_EQ(result, c.result) << address;
    if (c.result != MORVANE_OK) {
        EXPECT_EQ(handle, -1) << "a failed open gives no handle";
        // Nothing stayed open: the printer's line is free for the next open.
        EXPECT_GT(OpenAt("COM7"), 0);
    } else {
        EXPECT_GT(handle, 0);
        EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_HX41);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reaching, AddressForms,
    ::testing::Values(FormCase{"PortNumber", "7", 0, MORVANE_OK}, FormCase{"PortName", "COM7", 0, MORVANE_OK},
                      FormCase{"PortNameLowerCase", "com7", 0, MORVANE_OK},
                      FormCase{"WindowsDeviceName", "\\\\.\\COM7", 0, MORVANE_OK},
                      FormCase{"HardwareFlowOnPort", "COM7", MORVANE_OPEN_HARDWARE_FLOW, MORVANE_OK},
                      FormCase{"Tcp", "$tcp", 0, MORVANE_OK},
                      FormCase{"TcpReconnectAccepted", "$tcp", MORVANE_OPEN_RECONNECT, MORVANE_OK},
                      FormCase{"ConnectionRefused", "tcp://127.0.0.1:$closed", 0, MORVANE_ERR_PORT},
                      FormCase{"UnknownHost", "tcp://no-such-host.invalid", 0, MORVANE_ERR_PORT}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(Malformed, AddressForms,
                         ::testing::Values(FormCase{"Empty", "", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"PortZero", "COM0", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"WindowsDeviceNameZero", "\\\\.\\COM0", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"RelativePath", "dev/ttyUSB0", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"TcpPortZero", "tcp://127.0.0.1:0", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"TcpUnbracketedIpv6", "tcp://::1", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"TcpWithPath", "tcp://127.0.0.1:9100/x", 0, MORVANE_ERR_ARGUMENT},
                                           FormCase{"UnknownFlag", "COM7", 4, MORVANE_ERR_ARGUMENT}),
                         CaseName());

#ifdef _WIN32
// Windows opens serial printers by their port names only.
INSTANTIATE_TEST_SUITE_P(Windows, AddressForms,
                         ::testing::Values(FormCase{"DevicePath", "/dev/ttyS0", 0, MORVANE_ERR_NOT_SUPPORTED}),
                         CaseName());
#endif

TEST_F(AddressTest, NullArgumentsAreRefused) {
    int32_t handle = -1;
    EXPECT_EQ(quil_OpenPrinterAt(nullptr, kSpeed, 0, &handle), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_OpenPrinterAt("COM7", kSpeed, 0, nullptr), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(handle, -1);
}

// A network printer that drops its host: the next call finds the line
// gone, and the printer opens again once it listens again.
TEST_F(AddressTest, DroppedConnectionFailsTheNextCall) {
    auto& printer = StartNetworkPrinter("HX-41", true);
    const int32_t handle = OpenAt(printer.TcpAddress());
    ASSERT_GT(handle, 0);
    printer.HangUp();
    EXPECT_LT(quil_GetPrinterSensors(), 0);
    EXPECT_EQ(quil_ClosePrinterHandle(handle), MORVANE_OK);
    handles_.clear();
    EXPECT_GT(OpenAt(printer.TcpAddress()), 0);
}

}  // namespace
}  // namespace morvane::test
