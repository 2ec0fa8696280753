// The framed printer seen from the host's side of the pty, byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_line.h"
#include "morvane/virtual_printer.h"

namespace morvane::virtualprinter {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Frame;
using testing::HostLine;
using testing::Text;

// Channel and command numbers as the tests use them: frames for channel 1 reach the printer and
// frames for channel 16 the peripherals, command 2 carries data and command 3 fetches what the
// printer has queued for the host.
constexpr uint8_t kPrinter = 1;
constexpr uint8_t kPeripherals = 16;
constexpr uint8_t kData = 2;
constexpr uint8_t kFetch = 3;
// Four zero bytes make the probe, which the printer answers on channel 0 with an 0x80 header.
const Bytes kProbe{0x00, 0x00, 0x00, 0x00};
const Bytes kIdentityRequest{0x1B, 0x5A};
const Bytes kSensorRequest{0x1B, 0x76};
const Bytes kSelfTest{0x1B, 0x2E};
// Acknowledgement of a printer-channel data frame: the channel with its high bit set, a zero flags
// byte and a zero length.
const Bytes kAckPrinter{0x81, 0x00, 0x00, 0x00};

// Identity reply laid out by hand from the reply table: name padded with
// spaces to 22 bytes, firmware digits, two zeros, capability bytes, a zero,
// configuration bytes.
Bytes ExpectedIdentity(const std::string& name, const std::string& firmware = "100") {
    // resize pads a short name with spaces and cuts a longer one, so the name always takes exactly
    // 22 bytes.
    Bytes reply = Text(name);
    reply.resize(22, ' ');
    // Three firmware digits and seven zeros follow the name, which gives the 22 + 3 + 7 = 32 bytes
    // that the identity fetches expect; the zeros hold the capability and configuration bytes as
    // this helper expects them under default options.
    const Bytes tail = Concat({Text(firmware), {0, 0, 0, 0, 0, 0, 0}});
    reply.insert(reply.end(), tail.begin(), tail.end());
    return reply;
}

// A fetch answer is the channel with its high bit set, a flags byte, the payload length in two
// bytes with the high byte first, then the payload; 952 bytes, for example, give the length bytes
// 0x03, 0xB8.
Bytes FetchReply(uint8_t channel, const Bytes& payload) {
    return Concat({{static_cast<uint8_t>(channel | 0x80), 0x00, static_cast<uint8_t>(payload.size() >> 8),
                    static_cast<uint8_t>(payload.size() & 0xFF)},
                   payload});
}

// Each Open builds a new printer and a new host line on its device, replacing any earlier pair, so
// a test can loop over several option sets in one fixture.
class FramedPrinterTest : public ::testing::Test {
protected:
    void Open(Options options = {}) {
        printer_ = std::make_unique<VirtualPrinter>(std::move(options));
        ASSERT_TRUE(printer_->Start());
        host_ = std::make_unique<HostLine>(printer_->DevicePath());
        ASSERT_TRUE(host_->IsOpen());
    }
    // Every test starts with a printer under default options; tests that need other options call
    // Open again.
    void SetUp() override { Open(); }

    // Sends a request and returns the reply of the expected size.
    Bytes RoundTrip(const Bytes& request, std::size_t replyBytes) {
        EXPECT_TRUE(host_->Write(request));
        return host_->Read(replyBytes);
    }
    // A fetch reply is a 4-byte header followed by payloadBytes of payload.
    Bytes Fetch(std::size_t payloadBytes) { return RoundTrip(Frame(kPrinter, kFetch), 4 + payloadBytes); }

    std::unique_ptr<VirtualPrinter> printer_;
    std::unique_ptr<HostLine> host_;
};

TEST_F(FramedPrinterTest, AnswersTheProbe) { EXPECT_EQ(RoundTrip(kProbe, 4), (Bytes{0x80, 0x00, 0x00, 0x00})); }

TEST_F(FramedPrinterTest, IdentityReplyOfEveryModel) {
    const char* const identityNames[] = {"MQ-21", "MQ-22", "MQ-23", "RQ-8", "HX-41", "HX-43", "ZL11H",
                                         "ZL-12", "ZL13",  "ZL31",  "ZL71", "ZL-72", "HX-44"};
    // Each model number opens its own printer, and the identity name it reports is the entry at
    // that index in identityNames.
    for (int model = 0; model < 13; ++model) {
        SCOPED_TRACE(identityNames[model]);
        Options options;
        options.model = model;
        Open(options);
        EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, kIdentityRequest), 4), kAckPrinter);
        EXPECT_EQ(Fetch(32), FetchReply(kPrinter, ExpectedIdentity(identityNames[model])));
    }
}

