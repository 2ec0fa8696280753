// The framed transport fed without a pty, so that frames can be cut at any
// byte: the line delivers whatever the host's writes and the kernel's
// buffering make of them.
#include <gtest/gtest.h>

#include "host_line.h"
#include "transport.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::Text;

TEST(FramedTransportTest, FramesCutAnywhereGiveTheSameReplies) {
    const Bytes requests = Concat({
        {0x00, 0x00, 0x00, 0x00},
        Frame(1, 2, {0x1B, 0x5A, 0x1D, 0x4C, 0x1B}),  // GS L cut inside its arguments
        Frame(1, 2, {0x76, 0x1B, 0x76}),
        Frame(16, 2, {0x01}),
        Frame(1, 3),
    });
    const Bytes expected = Concat({
        {0x80, 0x00, 0x00, 0x00},
        {0x81, 0x00, 0x00, 0x00},
        {0x81, 0x00, 0x00, 0x00},
        {0x90, 0x00, 0x00, 0x00},
        {0x81, 0x00, 0x00, 0x21},
        Text("RQ-8                  100"),
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x3F},
    });
    for (const std::size_t chunk : {1, 2, 3, 5, 7, 4096}) {
        SCOPED_TRACE(::testing::Message() << "chunks of " << chunk);
        Options options;
        options.model = 3;
        options.sensor = 0x3F;
        PrinterDevice device(options, 1);
        FramedTransport transport(device);
        Bytes replies;
        std::size_t replyCount = 0;
        for (std::size_t pos = 0; pos < requests.size(); pos += chunk) {
            const std::size_t length = std::min(chunk, requests.size() - pos);
            for (const Reply& reply : transport.Consume(std::span(requests).subspan(pos, length))) {
                replies.insert(replies.end(), reply.begin(), reply.end());
                ++replyCount;
            }
        }
        EXPECT_EQ(replies, expected);
        EXPECT_EQ(replyCount, 5u);
        EXPECT_EQ(device.Frames().size(), 5u);
        EXPECT_EQ(device.IdentityRequests(), 1);
    }
}

}  // namespace
}  // namespace morvane::virtualprinter
