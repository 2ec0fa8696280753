#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "peripherals/peripheral_link.h"
#include "support/fake_clock.h"
#include "support/printer_fixture.h"
#include "support/scripted_stream.h"
#include "transport/protocol_stream.h"

namespace morvane::test {

// A peripheral command frame: code, 0, data length high and low, data.
inline Bytes PeripheralCommand(std::uint8_t code, const Bytes& data = {}) {
    return Concat(
        {{code, 0, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size() & 0xFF)}, data});
}

// A peripheral reply frame: flags, status, data length, data.
inline Bytes PeripheralReply(const Bytes& data, std::uint8_t flags = 0, std::uint8_t status = 0) {
    return Concat(
        {{flags, status, static_cast<std::uint8_t>(data.size() >> 8), static_cast<std::uint8_t>(data.size() & 0xFF)},
         data});
}

// The framed line as the peripheral channel (16) sees it, with the fake
// clock: a command goes out as a data frame, its reply comes back in the
// payload of the fetches that follow.
class PeripheralLineTest : public ::testing::Test {
protected:
    static Bytes DataFrame(const Bytes& payload) {
        return Concat(
            {{16, 2, static_cast<std::uint8_t>(payload.size() >> 8), static_cast<std::uint8_t>(payload.size() & 0xFF)},
             payload});
    }
    static Bytes FetchReply(const Bytes& payload) {
        return Concat({{0x90, 0, static_cast<std::uint8_t>(payload.size() >> 8),
                        static_cast<std::uint8_t>(payload.size() & 0xFF)},
                       payload});
    }
    inline static const Bytes kFetch{16, 3, 0, 0};

    // The printer acknowledges the command; each reply part is handed out
    // by one fetch (after `emptyFetches` fetches that find nothing yet).
    void Exchange(const Bytes& command, std::initializer_list<Bytes> replyParts, int emptyFetches = 0) {
        line.Expect(DataFrame(command), {0x90, 0, 0, 0});
        for (int i = 0; i < emptyFetches; ++i) line.Expect(kFetch, FetchReply({}));
        for (const Bytes& part : replyParts) line.Expect(kFetch, FetchReply(part));
    }
    // The peripheral command frames in what the library wrote, in order.
    std::vector<Bytes> SentCommands() const {
        std::vector<Bytes> commands;
        const Bytes& w = line.written();
        for (std::size_t at = 0; at + 4 <= w.size();) {
            const std::size_t n = static_cast<std::size_t>(w[at + 2]) << 8 | w[at + 3];
            if (w[at] == 16 && w[at + 1] == 2) commands.emplace_back(w.begin() + at + 4, w.begin() + at + 4 + n);
            at += 4 + (w[at + 1] == 2 ? n : 0);
        }
        return commands;
    }

    FakeClock clock;
    ScriptedStream line{clock};
    transport::ProtocolStream channel{&line, 16};
    peripherals::PeripheralLink link{&channel};
};

}  // namespace morvane::test
