#include "core/connection.h"

#include <cstdint>
#include <string>
#include <utility>

#include "core/model_table.h"
#include "core/printer_commands.h"
#include "core/printer_factory.h"
#include "core/printer_identity.h"
#include "transport/address.h"
#include "transport/frame.h"
#include "transport/line_backend.h"
#include "transport/result_codes.h"
#include "transport/stream_helpers.h"
#include "transport/trace.h"

namespace morvane {
namespace {

constexpr int kLineTimeLimitMs = 1000;
constexpr int kIdentityAttempts = 2;
constexpr int kIdentityLimitMs = 1000;
constexpr int kFlowHardware = 1;

}  // namespace

// Times the steps of the newer family's open for the debug trace.
class StepTimer {
public:
    StepTimer(transport::Clock& clock, bool enabled) : clock_(clock), enabled_(enabled), start_(Now()), mark_(start_) {}
    void Step(const char* label) {
        const std::int64_t now = Now();
        if (enabled_) Trace("%s: %d\n", label, static_cast<int>(now - mark_));
        mark_ = now;
    }
    void SinceStart(const char* label) {
        if (enabled_) Trace("%s: %d\n", label, static_cast<int>(Now() - start_));
        mark_ = Now();
    }

private:
    std::int64_t Now() { return clock_.NowMs(); }
    transport::Clock& clock_;
    bool enabled_;
    std::int64_t start_;
    std::int64_t mark_;
};

Connection::Connection(std::unique_ptr<transport::SerialBackend> backend, transport::Clock& clock)
    : serialPort_(std::move(backend), clock),
      printerChannel_(&serialPort_, transport::frame::kChannelPrinter),
      peripheralChannel_(&serialPort_, transport::frame::kChannelPeripherals) {}

// Unlike a bare port close, unloading also releases a printer object still
// in place.
Connection::~Connection() {
    printer_.reset();
    serialPort_.Close();
}

void Connection::WriteUnchecked(const std::uint8_t* bytes, int n) { transport::WriteFully(*activeStream_, bytes, n); }

bool Connection::Identify(std::uint8_t* reply) {
    for (int attempt = 0; attempt < kIdentityAttempts; ++attempt) {
        // A failed read leaves its code pending in the framed channel; each
        // attempt has to ask the printer afresh.
        printerChannel_.ClearPending();
        WriteUnchecked(printer::command::kIdentityQuery, sizeof printer::command::kIdentityQuery);
        if (transport::ReadFully(*activeStream_, reply, printer::kIdentityReplySize, kIdentityLimitMs) == kOk)
            return true;
    }
    return false;
}

int Connection::Open(ExportFamily family, int port, int baudRate, int hardwareFlow) {
    // A refused open leaves the working connection alone: its speed, flow
    // control, time limits and printer object. Settings applied to the open
    // port here would, with a flag of 0, switch on XON/XOFF and swallow
    // the printer's bytes.
    if (serialPort_.IsOpen()) return kPortAlreadyOpen;

    if (portBackend_) serialPort_.ExchangeBackend(std::move(portBackend_));
    serialPort_.SetPortNumber(port);
    return OpenLine(family, baudRate, hardwareFlow);
}

int Connection::OpenAt(ExportFamily family, std::string_view address, int baudRate, int hardwareFlow) {
    const auto parsed = transport::ParseLineAddress(address);
    if (!parsed) return kInvalidArgument;
    if (serialPort_.IsOpen()) return kPortAlreadyOpen;
    if (parsed->kind == transport::LineAddress::Kind::kPort)
        return Open(family, parsed->number, baudRate, hardwareFlow);

    auto backend = transport::CreateLineBackend(*parsed);
    if (!backend) return kNotSupported;
    auto previous = serialPort_.ExchangeBackend(std::move(backend));
    if (!portBackend_) portBackend_ = std::move(previous);
    // The parser keeps device paths within the name's size.
    serialPort_.SetDeviceName(std::string(address).c_str());
    return OpenLine(family, baudRate, hardwareFlow);
}

int Connection::OpenLine(ExportFamily family, int baudRate, int hardwareFlow) {
    const bool newer = family == ExportFamily::kNew;
    StepTimer timer(serialPort_.GetClock(), newer);
    const int flag = newer ? (hardwareFlow & 0xFF) : hardwareFlow;
    // A new open is a new link, whatever became of the last one.
    linkState_ = LinkState::kConnected;
    if (newer) ReleasePrinter();
    const int started = StartLine(baudRate, flag, timer);
    if (started != kOk) return started;

    std::uint8_t reply[printer::kIdentityReplySize] = {};
    if (!Identify(reply)) {
        if (newer)
            CloseAndRelease();
        else
            ClosePort();
        return kTimeout;
    }
    timer.Step("Time for get printer info");

    if (!printer::ParsePrinterInfo(reply, printerInfo_)) return kNotSupported;
    timer.Step("Time for parse printer info");

    lineSpeed_ = baudRate;
    lineFlow_ = flag;
    family_ = family;
    StartPrinter(family, timer);
    return kOk;
}

int Connection::StartLine(int baudRate, int flag, StepTimer& timer) {
    serialPort_.SetBaudRate(baudRate);
    serialPort_.SetReadTimeout(kLineTimeLimitMs);
    serialPort_.SetWriteTimeout(kLineTimeLimitMs);
    const int opened = serialPort_.Open();
    if (opened != kOk) return opened;
    // Flow control exists only on an open port, so it is asked for once the
    // port is open. Without the flag the line stays without any: software
    // flow control would swallow the printer's 0x11 and 0x13 bytes.
    if (flag != 0) serialPort_.SetFlowControl(kFlowHardware);
    // Nothing of an earlier connection may leak into this one.
    printerChannel_.ClearPending();
    peripheralChannel_.ClearPending();
    timer.SinceStart("Time for open port");

    bool framed = false;
    transport::DetectProtocol(serialPort_, framed);
    printerOutput_.Attach(framed ? static_cast<transport::Stream*>(&printerChannel_) : &serialPort_);
    jobOpen_ = false;
    activeStream_ = &printerOutput_;
    timer.Step("Time for check protocol");
    return kOk;
}

void Connection::StartPrinter(ExportFamily family, StepTimer& timer) {
    // The reset and start-up commands below go out together.
    transport::OutputHold hold(activeStream_);
    printer_ = printer::MakePrinter(printerInfo_.model, activeStream_, printerInfo_);
    ++printerGeneration_;
    if (printer_) printer_->Initialize(activeStream_, printerInfo_);
    timer.Step("Time for init printer");

    WriteUnchecked(printer::command::kReset, sizeof printer::command::kReset);
    timer.Step("Time for reset printer");
    WriteUnchecked(printer::command::kLeftMarginZero, sizeof printer::command::kLeftMarginZero);
    timer.Step("Time for set left margin");
    timer.Step("Time for init printer");

    if (family == ExportFamily::kOld) {
        const auto& model = printer::Model(printerInfo_.model);
        WriteUnchecked(model.legacyOpenCommand.data(), model.legacyOpenCommandLength);
        if (printer_) printer_->SetEuroCode(0);
    }
    if (printer_) printer_->BeginConnection();
}

int Connection::Reopen() {
    if (!printer_) return kTimeout;
    serialPort_.Close();
    StepTimer quiet(serialPort_.GetClock(), false);
    const int started = StartLine(lineSpeed_, lineFlow_, quiet);
    if (started != kOk) return started;
    std::uint8_t reply[printer::kIdentityReplySize] = {};
    if (!Identify(reply)) {
        ClosePort();
        return kTimeout;
    }
    // Another printer at the address is no reconnection: the application
    // laid out its work for this model.
    PrinterInfo found{};
    if (!printer::ParsePrinterInfo(reply, found) || found.model != printerInfo_.model) {
        ClosePort();
        return kNotSupported;
    }
    printerInfo_ = found;
    StartPrinter(family_, quiet);
    linkState_ = LinkState::kReconnected;
    return kOk;
}

bool Connection::FindLinkLoss() {
    if (linkState_ == LinkState::kLost || !serialPort_.LinkLost()) return false;
    linkState_ = LinkState::kLost;
    return true;
}

void Connection::ProbeLink() {
    // Asking what waits reads nothing away, but meets a hang-up the line
    // has to report.
    if (serialPort_.IsOpen()) serialPort_.Available();
    FindLinkLoss();
}

LinkState Connection::TakeLinkState() {
    const LinkState state = linkState_;
    if (state == LinkState::kReconnected) linkState_ = LinkState::kConnected;
    return state;
}

void Connection::ClosePort() {
    // Like closing a file: what the job collected is not thrown away.
    if (jobOpen_) EndJob();
    serialPort_.Close();
}

int Connection::BeginJob() {
    if (!printer_ || !serialPort_.IsOpen()) return kTimeout;
    if (jobOpen_) return kPortAlreadyOpen;
    // Failures before the job were told to their callers.
    printerOutput_.TakeFirstFailure();
    printerOutput_.HoldOutput();
    jobOpen_ = true;
    return kOk;
}

int Connection::EndJob() {
    if (!jobOpen_) return kInvalidArgument;
    jobOpen_ = false;
    printerOutput_.ReleaseOutput();
    // The last send's failure is among those recorded.
    return printerOutput_.TakeFirstFailure();
}

bool Connection::ProbeFramed() {
    bool framed = false;
    transport::DetectProtocol(serialPort_, framed);
    return framed;
}

void Connection::CloseAndRelease() {
    if (jobOpen_) EndJob();
    ReleasePrinter();
    serialPort_.Close();
}

void Connection::ReleasePrinter() {
    if (!printer_) return;
    printer_.reset();
    ++printerGeneration_;
}

}  // namespace morvane
