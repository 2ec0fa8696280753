// Feeds arbitrary printer replies to the framed protocol: a data write, a
// fetch-driven read and the protocol probe must end with a result code,
// never a crash, a hang or an access outside the frame buffers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>

#include "core/printer_identity.h"
#include "transport/clock.h"
#include "transport/protocol_stream.h"
#include "transport/stream_helpers.h"

namespace {

class InstantClock final : public morvane::transport::Clock {
public:
    std::int64_t NowMs() override { return now_; }
    void SleepMs(int ms) override { now_ += ms; }

private:
    std::int64_t now_ = 0;
};

// A line whose every received byte comes from the fuzzer's input.
class ReplayLine final : public morvane::transport::Stream {
public:
    ReplayLine(const std::uint8_t* data, std::size_t size) : input_(data, data + size) {}
    int Available() override { return static_cast<int>(input_.size()); }
    int Read(std::uint8_t* buffer, int n) override {
        int count = 0;
        while (count < n && !input_.empty()) {
            buffer[count++] = input_.front();
            input_.pop_front();
        }
        return count;
    }
    int Write(const std::uint8_t*, int n) override { return n; }
    int Flush() override { return 0; }
    int PurgeInput() override { return 0; }

private:
    std::deque<std::uint8_t> input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static InstantClock clock;
    morvane::transport::SetClock(&clock);

    ReplayLine line(data, size);
    morvane::transport::ProtocolStream channel(&line, size > 0 && (data[0] & 1) ? 16 : 1);
    std::uint8_t payload[3000];
    std::memset(payload, 0x5A, sizeof payload);
    channel.Write(payload, static_cast<int>(size % sizeof payload));
    std::uint8_t reply[64];
    morvane::transport::ReadFully(channel, reply, static_cast<int>(size % sizeof reply), 1000);
    char text[16];
    morvane::transport::ReadString(channel, text, sizeof text);

    if (size >= morvane::printer::kIdentityReplySize) {
        PrinterInfo info{};
        morvane::printer::ParsePrinterInfo(data, info);
    }
    ReplayLine probeLine(data, size);
    bool framed = false;
    morvane::transport::DetectProtocol(probeLine, framed);
    return 0;
}
