#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "transport/serial_backend.h"

namespace morvane::transport {

// A line over a plain non-blocking descriptor that has no line settings: a
// network connection or a printer-class device. The line state is kept
// only to be reported back; speed and flow control mean nothing here. The
// time limits are kept on the library's clock and enforced with poll().
// What opens the descriptor (a device path, a connection) is the
// subclass's.
class PosixDescriptorLine : public SerialBackend {
public:
    PosixDescriptorLine() = default;
    ~PosixDescriptorLine() override;
    PosixDescriptorLine(const PosixDescriptorLine&) = delete;
    PosixDescriptorLine& operator=(const PosixDescriptorLine&) = delete;

    bool IsOpen() const override { return fd_ >= 0; }
    bool Close() override;
    bool GetLineState(LineState& state) override;
    bool SetLineState(const LineState& state) override;
    bool GetTimeLimits(TimeLimits& limits) override;
    bool SetTimeLimits(const TimeLimits& limits) override;
    bool Read(std::uint8_t* buffer, int n, int& got) override;
    bool Write(const std::uint8_t* buffer, int n, int& put) override;
    bool Drain() override;
    bool PurgeInput() override;
    bool InputQueue(int& count) override;
    bool WaitReadable(int ms) override;
    int LastError() const override { return lastError_; }
    bool LinkLost() const override { return linkLost_; }

    // Takes over an open non-blocking descriptor, which it closes.
    void Adopt(int fd);

protected:
    int Descriptor() const { return fd_; }
    // Records and traces why an operation failed; always false.
    bool Fail(const char* operation, int error);
    virtual ssize_t ReadSome(std::uint8_t* buffer, std::size_t n);
    virtual ssize_t WriteSome(const std::uint8_t* buffer, std::size_t n);
    // Whether a read of nothing means the other end is gone (a socket) or
    // only that nothing is there now (a device without a back channel).
    virtual bool EndOfInputMeansHangUp() const { return false; }
    // The name failures are traced with.
    virtual const char* Kind() const { return "device"; }

private:
    enum class Step { kData, kNothing, kFailed };
    // One non-blocking read into the look-ahead.
    Step ReadAhead();

    int fd_ = -1;
    int lastError_ = 0;
    bool linkLost_ = false;
    LineState state_;
    TimeLimits limits_;
    // Bytes read ahead to tell how many wait: neither a printer-class
    // device nor every socket reports its queue.
    std::vector<std::uint8_t> ahead_;
    // The last read found the end of the input without a hang-up: poll
    // would report such a descriptor readable at once, so waits sleep.
    bool idleAtEnd_ = false;
};

}  // namespace morvane::transport
