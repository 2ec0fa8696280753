#include "transport/serial_win32.h"

#include <cstring>
#include <limits>
#include <string>

#include "transport/system_error.h"

namespace morvane::transport {
namespace {

// Port names are plain ASCII ("COM3", "\\.\COM12"); anything else names no port.
bool WidenPortName(const char* name, std::wstring& wide) {
    if (name == nullptr || *name == '\0') return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) > 0x7F) return false;
        wide.push_back(static_cast<wchar_t>(*c));
    }
    return true;
}

// Modem-line calls that fail with these mean "this port has no modem lines"
// (a virtual port, or Wine's pseudo-terminal), which is not a line failure.
bool IsUnsupported(DWORD error) {
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_PARAMETER;
}

// What a port reports once its device is gone (a USB adapter pulled out,
// a virtual port whose other side went away).
bool MeansPortGone(DWORD error) {
    switch (error) {
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_ACCESS_DENIED:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_BROKEN_PIPE:
            return true;
        default:
            return false;
    }
}

}  // namespace

Win32SerialBackend::~Win32SerialBackend() { Close(); }

bool Win32SerialBackend::Fail(const char* operation, DWORD error) {
    lastError_ = error;
    if (IsOpen() && MeansPortGone(error)) linkLost_ = true;
    TraceSystemError(operation, static_cast<int>(error));
    return false;
}

bool Win32SerialBackend::Open(const char* deviceName) {
    if (IsOpen()) return Fail("serial open", ERROR_BUSY);
    std::wstring name;
    if (!WidenPortName(deviceName, name)) return Fail("serial open: port name", ERROR_INVALID_NAME);
    // No sharing: a COM port is exclusive by nature, and the share mode
    // asks for it on drivers that would allow more.
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FailLast("serial open");
    handle_ = handle;
    linkLost_ = false;
    return true;
}

bool Win32SerialBackend::Close() {
    if (!IsOpen()) return true;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0 || FailLast("serial close");
}

bool Win32SerialBackend::GetLineState(LineState& state) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!IsOpen()) return Fail("serial line state", ERROR_INVALID_HANDLE);
    if (GetCommState(handle_, &dcb) == 0) return FailLast("serial line state");
    state.baudRate = dcb.BaudRate;
    state.byteSize = dcb.ByteSize;
    state.parity = dcb.Parity;
    state.stopBits = dcb.StopBits;
    state.binary = dcb.fBinary != 0;
    state.outxCtsFlow = dcb.fOutxCtsFlow != 0;
    state.outxDsrFlow = dcb.fOutxDsrFlow != 0;
    state.dtrControl = static_cast<std::uint8_t>(dcb.fDtrControl);
    state.dsrSensitivity = dcb.fDsrSensitivity != 0;
    state.outX = dcb.fOutX != 0;
    state.inX = dcb.fInX != 0;
    state.nullStrip = dcb.fNull != 0;
    state.rtsControl = static_cast<std::uint8_t>(dcb.fRtsControl);
    state.abortOnError = dcb.fAbortOnError != 0;
    state.xonChar = dcb.XonChar;
    state.xoffChar = dcb.XoffChar;
    return true;
}

bool Win32SerialBackend::SetLineState(const LineState& state) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!IsOpen()) return Fail("serial line setup", ERROR_INVALID_HANDLE);
    // Fields the line state does not carry keep the driver's values.
    if (GetCommState(handle_, &dcb) == 0) return FailLast("serial line setup");
    dcb.BaudRate = state.baudRate;
    dcb.ByteSize = state.byteSize;
    dcb.Parity = state.parity;
    dcb.StopBits = state.stopBits;
    dcb.fBinary = state.binary ? 1 : 0;
    dcb.fOutxCtsFlow = state.outxCtsFlow ? 1 : 0;
    dcb.fOutxDsrFlow = state.outxDsrFlow ? 1 : 0;
    dcb.fDtrControl = state.dtrControl & 3u;
    dcb.fDsrSensitivity = state.dsrSensitivity ? 1 : 0;
    dcb.fOutX = state.outX ? 1 : 0;
    dcb.fInX = state.inX ? 1 : 0;
    dcb.fNull = state.nullStrip ? 1 : 0;
    dcb.fRtsControl = state.rtsControl & 3u;
    dcb.fAbortOnError = state.abortOnError ? 1 : 0;
    dcb.XonChar = state.xonChar;
    dcb.XoffChar = state.xoffChar;
    if (SetCommState(handle_, &dcb) == 0) return FailLast("serial line setup");
    if (!ApplyModemLines(state)) return false;
    return true;
}

bool Win32SerialBackend::ApplyModemLines(const LineState& state) {
    // The DCB drives DTR and RTS already; setting the fixed levels again
    // also reaches drivers that apply the DCB's lines only on open.
    // Handshake modes belong to the driver.
    const struct {
        bool fixed;
        DWORD function;
    } lines[] = {
        {state.dtrControl <= 1, state.dtrControl == 1 ? static_cast<DWORD>(SETDTR) : static_cast<DWORD>(CLRDTR)},
        {state.rtsControl <= 1, state.rtsControl == 1 ? static_cast<DWORD>(SETRTS) : static_cast<DWORD>(CLRRTS)},
    };
    for (const auto& line : lines) {
        if (!line.fixed || EscapeCommFunction(handle_, line.function) != 0) continue;
        const DWORD error = GetLastError();
        if (!IsUnsupported(error)) return Fail("serial modem lines", error);
    }
    return true;
}

