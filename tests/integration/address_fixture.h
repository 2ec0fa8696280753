#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vp_fixture.h"

namespace morvane::test {

// What the printer took as text (characters and line controls).
inline std::string TextReceived(const vp::VirtualPrinter& printer) {
    const auto bytes = printer.Inspect(&vp::PrinterView::Printed);
    return std::string(bytes.begin(), bytes.end());
}

// Printers opened by address. Each test leaves no handle open and the
// thread on the default printer.
class AddressTest : public VirtualPrinterTest {
protected:
    void TearDown() override {
        for (const int32_t handle : handles_) quil_ClosePrinterHandle(handle);
        quil_SelectPrinter(0);
        for (int port = 1; port <= 8; ++port) quil_SetPortDevice(port, nullptr);
        VirtualPrinterTest::TearDown();
    }
    // The handle, or the failure's result code.
    int32_t OpenAt(const std::string& address, int32_t flags = 0) {
        int32_t handle = -1;
        const int32_t result = quil_OpenPrinterAt(address.c_str(), kSpeed, flags, &handle);
        if (result == MORVANE_OK) handles_.push_back(handle);
        return result == MORVANE_OK ? handle : result;
    }
    // A printer on the pty and on a loopback TCP port of its own.
    vp::VirtualPrinter& StartNetworkPrinter(const char* model, bool framed, const char* listen = "tcp:127.0.0.1:0") {
        vp::Options options;
        options.model = vp::ModelIndexByName(model);
        options.framed = framed;
        options.listen = listen;
        return StartPrinter(options);
    }

    std::vector<int32_t> handles_;
};

}  // namespace morvane::test