TEST_F(FramedPrinterTest, IdentityReplyCarriesOptions) {
    struct Case {
        const char* what;
        std::string name;
        std::string firmware;
        Bytes expectedName;
    };
    // The name is padded or cut to 22 bytes: "TESRA TK1-31" has 12 characters and gains 10 spaces,
    // and a 26-letter name loses its last four.
    const Case cases[] = {
        {"own name and firmware", "TESRA TK1-31", "167", Text("TESRA TK1-31          ")},
        {"name of exactly 22", "ABCDEFGHIJKLMNOPQRSTUV", "205", Text("ABCDEFGHIJKLMNOPQRSTUV")},
        {"longer name is cut", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "999", Text("ABCDEFGHIJKLMNOPQRSTUV")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.identityName = c.name;
        options.firmware = c.firmware;
        options.capability[0] = 0xA5;
        options.capability[1] = 0x3C;
        options.config[0] = 0x81;
        options.config[1] = 0x7E;
        Open(options);
        EXPECT_TRUE(host_->Write(Frame(kPrinter, kData, kIdentityRequest)));
        EXPECT_EQ(host_->Read(4), kAckPrinter);
        // The option bytes sit where ExpectedIdentity has zeros: firmware, two zeros, two
        // capability bytes, a zero, then two configuration bytes.
        const Bytes expected = Concat({c.expectedName, Text(c.firmware), {0x00, 0x00, 0xA5, 0x3C, 0x00, 0x81, 0x7E}});
        EXPECT_EQ(Fetch(32), FetchReply(kPrinter, expected));
    }
}

// The identity request 1B 5A and the sensor request 1B 76 are split across three frames, and the
// second frame ends one command and begins the next; both replies land in one fetch, 32 identity
// bytes plus the sensor byte, 33 in all, and the identity request is counted only once.
TEST_F(FramedPrinterTest, CommandsSplitAcrossFramesAreJoined) {
    Options options;
    options.sensor = 0x9C;
    Open(options);
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, {0x1B}), 4), kAckPrinter);
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, {0x5A, 0x1B}), 4), kAckPrinter);
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, {0x76}), 4), kAckPrinter);
    EXPECT_EQ(Fetch(33), FetchReply(kPrinter, Concat({ExpectedIdentity("HX-41"), {0x9C}})));
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 1);
}

// The sensor byte is taken when the request comes, so a later change shows in the next reply.
TEST_F(FramedPrinterTest, SensorByteFollowsChanges) {
    printer_->SetSensorByte(0xFF);
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, kSensorRequest), 4), kAckPrinter);
    EXPECT_EQ(Fetch(1), FetchReply(kPrinter, {0xFF}));
    printer_->SetSensorByte(0x04);
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, kSensorRequest), 4), kAckPrinter);
    EXPECT_EQ(Fetch(1), FetchReply(kPrinter, {0x04}));
}

// 3000 queued bytes come out as 2048 and then 952, after which the queue is empty; the i * 7
// pattern, wrapping in a byte, makes bytes that are misordered or repeated show up.
TEST_F(FramedPrinterTest, FetchHandsOutAtMost2048BytesPerReply) {
    EXPECT_EQ(Fetch(0), FetchReply(kPrinter, {}));
    Bytes queued(3000);
    for (std::size_t i = 0; i < queued.size(); ++i) queued[i] = static_cast<uint8_t>(i * 7);
    printer_->QueueForHost(kPrinter, queued);
    EXPECT_EQ(Fetch(2048), FetchReply(kPrinter, Bytes(queued.begin(), queued.begin() + 2048)));
    EXPECT_EQ(Fetch(952), FetchReply(kPrinter, Bytes(queued.begin() + 2048, queued.end())));
    EXPECT_EQ(Fetch(0), FetchReply(kPrinter, {}));
}

