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
    if (Send(command::kSensorQuery) != kOk) return kTimeout;
    std::uint8_t sensor = 0;
    if (transport::ReadFully(*stream_, &sensor, 1, kSensorReplyLimitMs) != kOk) return kTimeout;
    return static_cast<std::int8_t>(sensor);
}

int BasePrinter::PrintSelfTest() { return Send(command::kSelfTest); }

}  // namespace morvane::printer
