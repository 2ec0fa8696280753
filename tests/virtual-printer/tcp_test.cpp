// The printer's network port: the same bytes as on the pty, one host at a
// time, and a host that is dropped on command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_line.h"
#include "morvane/control_socket.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::HostLine;
using testing::kPatience;
using testing::Text;

// Four zero bytes sent outside any frame; the framed printer answers with kProbeReply, and each
// probe is counted in PrinterView::Frames, as ServesOneHostAtATime relies on.
const Bytes kProbe{0x00, 0x00, 0x00, 0x00};
const Bytes kProbeReply{0x80, 0x00, 0x00, 0x00};

// Port 0 lets the system choose a free loopback port, which TcpPort then reports; the pty stays at
// its default, so a printer built from these options serves both lines.
Options Listening(bool framed = true, const char* model = "HX-41") {
    Options options;
    options.model = ModelIndexByName(model);
    options.framed = framed;
    options.listen = "tcp:127.0.0.1:0";
    return options;
}

// One row of the address table; host and port are checked only when valid is true.
struct ListenCase {
    const char* name;
    const char* text;
    bool valid;
    const char* host;
    uint16_t port;
};

class ListenAddresses : public ::testing::TestWithParam<ListenCase> {};

TEST_P(ListenAddresses, ParseIntoHostAndPort) {
    const auto& c = GetParam();
    const auto address = ParseListenAddress(c.text);
    ASSERT_EQ(address.has_value(), c.valid);
    if (!c.valid) return;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
}

