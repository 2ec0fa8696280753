/*
 * Emulates the devices behind a printer's peripheral channel. Feed buffers host bytes, cuts them
 * into whole command frames and passes each to Command. Command dispatches by code to the stripe
 * reader, the barcode scanner, the contactless reader or the contact smart card. Every answer
 * leaves through Reply, which splits it into frames of at most kMaxReplyFrameData bytes. Stripe
 * and scan commands only open a held read, which Serve answers once a queued swipe or scan exists
 * or the wait has passed, so the owner must keep calling Serve. Any new command cancels a held
 * read.
 */
#include "peripheral_bus.h"

#include <algorithm>

namespace morvane::virtualprinter {
namespace {

// A command frame starts with its code, a zero byte and a big-endian data length.
constexpr std::size_t kHeader = 4;
constexpr uint8_t kFailed = 0x01;
// kMoreFollows goes in a reply frame's flag byte, while kStripeNoCard is the data of a stripe
// reply, so their equal values never meet.
constexpr uint8_t kMoreFollows = 0x08;
constexpr uint8_t kStripeNoCard = 0x08;
// Written before each track's text in a stripe reply, indexed by track 0 to 2.
constexpr uint8_t kTrackMarkers[3] = {0xF1, 0xF2, 0xF3};

namespace code {
constexpr uint8_t kContactlessIdentify = 0x01;
constexpr uint8_t kCardPower = 0x02;
constexpr uint8_t kCardPresent = 0x03;
constexpr uint8_t kCardSlot = 0x06;
constexpr uint8_t kCardReset = 0x10;
constexpr uint8_t kApduWrite = 0x11;
constexpr uint8_t kApduRead = 0x12;
constexpr uint8_t kApduExchange = 0x13;
constexpr uint8_t kBarcodeScan = 0x21;
constexpr uint8_t kContactless = 0x39;
constexpr uint8_t kStripeRead = 0x48;
}  // namespace code

}  // namespace

// Queued swipes and scans are handed out front first. The smart card starts unpowered, whatever
// its inserted state.
PeripheralBus::PeripheralBus(const PeripheralOptions& options)
    : stripeWaitMs_(options.stripeWaitMs),
      scanWaitMs_(options.scanWaitMs),
      swipes_(options.swipes.begin(), options.swipes.end()),
      scans_(options.scans.begin(), options.scans.end()),
      cardInserted_(options.smartCardInserted),
      mifare_(options.contactlessCard, options.contactlessSerial) {}

// Inserting or removing a card also resets the card model, but the power flag keeps its value.
void PeripheralBus::SetSmartCardInserted(bool inserted) {
    cardInserted_ = inserted;
    smartCard_.Reset();
}

void PeripheralBus::Feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& output) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::size_t pos = 0;
    // Frames are parsed only while a whole header remains past pos; three pending bytes, for
    // example, wait for the next Feed.
    while (pending_.size() - pos >= kHeader) {
        const uint8_t* header = pending_.data() + pos;
        if (header[1] != 0) {
            // Not a command header: the stream is out of step, so drop what
            // is there and wait for the host's next command.
            pos = pending_.size();
            break;
        }
        // The length is big-endian, so bytes 0x01 0x02 give 258.
        const std::size_t length = static_cast<std::size_t>(header[2]) << 8 | header[3];
        // The frame's data has not all arrived, so the loop stops and the frame stays at pos for
        // the next Feed.
        if (pending_.size() - pos < kHeader + length) break;
        Command(header[0], std::span(header + kHeader, length), output);
        pos += kHeader + length;
    }
    // Only consumed bytes are erased, so a partial frame stays at the front of pending_.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
}

// The do-while writes at least one frame, so an empty answer still gives a frame of length 0. A
// 300-byte answer goes out as 128, 128 and 44 bytes, with the first two flagged kMoreFollows. The
// second byte of every frame is 0, and kFailed is set on every frame of a failed answer.
void PeripheralBus::Reply(std::vector<uint8_t>& output, std::span<const uint8_t> data, bool failed) {
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kMaxReplyFrameData, data.size() - at);
        const bool last = at + n == data.size();
        output.push_back(static_cast<uint8_t>((failed ? kFailed : 0) | (last ? 0 : kMoreFollows)));
        output.push_back(0);
        output.push_back(static_cast<uint8_t>(n >> 8));
        output.push_back(static_cast<uint8_t>(n & 0xFF));
        output.insert(output.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                      data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
}

