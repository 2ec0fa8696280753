// Printers by device path, several printers at once and ports mapped to
// addresses, through the exports against virtual printers: on their
// pseudo-terminals directly and over a loopback relay.

#include <sys/socket.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <latch>
#include <mutex>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/test_names.h"
#include "address_fixture.h"
#include "tcp_relay_posix.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;

// Device paths: terminals, other character devices and what is neither.
// "$pty" stands for the printer's pseudo-terminal, "$file" for a plain file.
struct DeviceCase {
    const char* name;
    std::string address;
    int32_t flags;
    int32_t result;  // 0: opened and identified
};

class DeviceForms : public AddressTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceForms, OpenOrFail) {
    const DeviceCase& c = GetParam();
    StartPrinter("HX-41", true);
    TempDir folder;
    const std::string file = (folder.Path() / "plain").string();
    std::ofstream(file) << "not a device";
    std::string address = c.address;
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"$pty", printer_->DevicePath()}, {"$file", file}})
        if (const auto at = address.find(mark); at != std::string::npos) address.replace(at, mark.size(), value);

    int32_t handle = -1;
    const int32_t result = quil_OpenPrinterAt(address.c_str(), kSpeed, c.flags, &handle);
    if (result == MORVANE_OK) handles_.push_back(handle);
    EXPECT_EQ(result, c.result) << address;
    if (c.result != MORVANE_OK) {
        EXPECT_EQ(handle, -1) << "a failed open gives no handle";
        // Nothing stayed open: the printer's line is free for the next open.
        EXPECT_GT(OpenAt(printer_->DevicePath()), 0);
    } else {
        EXPECT_GT(handle, 0);
        EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_HX41);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reaching, DeviceForms,
    ::testing::Values(DeviceCase{"TerminalPath", "$pty", 0, MORVANE_OK},
                      DeviceCase{"HardwareFlowOnTerminal", "$pty", MORVANE_OPEN_HARDWARE_FLOW, MORVANE_OK},
                      DeviceCase{"ReconnectAccepted", "$pty", MORVANE_OPEN_RECONNECT, MORVANE_OK},
                      // Opened with plain reads and writes, it answers nothing.
                      DeviceCase{"CharacterDeviceNotTerminal", "/dev/null", 0, MORVANE_ERR_TIMEOUT},
                      DeviceCase{"PlainFile", "$file", 0, MORVANE_ERR_PORT},
                      DeviceCase{"MissingDevice", "/dev/nonexistent-printer", 0, MORVANE_ERR_PORT},
                      DeviceCase{"UnknownFlag", "$pty", 4, MORVANE_ERR_ARGUMENT}),
    CaseName());

// Selecting moves every export of the thread, the older family's
// included; the default printer stays what PrnOpen and quil_OpenPrinter open.
TEST_F(AddressTest, SelectedPrinterTakesEveryExport) {
    StartPrinter("HX-41", true);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-11");
    options.framed = false;
    vp::VirtualPrinter other(options);
    ASSERT_TRUE(other.Start());

    const int32_t handle = OpenAt(other.DevicePath());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(PrnGetPrinterModel(), MORVANE_MODEL_ZL11);
    ASSERT_EQ(quil_SelectPrinter(0), MORVANE_OK);
    EXPECT_EQ(PrnGetPrinterModel(), MORVANE_MODEL_HX41);
    ASSERT_EQ(quil_SelectPrinter(handle), MORVANE_OK);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_ZL11);
    EXPECT_EQ(quil_SelectPrinter(handle + 1000), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_ZL11) << "a refused selection changes nothing";

    // Closing the thread's current printer brings the thread back to the
    // default one.
    ASSERT_EQ(quil_ClosePrinterHandle(handle), MORVANE_OK);
    handles_.clear();
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_HX41);
    EXPECT_EQ(quil_ClosePrinterHandle(0), MORVANE_ERR_ARGUMENT) << "the default printer has no handle";
}

