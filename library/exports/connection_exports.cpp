// Connection, sensor, self-test and raw-write exports.

#include "exports/export_support.h"
#include "tarvPPMorvane.h"
#include "transport/stream_helpers.h"

using morvane::Connection;
using morvane::ExportFamily;
using namespace morvane::exports;

static_assert(MORVANE_ERR_TIMEOUT == morvane::kTimeout && MORVANE_ERR_FRAME_ERROR == morvane::kFrameError);

extern "C" {

MORVANE_API int32_t PrnOpen(int32_t port, int32_t baudRate, int32_t hardwareFlow) {
    return Guard(morvane::kFailed, [&] {
        const int result = ProcessSession().Connection().Open(ExportFamily::kOld, port, baudRate, hardwareFlow);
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
    return Guard(morvane::kPortFailed,
                 [&] { return ProcessSession().Connection().Open(ExportFamily::kNew, port, baudRate, hardwareFlow); });
}

MORVANE_API int32_t PrnClose(void) {
    return Guard(morvane::kOk, [] {
        ProcessSession().Connection().ClosePort();
        return morvane::kOk;
    });
}

MORVANE_API int32_t quil_ClosePrinter(void) {
    return Guard(morvane::kOk, [] {
        ProcessSession().Connection().CloseAndRelease();
        return morvane::kOk;
    });
}

MORVANE_API int32_t PrnSensors(void) {
    return WithPrinter(ExportFamily::kOld, [](auto& printer) {
        const int result = printer.GetPrinterSensors();
        return result == morvane::kTimeout ? morvane::kFailed : result;
    });
}

MORVANE_API int32_t quil_GetPrinterSensors(void) {
    return WithPrinter(ExportFamily::kNew, [](auto& printer) { return printer.GetPrinterSensors(); });
}

MORVANE_API int32_t quil_PrintSelfTest(void) {
    return WithPrinter(ExportFamily::kNew, [](auto& printer) { return printer.PrintSelfTest(); });
}

MORVANE_API int32_t quil_WriteBuffer(const void* bytes, int32_t count) {
    return WithPrinter(ExportFamily::kNew, [&](auto& printer) {
        if (bytes == nullptr && count > 0) return morvane::kInvalidArgument;
        return morvane::transport::SendCommand(*printer.Stream(), static_cast<const std::uint8_t*>(bytes), count);
    });
}

}  // extern "C"
