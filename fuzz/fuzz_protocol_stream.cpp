// Feeds arbitrary printer replies to the framed protocol: a data write, a
// fetch-driven read and the protocol probe must end with a result code,
// never a crash, a hang or an access outside the frame buffers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/printer_identity.h"
#include "support/fake_clock.h"
#include "support/scripted_stream.h"
#include "transport/protocol_stream.h"
#include "transport/stream_helpers.h"

namespace {

using morvane::test::FakeClock;
using morvane::test::ScriptedStream;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FakeClock clock;

    // Every answer the printer gives is in the input, there from the start.
    ScriptedStream line{clock};
    line.set_keep_input_on_purge(true);
    line.Feed(morvane::test::Bytes(data, data + size));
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
    ScriptedStream probeLine{clock};
    probeLine.set_keep_input_on_purge(true);
    probeLine.Feed(morvane::test::Bytes(data, data + size));
    bool framed = false;
    morvane::transport::DetectProtocol(probeLine, framed);
    return 0;
}