bool Win32SerialBackend::GetTimeLimits(TimeLimits& limits) {
    COMMTIMEOUTS timeouts{};
    if (!IsOpen()) return Fail("serial time limits", ERROR_INVALID_HANDLE);
    if (GetCommTimeouts(handle_, &timeouts) == 0) return FailLast("serial time limits");
    // "Return at once" is how an unlimited read is held in the driver.
    const bool immediate = timeouts.ReadIntervalTimeout == MAXDWORD && timeouts.ReadTotalTimeoutMultiplier == 0 &&
                           timeouts.ReadTotalTimeoutConstant == 0;
    limits.readInterval = immediate ? 0 : timeouts.ReadIntervalTimeout;
    limits.readTotalMultiplier = timeouts.ReadTotalTimeoutMultiplier;
    limits.readTotalConstant = timeouts.ReadTotalTimeoutConstant;
    limits.writeTotalMultiplier = timeouts.WriteTotalTimeoutMultiplier;
    limits.writeTotalConstant = timeouts.WriteTotalTimeoutConstant;
    return true;
}

bool Win32SerialBackend::SetTimeLimits(const TimeLimits& limits) {
    if (!IsOpen()) return Fail("serial time limits", ERROR_INVALID_HANDLE);
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = limits.readInterval;
    timeouts.ReadTotalTimeoutMultiplier = limits.readTotalMultiplier;
    timeouts.ReadTotalTimeoutConstant = limits.readTotalConstant;
    timeouts.WriteTotalTimeoutMultiplier = limits.writeTotalMultiplier;
    timeouts.WriteTotalTimeoutConstant = limits.writeTotalConstant;
    // All read values 0 would make ReadFile wait for every byte asked for,
    // however long that takes; the serial logic means "no limit: hand over
    // what is there", which the driver spells with an interval of MAXDWORD.
    if (limits.readInterval == 0 && limits.readTotalMultiplier == 0 && limits.readTotalConstant == 0)
        timeouts.ReadIntervalTimeout = MAXDWORD;
    if (SetCommTimeouts(handle_, &timeouts) == 0) return FailLast("serial time limits");
    return true;
}

bool Win32SerialBackend::Read(std::uint8_t* buffer, int n, int& got) {
    got = 0;
    if (!IsOpen()) return Fail("serial read", ERROR_INVALID_HANDLE);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("serial read", ERROR_INVALID_PARAMETER);
    if (n == 0) return true;
    DWORD moved = 0;
    if (ReadFile(handle_, buffer, static_cast<DWORD>(n), &moved, nullptr) == 0) return FailLast("serial read");
    got = static_cast<int>(moved);
    return true;
}

bool Win32SerialBackend::Write(const std::uint8_t* buffer, int n, int& put) {
    put = 0;
    if (!IsOpen()) return Fail("serial write", ERROR_INVALID_HANDLE);
    if (n < 0 || (buffer == nullptr && n > 0)) return Fail("serial write", ERROR_INVALID_PARAMETER);
    if (n == 0) return true;
    DWORD moved = 0;
    // A write that runs out of time returns success with fewer bytes moved.
    if (WriteFile(handle_, buffer, static_cast<DWORD>(n), &moved, nullptr) == 0) return FailLast("serial write");
    put = static_cast<int>(moved);
    return true;
}

bool Win32SerialBackend::Drain() {
    if (!IsOpen()) return Fail("serial drain", ERROR_INVALID_HANDLE);
    return FlushFileBuffers(handle_) != 0 || FailLast("serial drain");
}

bool Win32SerialBackend::PurgeInput() {
    if (!IsOpen()) return Fail("serial purge", ERROR_INVALID_HANDLE);
    return PurgeComm(handle_, PURGE_RXCLEAR) != 0 || FailLast("serial purge");
}

bool Win32SerialBackend::InputQueue(int& count) {
    count = 0;
    if (!IsOpen()) return Fail("serial input queue", ERROR_INVALID_HANDLE);
    DWORD errors = 0;
    COMSTAT status{};
    if (ClearCommError(handle_, &errors, &status) == 0) return FailLast("serial input queue");
    constexpr DWORD kMaxCount = static_cast<DWORD>(std::numeric_limits<int>::max());
    count = static_cast<int>(status.cbInQue < kMaxCount ? status.cbInQue : kMaxCount);
    return true;
}

std::unique_ptr<SerialBackend> CreatePlatformSerialBackend() { return std::make_unique<Win32SerialBackend>(); }

// Windows opens the port by its name; a negative number names no port.
std::optional<std::string> SerialPortDevice(int port) {
    if (port < 0) return std::nullopt;
    return SerialPortName(port);
}

}  // namespace morvane::transport