// With nothing queued, a peripheral fetch is answered by a bare 0x90 header; the bytes sent are
// logged under their own channel only.
TEST_F(FramedPrinterTest, PeripheralChannelIsAcknowledgedAndLogged) {
    const Bytes command{0x02, 0x10, 0x1B, 0x5A};
    EXPECT_EQ(RoundTrip(Frame(kPeripherals, kData, command), 4), (Bytes{0x90, 0x00, 0x00, 0x00}));
    EXPECT_EQ(RoundTrip(Frame(kPeripherals, kFetch), 4), (Bytes{0x90, 0x00, 0x00, 0x00}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::Received, kPeripherals), command);
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Received, kPrinter).empty());
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 0);  // peripheral bytes are not printer commands
}

// With two busy replies set, the first two data frames get flags 0x02 and their payload is
// dropped, so no self-test runs; each of them uses up one, and the third frame is acknowledged and
// carried out, while the log still records all three frames.
TEST_F(FramedPrinterTest, BusyRepliesDropThePayloadUntilUsedUp) {
    Faults faults;
    faults.busyReplies = 2;
    printer_->SetFaults(faults);
    const Bytes frame = Frame(kPrinter, kData, kSelfTest);
    EXPECT_EQ(RoundTrip(frame, 4), (Bytes{0x81, 0x02, 0x00, 0x00}));
    EXPECT_EQ(RoundTrip(frame, 4), (Bytes{0x81, 0x02, 0x00, 0x00}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::SelfTests), 0);
    EXPECT_EQ(RoundTrip(frame, 4), kAckPrinter);
    EXPECT_EQ(printer_->Inspect(&PrinterView::SelfTests), 1);
    EXPECT_EQ(printer_->Inspect(&PrinterView::Received, kPrinter), kSelfTest);
    EXPECT_EQ(printer_->Inspect(&PrinterView::Frames), (std::vector<Bytes>{frame, frame, frame}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::CurrentFaults).busyReplies, 0);
}

// A fetch leaves the busy count untouched.
TEST_F(FramedPrinterTest, BusyDoesNotApplyToFetches) {
    Faults faults;
    faults.busyReplies = 1;
    printer_->SetFaults(faults);
    EXPECT_EQ(Fetch(0), FetchReply(kPrinter, {}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::CurrentFaults).busyReplies, 1);
}

// The fail fault sets flag bit 0x01 and the error fault bit 0x04, both together give 0x05, and the
// flags mark probe answers, data acknowledgements and fetch headers alike.
TEST_F(FramedPrinterTest, FlagFaultsMarkEveryReply) {
    struct Case {
        bool fail;
        bool error;
        uint8_t flags;
    };
    for (const Case c : {Case{true, false, 0x01}, Case{false, true, 0x04}, Case{true, true, 0x05}}) {
        SCOPED_TRACE(::testing::Message() << "flags " << int{c.flags});
        Faults faults;
        faults.failFlag = c.fail;
        faults.errorFlag = c.error;
        printer_->SetFaults(faults);
        EXPECT_EQ(RoundTrip(kProbe, 4), (Bytes{0x80, c.flags, 0x00, 0x00}));
        EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, kSensorRequest), 4), (Bytes{0x81, c.flags, 0x00, 0x00}));
        EXPECT_EQ(Fetch(1), (Bytes{0x81, c.flags, 0x00, 0x01, 0x00}));
    }
}

// Each malformed frame is answered with flag 0x01 on its channel; a payload of 2049 bytes is one
// over the 2048 limit.
TEST_F(FramedPrinterTest, MalformedRequestsAreAnsweredAsFailed) {
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    const Case cases[] = {
        {"unknown command", Frame(kPrinter, 7), {0x81, 0x01, 0x00, 0x00}},
        {"data on the probe channel", Frame(0, kData, {0x41}), {0x80, 0x01, 0x00, 0x00}},
        {"payload above 2048 bytes", Frame(kPrinter, kData, Bytes(2049, 0x41)), {0x81, 0x01, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RoundTrip(c.request, 4), c.reply);
    }
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Received, kPrinter).empty());
    // The probe is answered as the next frame would be, which shows that each malformed frame was
    // read in full and left nothing in the way.
    EXPECT_EQ(RoundTrip(kProbe, 4), (Bytes{0x80, 0x00, 0x00, 0x00}));  // still in step with the frames
}

