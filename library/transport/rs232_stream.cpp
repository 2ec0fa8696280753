/*
 * Wraps a SerialBackend as a Stream. Each transfer maps the back end's true or false onto a byte
 * count, or onto an error code through LineFailure(). Line settings live in fields while the port
 * is closed. Open() applies them all, and while the port is open each setter goes through a
 * get-modify-set of the back end's state and records the value only when the driver accepts it.
 * inputPurged_ notes whether the last thing done on the line was a purge, and every other
 * operation clears it. The stream's clock is handed to each back end it takes on.
 */
#include "transport/rs232_stream.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "transport/result_codes.h"
#include "transport/clock.h"
#include "transport/system_error.h"

namespace morvane::transport {

RS232Stream::RS232Stream(std::unique_ptr<SerialBackend> backend, Clock& clock)
    : backend_(std::move(backend)), clock_(clock) {
    // The back end's time limits and waits must count on the same clock as the stream.
    backend_->UseClock(clock_);
}

// Closing here releases the device even when the owner never calls Close().
RS232Stream::~RS232Stream() { Close(); }

int RS232Stream::Available() {
    // Any line activity means a later purge may find new input.
    inputPurged_ = false;
    int count = 0;
    if (!backend_->InputQueue(count)) return LineFailure();
    return count;
}

int RS232Stream::Read(std::uint8_t* buffer, int n) {
    inputPurged_ = false;
    int got = 0;
    if (!backend_->Read(buffer, n, got)) return LineFailure();
    return got;
}

int RS232Stream::Write(const std::uint8_t* buffer, int n) {
    inputPurged_ = false;
    int put = 0;
    if (!backend_->Write(buffer, n, put)) return LineFailure();
    return put;
}

int RS232Stream::Flush() {
    inputPurged_ = false;
    return backend_->Drain() ? kOk : LineFailure();
}

int RS232Stream::PurgeInput() {
    // A second purge with nothing done on the line since the first would
    // find the queue as the first left it: skip the system call.
    if (inputPurged_) return kOk;
    if (!backend_->PurgeInput()) return LineFailure();
    inputPurged_ = true;
    return kOk;
}

bool RS232Stream::ReplaceBackend(std::unique_ptr<SerialBackend> backend) {
    if (IsOpen() || backend == nullptr) return false;
    backend_ = std::move(backend);
    backend_->UseClock(clock_);
    return true;
}

std::unique_ptr<SerialBackend> RS232Stream::ExchangeBackend(std::unique_ptr<SerialBackend> backend) {
    // A refusal returns the argument unchanged, so the caller keeps ownership of it.
    if (IsOpen() || backend == nullptr) return backend;
    std::swap(backend_, backend);
    backend_->UseClock(clock_);
    return backend;
}

// The error number is read from the back end at once, before another call can replace it.
int RS232Stream::LineFailure() const { return ResultForErrno(backend_->LastError(), kSystemError); }

void RS232Stream::WaitForInput(int ms) {
    inputPurged_ = false;
    // A back end that cannot wait for input makes this a plain sleep of the full ms.
    if (!backend_->WaitReadable(ms)) Wait(ms);
}

std::string SerialPortName(int port) {
    char name[32];
    // Port 3 gives "COM3"; port 12 gives "\\.\COM12". Ports of 9 and below, zero and negatives
    // included, take the short form.
    std::snprintf(name, sizeof name, port <= 9 ? "COM%d" : "\\\\.\\COM%d", port);
    return name;
}

int RS232Stream::SetDeviceName(const char* name) {
    if (IsOpen()) return kPortAlreadyOpen;
    // A name of 260 or more characters is refused rather than cut short; 259 characters plus the
    // terminator fit.
    if (name == nullptr || std::strlen(name) >= sizeof deviceName_) return kInvalidArgument;
    std::snprintf(deviceName_, sizeof deviceName_, "%s", name);
    return kOk;
}

int RS232Stream::SetPortNumber(int port) {
    if (IsOpen()) return kPortAlreadyOpen;
    std::snprintf(deviceName_, sizeof deviceName_, "%s", SerialPortName(port).c_str());
    return kOk;
}

template <typename Apply>
int RS232Stream::ChangeLineState(Apply apply) {
    // Closed: the value is only recorded, to be applied by Open().
    if (!IsOpen()) {
        apply(nullptr);
        return kOk;
    }
    LineState state;
    // If the state cannot be read, nothing is changed or recorded, yet the result is still 0.
    if (!backend_->GetLineState(state)) return kOk;
    apply(&state);
    // A driver that refuses the new state keeps its old one; so does the field.
    if (backend_->SetLineState(state)) apply(nullptr);
    return kOk;
}

int RS232Stream::SetBaudRate(int baudRate) {
    return ChangeLineState([&](LineState* s) {
        if (s != nullptr)
            s->baudRate = static_cast<std::uint32_t>(baudRate);
        else
            baudRate_ = baudRate;
    });
}

int RS232Stream::SetByteSize(int byteSize) {
    const auto value = static_cast<std::uint8_t>(byteSize);
    // The value is cut to a byte, so 264 would become 8.
    return ChangeLineState([&](LineState* s) { (s != nullptr ? s->byteSize : byteSize_) = value; });
}

int RS232Stream::SetParity(int parity) {
    const auto value = static_cast<std::uint8_t>(parity);
    return ChangeLineState([&](LineState* s) { (s != nullptr ? s->parity : parity_) = value; });
}

int RS232Stream::SetStopBits(int stopBits) {
    const auto value = static_cast<std::uint8_t>(stopBits);
    return ChangeLineState([&](LineState* s) { (s != nullptr ? s->stopBits : stopBits_) = value; });
}

template <typename Apply>
int RS232Stream::ChangeTimeLimits(Apply apply) {
    if (!IsOpen()) {
        apply(nullptr);
        return kOk;
    }
    TimeLimits limits;
    // Same pattern as the line state: nothing is recorded unless the driver accepts the new
    // limits.
    if (!backend_->GetTimeLimits(limits)) return kOk;
    apply(&limits);
    if (backend_->SetTimeLimits(limits)) apply(nullptr);
    return kOk;
}

int RS232Stream::SetReadTimeout(int ms) {
    return ChangeTimeLimits([&](TimeLimits* t) {
        if (t != nullptr)
            t->readTotalConstant = static_cast<std::uint32_t>(ms);
        else
            readTimeoutMs_ = ms;
    });
}

int RS232Stream::SetWriteTimeout(int ms) {
    return ChangeTimeLimits([&](TimeLimits* t) {
        if (t != nullptr)
            t->writeTotalConstant = static_cast<std::uint32_t>(ms);
        else
            writeTimeoutMs_ = ms;
    });
}

int RS232Stream::SetFlowControl(int mode) {
    LineState state;
    // Flow control is not kept in any field, so a closed port gets -10, and Open() always starts
    // with flow control off.
    if (!IsOpen() || !backend_->GetLineState(state)) return kSystemError;
    switch (mode) {
        case 0:
            state.outxCtsFlow = false;
            state.outX = state.inX = false;
            state.rtsControl = 0;
            break;
        case 1:
            state.outX = state.inX = false;
            state.outxCtsFlow = true;
            // Bit 0 is cleared and bit 1 set, so 1 (enabled) and 3 (toggle) both become 2
            // (handshake).
            state.rtsControl = static_cast<std::uint8_t>((state.rtsControl & ~1) | 2);
            break;
        case 2:
            state.outxCtsFlow = false;
            state.rtsControl = 0;
            state.outX = state.inX = true;
            break;
        default:
            break;  // written back unchanged
    }
    return backend_->SetLineState(state) ? kOk : kSystemError;
}

int RS232Stream::Open() {
    if (IsOpen()) return kPortAlreadyOpen;
    inputPurged_ = false;
    // deviceName_ is passed as it stands, whether it was set by port number or as a device path.
    if (!backend_->Open(deviceName_)) return kPortFailed;

    LineState state;
    // Each step runs only if the one before it succeeded; the first failure skips the rest.
    bool configured = backend_->GetLineState(state);
    if (configured) {
        state.baudRate = static_cast<std::uint32_t>(baudRate_);
        state.byteSize = byteSize_;
        state.parity = parity_;
        state.stopBits = stopBits_;
        // The recorded framing is applied, while flow control and the DTR and RTS lines are forced
        // off, whatever the driver held before.
        state.xonChar = 0x11;
        state.xoffChar = 0x13;
        state.binary = true;
        state.outxCtsFlow = false;
        state.outxDsrFlow = false;
        state.dtrControl = 0;
        state.dsrSensitivity = false;
        state.outX = false;
        state.inX = false;
        state.nullStrip = false;
        state.rtsControl = 0;
        state.abortOnError = false;
        configured = backend_->SetLineState(state);
    }
    if (configured) {
        TimeLimits limits;
        // The other limit fields stay 0, so only the two total constants count.
        limits.readTotalConstant = static_cast<std::uint32_t>(readTimeoutMs_);
        limits.writeTotalConstant = static_cast<std::uint32_t>(writeTimeoutMs_);
        configured = backend_->SetTimeLimits(limits);
    }
    if (!configured) {
        // Closed again so that a half-configured port never looks open and a retry can open it
        // afresh.
        backend_->Close();
        return kPortFailed;
    }
    return kOk;
}

int RS232Stream::Close() {
    inputPurged_ = false;
    // The back end's close result is ignored; Close() always reports 0.
    if (IsOpen()) backend_->Close();
    return kOk;
}

}  // namespace morvane::transport
