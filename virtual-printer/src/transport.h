// How bytes on the line reach the printer device: in request frames of the
// multi-channel protocol, or raw. A transport turns what the host wrote into
// the replies the printer writes back; it keeps partial input between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "printer_device.h"

namespace morvane::virtualprinter {

using Reply = std::vector<uint8_t>;

class Transport {
public:
    virtual ~Transport() = default;
    // Takes bytes read from the line; returns the replies to write, in order.
    virtual std::vector<Reply> Consume(std::span<const uint8_t> bytes) = 0;
    // What the device sends without being asked (nothing, for a framed printer).
    virtual std::vector<Reply> Unprompted() = 0;
};

// Framed protocol. Request: channel, command, length high, length low, then
// the payload for a data command. Reply: channel | 0x80, flags, length, payload.
class FramedTransport final : public Transport {
public:
    static constexpr std::size_t kHeaderBytes = 4;
    static constexpr std::size_t kMaxPayload = 2048;
    static constexpr uint8_t kProbe = 0;
    static constexpr uint8_t kData = 2;
    static constexpr uint8_t kFetch = 3;
    static constexpr uint8_t kFlagFailed = 0x01;
    static constexpr uint8_t kFlagBusy = 0x02;
    static constexpr uint8_t kFlagError = 0x04;

    explicit FramedTransport(PrinterDevice& device) : device_(device) {}
    std::vector<Reply> Consume(std::span<const uint8_t> bytes) override;
    std::vector<Reply> Unprompted() override { return {}; }

private:
    Reply Answer(uint8_t channel, uint8_t command, std::span<const uint8_t> payload);
    Reply MakeReply(uint8_t channel, uint8_t flags, std::span<const uint8_t> payload) const;

    PrinterDevice& device_;
    std::vector<uint8_t> pending_;
};

// Plain ESC/POS: everything is printer data and answers go straight out.
class RawTransport final : public Transport {
public:
    static constexpr int kChannel = 0;

    explicit RawTransport(PrinterDevice& device) : device_(device) {}
    std::vector<Reply> Consume(std::span<const uint8_t> bytes) override;
    std::vector<Reply> Unprompted() override;

private:
    PrinterDevice& device_;
};

std::unique_ptr<Transport> MakeTransport(bool framed, PrinterDevice& device);

}  // namespace morvane::virtualprinter