// Two threads, each with its own printer (one over TCP, one on its
// terminal), print their receipts at the same time.
TEST_F(AddressTest, TwoThreadsPrintOnTheirOwnPrinters) {
    vp::Options options;
    options.model = vp::ModelIndexByName("HX-41");
    options.framed = true;
    vp::VirtualPrinter kitchen(options);
    options.model = vp::ModelIndexByName("ZL-11");
    options.framed = false;
    vp::VirtualPrinter counter(options);
    ASSERT_TRUE(kitchen.Start());
    ASSERT_TRUE(counter.Start());
    TcpRelay relay(kitchen.DevicePath(), AF_INET);
    ASSERT_TRUE(relay.Listening());

    constexpr int kLines = 12;
    std::latch opened(2);
    int32_t results[2] = {-100, -100};
    std::string printed[2];
    const auto print = [&](int index, const std::string& address, const vp::VirtualPrinter* printer,
                           const std::string& word) {
        int32_t handle = 0;
        int32_t result = quil_OpenPrinterAt(address.c_str(), kSpeed, 0, &handle);
        opened.arrive_and_wait();  // both open before either prints
        for (int line = 0; line < kLines && result == MORVANE_OK; ++line)
            result = quil_PrintText((word + " " + std::to_string(line) + "\n").c_str());
        // An answered query proves that everything before it arrived; the
        // receipt is read before the close, which ends it.
        if (result == MORVANE_OK) result = quil_GetPrinterSensors() >= 0 ? MORVANE_OK : MORVANE_ERR_TIMEOUT;
        printed[index] = PrintedText(*printer);
        if (handle > 0) quil_ClosePrinterHandle(handle);
        results[index] = result;
    };
    std::thread first(print, 0, relay.Address(), &kitchen, std::string("Kitchen"));
    std::thread second(print, 1, counter.DevicePath(), &counter, std::string("Counter"));
    first.join();
    second.join();
    ASSERT_EQ(results[0], MORVANE_OK);
    ASSERT_EQ(results[1], MORVANE_OK);

    int index = 0;
    for (const std::string word : {"Kitchen", "Counter"}) {
        std::string expected;
        for (int line = 0; line < kLines; ++line)
            expected += (line > 0 ? "\n" : "") + word + " " + std::to_string(line);
        EXPECT_EQ(printed[index++], expected) << word;
    }
    // The threads' selections were their own: this thread never left the
    // default printer.
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_ERR_TIMEOUT);
}

// While one thread is in the middle of a call on a printer, another
// thread's call on the same printer is refused, not mixed into it.
TEST_F(AddressTest, SecondThreadOnABusyPrinterIsRefused) {
    StartPrinter("HX-41", true);
    const int32_t handle = OpenAt(printer_->DevicePath());
    ASSERT_GT(handle, 0);

    struct Meeting {
        std::mutex lock;
        std::condition_variable changed;
        bool printing = false;
        bool answered = false;
        int32_t handle = 0;
        int32_t refused = 0;
        int32_t closeRefused = 0;
    } meeting;
    meeting.handle = handle;
    // Runs inside the print call: the other thread asks while it lasts.
    const auto onProgress = [](int32_t, int32_t, void* context) {
        auto* m = static_cast<Meeting*>(context);
        std::unique_lock<std::mutex> hold(m->lock);
        if (m->answered) return;
        m->printing = true;
        m->changed.notify_all();
        m->changed.wait(hold, [m] { return m->answered; });
    };
    ASSERT_EQ(quil_SetProgressHandler(onProgress, &meeting), MORVANE_OK);

    std::thread other([&] {
        std::unique_lock<std::mutex> hold(meeting.lock);
        meeting.changed.wait(hold, [&] { return meeting.printing; });
        quil_SelectPrinter(meeting.handle);
        meeting.refused = quil_GetPrinterSensors();
        meeting.closeRefused = quil_ClosePrinterHandle(meeting.handle);
        meeting.answered = true;
        meeting.changed.notify_all();
    });
    EXPECT_EQ(quil_PrintText("Mine alone\n"), MORVANE_OK);
    other.join();
    EXPECT_EQ(meeting.refused, MORVANE_ERR_PORT_OPEN);
    EXPECT_EQ(meeting.closeRefused, MORVANE_ERR_PORT_OPEN);
    quil_SetProgressHandler(nullptr, nullptr);

    // Once the call is over the printer serves anyone again.
    SyncWithPrinter();
    EXPECT_EQ(PrintedText(*printer_), "Mine alone");
    std::thread later([&] {
        quil_SelectPrinter(handle);
        meeting.refused = quil_GetPrinterSensors();
    });
    later.join();
    EXPECT_GE(meeting.refused, 0);
}

