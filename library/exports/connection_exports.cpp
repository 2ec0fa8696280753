// Connection, printer handle, port mapping, sensor, self-test and raw-write
// exports.

#include <memory>
#include <utility>

#include "exports/export_support.h"
#include "exports/port_devices.h"
#include "tarvPPMorvane.h"
#include "transport/address.h"
#include "transport/stream_helpers.h"

using morvane::Connection;
using morvane::ExportFamily;
using namespace morvane::exports;

// The public timeout and frame-error numbers must equal the internal codes, because results such
// as those of quil_OpenPrinter are returned unchanged.
static_assert(MORVANE_ERR_TIMEOUT == morvane::kTimeout && MORVANE_ERR_FRAME_ERROR == morvane::kFrameError);

namespace {

// A numbered port opens the address an application mapped it to, if any.
int OpenPort(ExportFamily family, int port, int baudRate, int hardwareFlow) {
    // A mapped address takes precedence: once quil_SetPortDevice has mapped port n, opening n
    // opens that address instead of the numbered port.
    Connection& connection = CurrentSession().Connection();
    if (const auto address = MappedPortDevice(port)) return connection.OpenAt(family, *address, baudRate, hardwareFlow);
    return connection.Open(family, port, baudRate, hardwareFlow);
}

// Any flag bit outside these two makes quil_OpenPrinterAt fail with kInvalidArgument.
constexpr int32_t kKnownOpenFlags = MORVANE_OPEN_HARDWARE_FLOW | MORVANE_OPEN_RECONNECT;

}  // namespace

