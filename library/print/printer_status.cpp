// The printer's sensors and its self-test page.

#include "core/base_printer.h"
#include "core/printer_commands.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"

namespace morvane::printer {
namespace {

constexpr int kSensorReplyLimitMs = 1000;

}  // namespace

int BasePrinter::GetPrinterSensors() {
    std::uint8_t sensor = 0;
    // Any failure to get the byte, a negative transport code included, comes back as kTimeout.
    if (ReadSensorByte(kSensorReplyLimitMs, sensor) != kOk) return kTimeout;
    return static_cast<std::int8_t>(sensor);
}

int BasePrinter::ReadSensorByte(int limitMs, std::uint8_t& sensor) {
    const int sent = Send(command::kSensorQuery);
    // A negative send result passes through unchanged; any other result that is not kOk becomes
    // kTimeout.
    if (sent != kOk) return sent < 0 ? sent : kTimeout;
    const int read = transport::ReadFully(*stream_, &sensor, 1, limitMs);
    // The same rule holds for the one-byte reply, which is awaited for at most limitMs.
    return read == kOk ? kOk : (read < 0 ? read : kTimeout);
}

int BasePrinter::PrintSelfTest() { return Send(command::kSelfTest); }

}  // namespace morvane::printer
