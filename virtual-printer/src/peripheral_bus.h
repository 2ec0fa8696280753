// The peripherals behind the printer's peripheral channel: command frames
// (code, 0, data length high and low, data) in, reply frames (flags,
// status, data length, data) out. A long reply goes out as several frames,
// each but the last with the "more follows" flag. The stripe reader and the
// scanner hold a read open until a card or a barcode comes, or their wait
// runs out.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "mifare_reader.h"
#include "morvane/virtual_peripherals.h"
#include "smart_card.h"

namespace morvane::virtualprinter {

class PeripheralBus {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxReplyFrameData = 128;

    explicit PeripheralBus(const PeripheralOptions& options);

    // Takes command bytes from the host; replies to complete commands go
    // to the output.
    void Feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& output);
    // Answers a held read whose card or barcode came or whose wait ran out.
    void Serve(std::vector<uint8_t>& output, Clock::time_point now = Clock::now());
    // A line reopened: a half-received command is forgotten.
    void ResetInput() { pending_.clear(); }

    void QueueSwipe(const Swipe& swipe) { swipes_.push_back(swipe); }
    void QueueScan(const Scan& scan) { scans_.push_back(scan); }
    void SetSmartCardInserted(bool inserted);
    void SetContactlessCard(bool present) { mifare_.SetCardPresent(present); }
    std::size_t QueuedSwipes() const { return swipes_.size(); }
    std::size_t QueuedScans() const { return scans_.size(); }
    const MifareReader& Contactless() const { return mifare_; }
    const SmartCard& ContactCard() const { return smartCard_; }

private:
    enum class Held { kNothing, kStripe, kScan };

    void Command(uint8_t code, std::span<const uint8_t> data, std::vector<uint8_t>& output);
    std::vector<uint8_t> SmartCardCommand(uint8_t code, std::span<const uint8_t> data, bool& failed);
    static void Reply(std::vector<uint8_t>& output, std::span<const uint8_t> data, bool failed = false);

    const int stripeWaitMs_;
    const int scanWaitMs_;
    std::vector<uint8_t> pending_;
    std::deque<Swipe> swipes_;
    std::deque<Scan> scans_;
    Held held_ = Held::kNothing;
    uint8_t heldMask_ = 0;
    Clock::time_point heldUntil_{};
    bool cardPowered_ = false;
    bool cardInserted_;
    uint8_t slot_ = 0;
    SmartCard smartCard_;
    MifareReader mifare_;
};

}  // namespace morvane::virtualprinter