void PeripheralBus::Command(uint8_t code, std::span<const uint8_t> data, std::vector<uint8_t>& output) {
    held_ = Held::kNothing;  // a new command ends any read held open
    switch (code) {
        case code::kStripeRead:
            held_ = Held::kStripe;
            // Bit i of the mask asks for track i. With no data byte, all three tracks are asked
            // for.
            heldMask_ = data.empty() ? 0x07 : data[0];
            heldUntil_ = Clock::now() + std::chrono::milliseconds(stripeWaitMs_);
            // Serving at once lets an already queued swipe answer within this same Feed; otherwise
            // nothing is written until a later Serve.
            Serve(output);
            return;
        case code::kBarcodeScan:
            held_ = Held::kScan;
            heldUntil_ = Clock::now() + std::chrono::milliseconds(scanWaitMs_);
            Serve(output);
            return;
        case code::kContactlessIdentify:
            Reply(output, MifareReader::Identification());
            return;
        case code::kContactless:
            Reply(output, mifare_.Operate(data));
            return;
        case code::kCardPower:
        case code::kCardPresent:
        case code::kCardSlot:
        case code::kCardReset:
        case code::kApduWrite:
        case code::kApduRead:
        case code::kApduExchange: {
            bool failed = false;
            // failed is set only when the card cannot answer, and Reply then flags every frame.
            const auto answer = SmartCardCommand(code, data, failed);
            Reply(output, answer, failed);
            return;
        }
        default:
            // An unknown code gets one empty frame with the failed flag.
            Reply(output, {}, true);
    }
}

std::vector<uint8_t> PeripheralBus::SmartCardCommand(uint8_t code, std::span<const uint8_t> data, bool& failed) {
    switch (code) {
        case code::kCardPower:
            // A nonzero first byte powers the card on, and a missing or zero byte powers it off;
            // either way the card model is reset.
            cardPowered_ = !data.empty() && data[0] != 0;
            smartCard_.Reset();
            return {0x00};
        case code::kCardPresent:
            return {static_cast<uint8_t>(cardInserted_ ? 1 : 0)};
        case code::kCardSlot:
            // A missing byte selects slot 0, the only slot whose commands reach the card.
            slot_ = data.empty() ? 0 : data[0];
            return {};
        default:
            break;
    }
    // The card itself answers only when it is in the slot and powered.
    if (!cardInserted_ || !cardPowered_ || slot_ != 0) {
        failed = true;
        return {};
    }
    if (code == code::kCardReset) {
        smartCard_.Reset();
        // The reset answer is a 0x00 byte followed by the card's answer to reset.
        std::vector<uint8_t> answer{0x00};
        answer.insert(answer.end(), SmartCard::AnswerToReset().begin(), SmartCard::AnswerToReset().end());
        return answer;
    }
    // A write sends data and expects none back, a read sends none and expects data, and an
    // exchange does both.
    const bool withData = code != code::kApduRead;
    const bool expectsData = code != code::kApduWrite;
    return smartCard_.Answer(data, withData, expectsData);
}

void PeripheralBus::Serve(std::vector<uint8_t>& output, Clock::time_point now) {
    // When there is nothing to answer yet, nothing is written and the read stays held.
    if (held_ == Held::kStripe) {
        if (!swipes_.empty()) {
            std::vector<uint8_t> answer{0x00};
            for (int i = 0; i < 3; ++i) {
                const std::string& track = swipes_.front().tracks[i];
                // Unrequested or empty tracks are left out; with mask 0x05 and three tracks, the
                // answer is 0x00, F1 and track 1, then F3 and track 3.
                if ((heldMask_ & (1 << i)) == 0 || track.empty()) continue;
                answer.push_back(kTrackMarkers[i]);
                answer.insert(answer.end(), track.begin(), track.end());
            }
            swipes_.pop_front();
            held_ = Held::kNothing;
            Reply(output, answer);
        } else if (now >= heldUntil_) {
            held_ = Held::kNothing;
            const uint8_t noCard[] = {kStripeNoCard};
            Reply(output, noCard);
        }
    } else if (held_ == Held::kScan) {
        if (!scans_.empty()) {
            // Symbology 8 with data "123" gives the text "8 123".
            const std::string text = std::to_string(scans_.front().symbology) + " " + scans_.front().data;
            scans_.pop_front();
            held_ = Held::kNothing;
            Reply(output, std::vector<uint8_t>(text.begin(), text.end()));
        } else if (now >= heldUntil_) {
            held_ = Held::kNothing;
            // A scan that times out gets an empty frame without the failed flag, unlike the
            // stripe's no-card byte.
            Reply(output, {});
        }
    }
}

}  // namespace morvane::virtualprinter