// The last argument names each instance after its name field, so a failing row reads as its case
// rather than as an index.
INSTANTIATE_TEST_SUITE_P(Tcp, ListenAddresses,
                         ::testing::Values(ListenCase{"Ipv4", "tcp:127.0.0.1:9100", true, "127.0.0.1", 9100},
                                           ListenCase{"PortAloneIsLoopback", "tcp:9100", true, "127.0.0.1", 9100},
                                           ListenCase{"EmptyHostIsLoopback", "tcp::0", true, "127.0.0.1", 0},
                                           ListenCase{"Name", "tcp:localhost:65535", true, "localhost", 65535},
                                           ListenCase{"Ipv6InBrackets", "tcp:[::1]:9100", true, "::1", 9100},
                                           ListenCase{"Ipv6Bare", "tcp:::1:9100", true, "::1", 9100},
                                           ListenCase{"AllAddresses", "tcp:0.0.0.0:9100", true, "0.0.0.0", 9100},
                                           ListenCase{"NoScheme", "127.0.0.1:9100", false, "", 0},
                                           ListenCase{"UrlForm", "tcp://127.0.0.1:9100", false, "", 0},
                                           ListenCase{"PortTooLarge", "tcp:127.0.0.1:65536", false, "", 0},
                                           ListenCase{"NoPort", "tcp:127.0.0.1:", false, "", 0},
                                           ListenCase{"PortNotANumber", "tcp:localhost", false, "", 0},
                                           ListenCase{"UnclosedBracket", "tcp:[::1:9100", false, "", 0},
                                           ListenCase{"Empty", "tcp:", false, "", 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TcpLine, StartsOnAPortOfItsOwnAndSaysWhere) {
    VirtualPrinter printer(Listening());
    ASSERT_TRUE(printer.Start());
    EXPECT_NE(printer.TcpPort(), 0);
    EXPECT_EQ(printer.TcpAddress(), "tcp://127.0.0.1:" + std::to_string(printer.TcpPort()));
    EXPECT_FALSE(printer.DevicePath().empty());  // the pty is served beside it
}

// Start fails three ways here: no line at all (no listen address and no pty), a listen text the
// parser rejects, and a port still bound by `first`, which must stay alive for the whole loop to
// keep that port taken.
TEST(TcpLine, StartFailsWithNeitherLineOrABadAddress) {
    Options none = Listening();
    none.listen.clear();
    none.pty = false;
    Options unparsed = Listening();
    unparsed.listen = "tcp:[::1";
    VirtualPrinter first(Listening());
    ASSERT_TRUE(first.Start());
    Options taken = Listening();
    taken.listen = "tcp:127.0.0.1:" + std::to_string(first.TcpPort());
    for (const Options& options : {none, unparsed, taken}) {
        SCOPED_TRACE(options.listen);
        VirtualPrinter printer(options);
        EXPECT_FALSE(printer.Start());
        EXPECT_FALSE(printer.Running());
    }
}

// What a host sends, and how many reply bytes it gets.
struct TrafficCase {
    const char* name;
    bool framed;
    const char* model;
    Bytes request;
    // The exact count the host reads; the pty's reply must have this size, and the TCP reply must
    // equal it.
    std::size_t replyBytes;
};

class TcpTraffic : public ::testing::TestWithParam<TrafficCase> {};

// The same request is served twice, each time on a fresh printer, once over the pty and once over
// TCP; replies, received bytes, text runs and the rendered receipt must all match.
TEST_P(TcpTraffic, IsTakenAndAnsweredAsOnThePty) {
    const TrafficCase& c = GetParam();
    struct Seen {
        Bytes replies;
        std::vector<uint8_t> received;
        std::vector<TextRun> text;
        Bitmap receipt;
    };
    const auto serve = [&c](bool overTcp) {
        VirtualPrinter printer(Listening(c.framed, c.model));
        EXPECT_TRUE(printer.Start());
        Seen seen;
        {
            HostLine host = overTcp ? HostLine("127.0.0.1", printer.TcpPort()) : HostLine(printer.DevicePath());
            EXPECT_TRUE(host.IsOpen());
            EXPECT_TRUE(host.Write(c.request));
            seen.replies = host.Read(c.replyBytes);
            // Read while the host holds the line: a tear-off model ends the
            // receipt when it lets go.
            seen.received = printer.Inspect(&PrinterView::Received, c.framed ? 1 : 0);
            seen.text = printer.Inspect(&PrinterView::TextRuns);
            seen.receipt = printer.Inspect(&PrinterView::RenderReceipt);
        }
        return seen;
    };
    const Seen pty = serve(false);
    const Seen tcp = serve(true);
    EXPECT_EQ(pty.replies.size(), c.replyBytes);
    EXPECT_EQ(tcp.replies, pty.replies);
    EXPECT_FALSE(pty.text.empty());
    EXPECT_EQ(tcp.received, pty.received);
    EXPECT_EQ(tcp.text, pty.text);
    EXPECT_GT(pty.receipt.BlackCount(), 0);
    EXPECT_EQ(tcp.receipt, pty.receipt);
}

// The framed reply total is the probe's four bytes, a four-byte reply to each of the three frames,
// and 32 bytes more.
INSTANTIATE_TEST_SUITE_P(
    Tcp, TcpTraffic,
    ::testing::Values(
        TrafficCase{"Raw", false, "ZL-72",
                    Concat({{0x1B, 0x5A}, Text("Over the wire\n"), {0x1B, 0x45, 0x01}, Text("Bold\n"), {0x1B, 0x76}}),
                    33},
        TrafficCase{
            "Framed", true, "HX-41",
            Concat({kProbe, Frame(1, 2, {0x1B, 0x5A}), Frame(1, 2, Concat({Text("Over the wire\n")})), Frame(1, 3)}),
            4 + 4 + 4 + 4 + 32}),
    [](const auto& param) { return std::string(param.param.name); });

// The second connection may or may not be accepted by the kernel's backlog. Either way, none of
// its bytes may reach the printer, and the first host keeps being answered.
TEST(TcpLine, ServesOneHostAtATime) {
    VirtualPrinter printer(Listening());
    ASSERT_TRUE(printer.Start());
    HostLine first("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(first.Write(kProbe));
    ASSERT_EQ(first.Read(4), kProbeReply);

    {
        // Taken by the kernel, then reset by the printer without a word.
        HostLine second("127.0.0.1", printer.TcpPort());
        // If the connect was refused outright there is nothing to check; otherwise its probe goes
        // unanswered and the printer closes the socket.
        if (second.IsOpen()) {
            second.Write(kProbe);
            EXPECT_TRUE(second.WaitForClose());
        }
    }
    ASSERT_TRUE(first.Write(kProbe));
    EXPECT_EQ(first.Read(4), kProbeReply) << "the first host keeps the printer";
    // Two frames: the first host's two probes.
    EXPECT_EQ(printer.Inspect(&PrinterView::Frames).size(), 2u) << "nothing of the second host reached the printer";

    first.Close();
    // Without this wait the third host could connect before the printer notices the first has
    // gone, and be turned away like the second.
    ASSERT_TRUE(printer.WaitForTcpHost(false, kPatience));
    HostLine third("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(third.Write(kProbe));
    EXPECT_EQ(third.Read(4), kProbeReply) << "served once the first has left";
}

TEST(TcpLine, HangupDropsTheHostAndTheNextStartsAfresh) {
    VirtualPrinter printer(Listening());
    ASSERT_TRUE(printer.Start());
    HostLine dropped("127.0.0.1", printer.TcpPort());
    // Half a data frame: its payload never comes.
    ASSERT_TRUE(dropped.Write({0x01, 0x02, 0x00, 0x08, 0x1B}));
    // This waits until the printer has taken the connection, so the hangup below has a host to
    // drop.
    ASSERT_TRUE(printer.WaitForTcpHost(true, kPatience));

    // A control command answers with text; an argument after "hangup" is rejected before anything
    // is dropped.
    EXPECT_EQ(RunControlCommand(printer, "hangup now"), "error: hangup takes no argument");
    EXPECT_EQ(RunControlCommand(printer, "hangup"), "ok");
    EXPECT_TRUE(dropped.WaitForClose());
    EXPECT_TRUE(printer.Running()) << "a network printer waits for the next host";

    // The half frame went with the dropped host, so the new probe is read as a probe, and Received
    // holds only the new frame's payload.
    HostLine next("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(next.Write(Concat({kProbe, Frame(1, 2, {0x1B, 0x76})})));
    // The probe's reply, then the four-byte reply to the data frame.
    EXPECT_EQ(next.Read(8), Concat({kProbeReply, {0x81, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(printer.Inspect(&PrinterView::Received, 1), (Bytes{0x1B, 0x76}));
}

// A hangup with no host connected leaves the listener running, and a later host is served as
// usual.
TEST(TcpLine, HangupWithoutAHostChangesNothing) {
    VirtualPrinter printer(Listening());
    ASSERT_TRUE(printer.Start());
    printer.HangUp();
    EXPECT_TRUE(printer.Running());
    HostLine host("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(host.Write(kProbe));
    EXPECT_EQ(host.Read(4), kProbeReply);
}

// Default options give a pty and no listen address; there, a hangup stops the printer rather than
// waiting for another host.
TEST(TcpLine, HangupOfAPrinterOnAPtyAloneSwitchesItOff) {
    VirtualPrinter printer(Options{});
    ASSERT_TRUE(printer.Start());
    EXPECT_EQ(RunControlCommand(printer, "hangup"), "ok");
    EXPECT_FALSE(printer.Running());
}

// With the pty off, DevicePath is empty, and both directions of the raw channel 0 go through the
// TCP host.
TEST(TcpLine, WithoutAPtyOnlyTcpIsServed) {
    Options options = Listening(false, "ZL-72");
    options.pty = false;
    VirtualPrinter printer(options);
    ASSERT_TRUE(printer.Start());
    EXPECT_EQ(printer.DevicePath(), "");
    HostLine host("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(host.Write(Text("Hi\n")));
    // Three bytes on channel 0: "Hi\n".
    ASSERT_TRUE(printer.WaitForReceived(0, 3, kPatience));
    // What the raw printer is given for the host goes to the TCP host.
    const Bytes unasked{0x12, 0x34};
    printer.QueueForHost(0, unasked);
    EXPECT_EQ(host.Read(2), unasked);
}

// While the host is connected, the receipt holds one text run; once the printer has seen the
// close, the run is gone.
TEST(TcpLine, TearOffReceiptEndsWhenTheHostCloses) {
    VirtualPrinter printer(Listening(true, "HX-41"));
    ASSERT_TRUE(printer.Start());
    HostLine host("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(host.Write(Frame(1, 2, Text("Torn off\n"))));
    ASSERT_EQ(host.Read(4), (Bytes{0x81, 0x00, 0x00, 0x00}));
    EXPECT_EQ(printer.Inspect(&PrinterView::TextRuns).size(), 1u);
    host.Close();
    ASSERT_TRUE(printer.WaitForTcpHost(false, kPatience));
    EXPECT_TRUE(printer.Inspect(&PrinterView::TextRuns).empty());
}

// Stop closes the host's socket, and afterwards a zero-length wait reports no host at once.
TEST(TcpLine, StopClosesTheConnection) {
    VirtualPrinter printer(Listening());
    ASSERT_TRUE(printer.Start());
    HostLine host("127.0.0.1", printer.TcpPort());
    ASSERT_TRUE(printer.WaitForTcpHost(true, kPatience));
    printer.Stop();
    EXPECT_TRUE(host.WaitForClose());
    EXPECT_FALSE(printer.WaitForTcpHost(true, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace morvane::virtualprinter
