#include "session/status_reading.h"

#include <charconv>
#include <cstring>

#include "print/sensor_status.h"
#include "transport/frame.h"
#include "transport/result_codes.h"

namespace morvane {
namespace {

// The charge in per cent, or -1 when the model reports no battery.
std::int8_t BatteryPercent(Session& session) {
    settings::PrinterSettings* settings = session.Settings();
    if (settings == nullptr) return -1;
    char text[16] = {};
    // The voltage is read anew on every read, and the charge with it.
    if (settings->Get("Identification:BatteryLevel", text, sizeof text - 1) != kOk) return -1;
    std::memset(text, 0, sizeof text);
    if (settings->Get("Identification:BatteryLevelPercent", text, sizeof text - 1) != kOk) return -1;
    int percent = -1;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, percent);
    if (parsed.ec != std::errc{} || parsed.ptr != end || percent < 0 || percent > 100) return -1;
    return static_cast<std::int8_t>(percent);
}

// Lowers the framed printer channel's wait for a reply to a caller's
// shorter limit, for as long as it lives.
class ReplyLimit {
public:
    ReplyLimit(transport::ProtocolStream& channel, int limitMs) : channel_(channel), saved_(channel.ReplyLimitMs()) {
        if (limitMs < saved_) channel_.SetReplyLimitMs(limitMs);
    }
    ~ReplyLimit() { channel_.SetReplyLimitMs(saved_); }
    ReplyLimit(const ReplyLimit&) = delete;
    ReplyLimit& operator=(const ReplyLimit&) = delete;

private:
    transport::ProtocolStream& channel_;
    int saved_;
};

}  // namespace

int ReadStatus(Session& session, int limitMs, bool withBattery, MorvaneStatus& status) {
    const std::uint32_t size = status.size;
    status = MorvaneStatus{};
    status.size = size;
    status.batteryPercent = -1;
    printer::BasePrinter* printer = session.Printer();
    if (printer == nullptr) return kTimeout;

    Connection& connection = session.Connection();
    std::uint8_t sensor = 0;
    int read = kOk;
    {
        // A silent printer must not hold the caller longer than asked.
        const ReplyLimit limit(connection.PrinterChannel(), limitMs);
        read = printer->ReadSensorByte(limitMs, sensor);
    }
    status.framed = connection.Framed() ? 1 : 0;
    const int flags = connection.LastReplyFlags();
    status.replyError = (flags & transport::frame::kFlagError) != 0 ? 1 : 0;
    status.replyBusy = (flags & transport::frame::kFlagBusy) != 0 ? 1 : 0;
    // Read, not taken: "reconnected" stays for quil_GetConnectionState to tell.
    status.link = static_cast<std::int32_t>(connection.GetLinkState());
    if (read != kOk) {
        connection.FindLinkLoss();
        status.link = static_cast<std::int32_t>(connection.GetLinkState());
        return read;
    }

    const auto decoded = printer::SensorStatus::Decode(sensor);
    status.sensor = sensor;
    status.paperNearEnd = decoded.nearEnd ? 1 : 0;
    status.paperOut = decoded.out ? 1 : 0;
    status.coverOpen = decoded.coverOpen ? 1 : 0;
    if (withBattery) status.batteryPercent = BatteryPercent(session);
    session.Status().Observe(status, connection.PrinterGeneration());
    return kOk;
}

int WaitPrinted(Session& session, int limitMs) {
    MorvaneStatus status{};
    status.size = sizeof status;
    const int read = ReadStatus(session, limitMs, false, status);
    if (read != kOk) return read;
    if (status.coverOpen != 0) return kCoverOpen;
    if (status.paperOut != 0) return kPaperOut;
    return kOk;
}

int EndPrinting(Session& session, int result) {
    const int waitMs = session.Status().WaitPrintedMs();
    // Inside a job the bytes are still collected: the job's end waits.
    if (result != kOk || waitMs <= 0 || session.Connection().JobOpen()) return result;
    return WaitPrinted(session, waitMs);
}

}  // namespace morvane