extern "C" {

MORVANE_API int32_t PrnOpen(int32_t port, int32_t baudRate, int32_t hardwareFlow) {
    return Guard(morvane::kFailed, [&] {
        const int result = OpenPort(ExportFamily::kOld, port, baudRate, hardwareFlow);
        // The old export reduces the open result to four codes: kNotSupported becomes
        // kNotSupportedOld, and every other failure becomes kFailed.
        switch (result) {
            case morvane::kOk:
                return morvane::kOk;
            case morvane::kTimeout:
                return morvane::kTimeout;
            case morvane::kNotSupported:
                return morvane::kNotSupportedOld;
            default:
                return morvane::kFailed;
        }
    });
}

MORVANE_API int32_t quil_OpenPrinter(int32_t port, int32_t baudRate, int32_t hardwareFlow) {
    // Unlike PrnOpen, the new export returns the open result unchanged.
    return Guard(morvane::kPortFailed, [&] { return OpenPort(ExportFamily::kNew, port, baudRate, hardwareFlow); });
}

MORVANE_API int32_t PrnClose(void) {
    return Guard(morvane::kOk, [] {
        // PrnClose only closes the port, while quil_ClosePrinter uses CloseAndRelease.
        CurrentSession().Connection().ClosePort();
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_ClosePrinter(void) {
    return Guard(morvane::kOk, [] {
        CurrentSession().Connection().CloseAndRelease();
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_OpenPrinterAt(const char* address, int32_t speed, int32_t flags, int32_t* handle) {
    return Shield(morvane::kPortFailed, [&] {
        if (address == nullptr || handle == nullptr || (flags & ~kKnownOpenFlags) != 0)
            return morvane::kInvalidArgument;
        // The address is checked before any object is made, so a bad address opens nothing.
        if (!morvane::transport::ParseLineAddress(address)) return morvane::kInvalidArgument;
        // Nobody else knows the new printer until it is registered: no
        // claim is needed while it opens.
        auto printer = std::make_shared<PrinterSlot>();
        const int hardwareFlow = (flags & MORVANE_OPEN_HARDWARE_FLOW) != 0 ? 1 : 0;
        const int result = printer->GetSession().Connection().OpenAt(ExportFamily::kNew, address, speed, hardwareFlow);
        if (result != morvane::kOk) return result;
        // Reconnect is set only after a successful open.
        printer->GetSession().SetReconnect((flags & MORVANE_OPEN_RECONNECT) != 0);
        const int32_t opened = RegisterPrinter(printer);
        // A zero handle from registration means the printer was not registered; in that case the
        // handle is left unwritten and kOverflow is returned.
        if (opened == 0) return morvane::kOverflow;
        // The new printer becomes the calling thread's current printer, and the handle is written
        // only on success.
        SelectForThread(std::move(printer));
        *handle = opened;
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_SelectPrinter(int32_t handle) {
    return Shield(morvane::kOverflow, [&] {
        auto printer = FindPrinter(handle);
        if (!printer) return morvane::kInvalidArgument;
        SelectForThread(std::move(printer));
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_ClosePrinterHandle(int32_t handle) {
    return Shield(morvane::kOverflow, [&] {
        // Handle 0 is rejected before any lookup.
        if (handle == 0) return morvane::kInvalidArgument;
        const auto printer = FindPrinter(handle);
        if (!printer) return morvane::kInvalidArgument;
        // A printer that another call holds is left open, and kPortAlreadyOpen is returned.
        if (!printer->Claim()) return morvane::kPortAlreadyOpen;
        const bool known = UnregisterPrinter(handle);
        // If another call unregistered the handle between the lookup and the claim, the connection
        // is not closed here, and the call releases its claim and reports kInvalidArgument.
        if (known) printer->GetSession().Connection().CloseAndRelease();
        printer->Release();
        if (!known) return morvane::kInvalidArgument;
        // The calling thread's selection is cleared only when it pointed at this printer.
        if (&CurrentPrinter() == printer.get()) SelectForThread(nullptr);
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_SetPortDevice(int32_t port, const char* address) {
    return Shield(morvane::kOverflow, [&] {
        if (port < 1 || port > morvane::transport::kHighestPortNumber) return morvane::kInvalidArgument;
        // A null or empty address skips parsing and is passed on as an empty string.
        if (address != nullptr && *address != '\0' && !morvane::transport::ParseLineAddress(address))
            return morvane::kInvalidArgument;
        MapPortDevice(port, address != nullptr ? address : "");
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_GetConnectionState(void) {
    return Guard(morvane::kOverflow, [] {
        const auto state = CurrentSession().TakeLinkState();
        // When there is no state to report the result is kTimeout; kConnected leaves the switch
        // and reaches the connected code.
        if (!state) return morvane::kTimeout;
        switch (*state) {
            case morvane::LinkState::kLost:
                return MORVANE_CONNECTION_LOST;
            case morvane::LinkState::kReconnected:
                return MORVANE_CONNECTION_RECONNECTED;
            case morvane::LinkState::kConnected:
                break;
        }
        return MORVANE_CONNECTION_CONNECTED;
    });
}

MORVANE_API int32_t PrnSensors(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) {
        const int result = printer.GetPrinterSensors();
        // The old export turns a timeout into kFailed, while the new one returns the sensor result
        // as it is.
        return result == morvane::kTimeout ? morvane::kFailed : result;
    });
}

MORVANE_API int32_t quil_GetPrinterSensors(void) {
    return WithPrinter(ExportFamily::kNew, [](auto& printer) { return printer.GetPrinterSensors(); });
}

MORVANE_API int32_t quil_PrintSelfTest(void) {
    return WithPrinterPrinting([](auto& printer) { return printer.PrintSelfTest(); });
}

MORVANE_API int32_t quil_WriteBuffer(const void* bytes, int32_t count) {
    return WithPrinterPrinting([&](auto& printer) {
        // A null buffer is refused only when count is positive; otherwise the bytes go through
        // SendCommand on the printer's stream.
        if (bytes == nullptr && count > 0) return morvane::kInvalidArgument;
        return morvane::transport::SendCommand(*printer.Stream(), static_cast<const std::uint8_t*>(bytes), count);
    });
}

}  // extern "C"
