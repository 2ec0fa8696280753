#pragma once

#include <cstdint>

#include "transport/clock.h"

namespace morvane::transport {

// A byte stream to a printer: the serial port, or one channel of the framed
// protocol layered on it. Every operation returns a count or 0 on success
// and a negative result code on failure.
class Stream {
public:
    virtual ~Stream() = default;
    // Received bytes waiting to be read.
    virtual int Available() = 0;
    // Reads up to n bytes; the count read (0 allowed).
    virtual int Read(std::uint8_t* buffer, int n) = 0;
    // Writes up to n bytes; the count accepted (0 allowed).
    virtual int Write(const std::uint8_t* buffer, int n) = 0;
    // Pushes buffered output to the line.
    virtual int Flush() = 0;
    // Discards every received byte not yet read.
    virtual int PurgeInput() = 0;

    // The clock of the line: what every time limit on this stream counts
    // with. A stream layered on another uses the inner one's.
    virtual Clock& GetClock() { return SystemClock(); }
    // Sleeps for ms. A stream that holds output for the line sends it
    // first, so that what is waited for (the printer) has it.
    virtual void Wait(int ms) { GetClock().SleepMs(ms); }
    // Waits up to ms for input while a reader polls. A stream that can be
    // woken by arriving bytes returns early; the default just waits.
    virtual void WaitForInput(int ms) { Wait(ms); }

    // An operation that sends many small pieces holds the output while it
    // builds them: a stream that can collect writes then sends them in as
    // few writes (or frames) as it can, at the latest when the operation
    // releases it. Holds nest. Release returns 0 or the code of the write
    // that failed. A stream that cannot collect sends every write at once.
    virtual void HoldOutput() {}
    virtual int ReleaseOutput() { return 0; }
};

// Holds a stream's output for one operation and releases it however the
// operation ends; Release() gives the code of the last send.
class OutputHold {
public:
    explicit OutputHold(Stream* stream) : stream_(stream) {
        if (stream_ != nullptr) stream_->HoldOutput();
    }
    ~OutputHold() { Release(); }
    OutputHold(const OutputHold&) = delete;
    OutputHold& operator=(const OutputHold&) = delete;

    int Release() {
        Stream* const stream = stream_;
        stream_ = nullptr;
        return stream != nullptr ? stream->ReleaseOutput() : 0;
    }

private:
    Stream* stream_;
};

}  // namespace morvane::transport
