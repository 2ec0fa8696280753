#pragma once

#if !defined(_WIN32)
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <memory>
#include <string>

#include "morvane/control_socket.h"
#include "support/temp_dir.h"
#include "vp_fixture.h"

namespace morvane::test {

// A framed virtual printer whose peripherals are driven through its
// control socket, as a person would drive them; the readers are powered
// off again after each test, since their objects outlive a connection.
class PeripheralTest : public VirtualPrinterTest {
protected:
    void TearDown() override {
        quil_scr_SetPowerOff();
        quil_mfr_SetPowerOff();
        SCClose();
        MFClose();
#if !defined(_WIN32)
        control_.reset();
#endif
        VirtualPrinterTest::TearDown();
    }

    // Starts the printer with short reader waits, opens it with the newer
    // family and starts its control socket.
    vp::VirtualPrinter& Connect(vp::PeripheralOptions peripherals = {}) {
        vp::Options options;
        options.model = vp::ModelIndexByName("HX-41");
        if (peripherals.stripeWaitMs == vp::PeripheralOptions{}.stripeWaitMs) peripherals.stripeWaitMs = 300;
        if (peripherals.scanWaitMs == vp::PeripheralOptions{}.scanWaitMs) peripherals.scanWaitMs = 300;
        options.peripherals = std::move(peripherals);
        auto& printer = StartPrinter(options);
        EXPECT_EQ(quil_OpenPrinter(kPort, kSpeed, 0), MORVANE_OK);
#if !defined(_WIN32)
        control_ = std::make_unique<vp::ControlServer>(printer, dir_.PathOf("control"));
        EXPECT_TRUE(control_->Start());
#endif
        return printer;
    }

#if defined(_WIN32)
    // Under Wine the printer runs natively behind tests/wine's server; the
    // command line is run against it through that server (the Unix socket
    // is the Linux build's part).
    std::string Control(const std::string& line) const { return vp::RunControlCommand(*printer_, line); }
#else
    // Sends one command line to the control socket; its answer line.
    std::string Control(const std::string& line) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, control_->Path().c_str(), sizeof address.sun_path - 1);
        std::string answer;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const std::string request = line + "\n";
            if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
                char c = 0;
                while (::read(fd, &c, 1) == 1 && c != '\n') answer += c;
            }
        }
        ::close(fd);
        return answer;
    }
#endif

    TempDir dir_;
#if !defined(_WIN32)
    std::unique_ptr<vp::ControlServer> control_;
#endif
};

}  // namespace morvane::test