// A program that opens by port number reaches whatever the port is mapped
// to; the environment variable is the fallback.
TEST_F(AddressTest, MappedPortReachesTheAddress) {
    auto& printer = StartPrinter("HX-41", true);  // also MORVANE_COM7
    TcpRelay relay(printer.DevicePath(), AF_INET);
    ASSERT_TRUE(relay.Listening());
    constexpr int kMapped = 3;

    ASSERT_EQ(quil_SetPortDevice(kMapped, relay.Address().c_str()), MORVANE_OK);
    char device[128] = {};
    ASSERT_EQ(quil_GetPortDevice(kMapped, device, sizeof device), static_cast<int32_t>(relay.Address().size()));
    EXPECT_EQ(device, relay.Address());

    ASSERT_EQ(PrnOpen(kMapped, kSpeed, 0), MORVANE_OK);
    ASSERT_EQ(PrnText("By number\n"), MORVANE_OK);
    SyncWithPrinter();
    EXPECT_EQ(PrintedText(printer), "By number");
    EXPECT_EQ(PrnClose(), MORVANE_OK);
    quil_ClosePrinter();

    // The mapping comes before the environment variable of the same port.
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-11");
    vp::VirtualPrinter other(options);
    ASSERT_TRUE(other.Start());
    ASSERT_EQ(quil_SetPortDevice(kPort, other.DevicePath().c_str()), MORVANE_OK);
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_ZL11);
    quil_ClosePrinter();

    // Without the mapping the port is the environment's again.
    ASSERT_EQ(quil_SetPortDevice(kPort, ""), MORVANE_OK);
    ASSERT_EQ(quil_GetPortDevice(kPort, device, sizeof device), static_cast<int32_t>(printer.DevicePath().size()));
    EXPECT_EQ(device, printer.DevicePath());
    ASSERT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
    EXPECT_EQ(quil_GetPrinterModel(), MORVANE_MODEL_HX41);
}

TEST_F(AddressTest, PortMappingRefusesWhatCannotBeOpened) {
    char device[64] = {};
    const int32_t before = quil_GetPortDevice(4, device, sizeof device);
    const std::string unmapped = device;
    EXPECT_EQ(quil_SetPortDevice(0, "tcp://printer"), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_SetPortDevice(-1, "tcp://printer"), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_SetPortDevice(100000, "tcp://printer"), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_SetPortDevice(4, "tcp://printer:0"), MORVANE_ERR_ARGUMENT);
    EXPECT_EQ(quil_SetPortDevice(4, "ttyUSB0"), MORVANE_ERR_ARGUMENT);
    // A refused mapping leaves the port as it was.
    EXPECT_EQ(quil_GetPortDevice(4, device, sizeof device), before);
    EXPECT_EQ(device, unmapped);
    // A mapping to an address nobody answers fails the open as the port would.
    ASSERT_EQ(quil_SetPortDevice(4, ("tcp://127.0.0.1:" + std::to_string(ClosedLoopbackPort())).c_str()), MORVANE_OK);
    EXPECT_EQ(quil_OpenPrinter(4, kSpeed, 0), MORVANE_ERR_PORT);
    EXPECT_EQ(PrnOpen(4, kSpeed, 0), MORVANE_ERR_GENERAL);
}

}  // namespace
}  // namespace morvane::test