// With one identity request to ignore, the first request is acknowledged and counted but nothing
// is queued, so the fetch is empty.
TEST_F(FramedPrinterTest, AnswersOnlyTheSecondIdentityRequest) {
    Faults faults;
    faults.ignoreIdentityRequests = 1;
    printer_->SetFaults(faults);
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, kIdentityRequest), 4), kAckPrinter);
    EXPECT_EQ(Fetch(0), FetchReply(kPrinter, {}));
    EXPECT_EQ(RoundTrip(Frame(kPrinter, kData, kIdentityRequest), 4), kAckPrinter);
    EXPECT_EQ(Fetch(32), FetchReply(kPrinter, ExpectedIdentity("HX-41")));
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 2);
}

TEST_F(FramedPrinterTest, SilentPrinterLogsFramesButNeitherInterpretsNorAnswers) {
    Faults faults;
    faults.silent = true;
    printer_->SetFaults(faults);
    const Bytes identityFrame = Frame(kPrinter, kData, kIdentityRequest);
    ASSERT_TRUE(host_->Write(identityFrame));
    // Waiting until the frame is logged makes sure the silent printer has taken it before the
    // faults are cleared; otherwise it could be handled after SetFaults({}) and answered.
    ASSERT_TRUE(printer_->WaitForFrames(1, testing::kPatience));
    printer_->SetFaults({});
    // Had the silent printer answered, its 81 acknowledgement would come first.
    EXPECT_EQ(RoundTrip(kProbe, 4), (Bytes{0x80, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Fetch(0), FetchReply(kPrinter, {}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 0);
    EXPECT_EQ(printer_->Inspect(&PrinterView::Frames),
              (std::vector<Bytes>{identityFrame, kProbe, Frame(kPrinter, kFetch)}));
}

TEST_F(FramedPrinterTest, HostOpenSequenceIsLoggedPerChannel) {
    // What a host sends on open, then a line of text and a peripheral command.
    const std::vector<Bytes> requests = {
        kProbe,
        Frame(kPrinter, kData, kIdentityRequest),
        Frame(kPrinter, kFetch),
        Frame(kPrinter, kData, {0x1B, 0x40}),
        Frame(kPrinter, kData, {0x1D, 0x4C, 0x00, 0x00}),
        Frame(kPrinter, kData, {0x1B, 0x58, 0x03}),
        Frame(kPrinter, kData, {0x1B, 0x23, 0x00}),
        Frame(kPrinter, kData, Text("Hello\n")),
        Frame(kPeripherals, kData, {0x05, 0x06}),
    };
    // Each request expects 4 bytes, except the fetch, which expects 36: a 4-byte header and the
    // 32-byte identity.
    const std::size_t replyBytes[] = {4, 4, 36, 4, 4, 4, 4, 4, 4};
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(RoundTrip(requests[i], replyBytes[i]).size(), replyBytes[i]) << "request " << i;
    }
    EXPECT_EQ(printer_->Inspect(&PrinterView::Frames), requests);
    // Received joins the payloads of each channel in order, while Printed keeps only the text and
    // leaves out the commands and their arguments.
    EXPECT_EQ(printer_->Inspect(&PrinterView::Received, kPrinter),
              Concat({kIdentityRequest,
                      {0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00, 0x1B, 0x58, 0x03, 0x1B, 0x23, 0x00},
                      Text("Hello\n")}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::Received, kPeripherals), (Bytes{0x05, 0x06}));
    EXPECT_EQ(printer_->Inspect(&PrinterView::Printed),
              Text("Hello\n"));  // the commands and their arguments are not text
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 1);

    // ClearLog empties the frames, the per-channel bytes and the printed text, and resets the
    // identity count.
    printer_->ClearLog();
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Frames).empty());
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Received, kPrinter).empty());
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Received, kPeripherals).empty());
    EXPECT_TRUE(printer_->Inspect(&PrinterView::Printed).empty());
    EXPECT_EQ(printer_->Inspect(&PrinterView::IdentityRequests), 0);
}

}  // namespace
}  // namespace morvane::virtualprinter
