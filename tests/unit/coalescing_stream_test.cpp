// Output of an operation collected in front of the line: the printer gets
// the same bytes in fewer writes and frames, and every read or wait sends
// what was collected first.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/printer_commands.h"
#include "support/fake_serial_backend.h"
#include "support/printer_fixture.h"
#include "transport/clock.h"
#include "transport/coalescing_stream.h"
#include "transport/protocol_stream.h"
#include "transport/result_codes.h"
#include "transport/rs232_stream.h"
#include "support/test_names.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using printer::BasePrinter;
using transport::CoalescingStream;

// A framed printer that acknowledges every data frame and keeps their
// payloads, one entry per frame.
class AcknowledgingPrinter final : public transport::Stream {
public:
    int Available() override { return static_cast<int>(replies_.size() - replyAt_); }
    int Read(std::uint8_t* buffer, int n) override {
        int count = 0;
        while (count < n && replyAt_ < replies_.size()) buffer[count++] = replies_[replyAt_++];
        return count;
    }
    int Write(const std::uint8_t* buffer, int n) override {
        ++writeCalls;
        pending_.insert(pending_.end(), buffer, buffer + n);
        while (pending_.size() >= 4) {
            const std::size_t length = static_cast<std::size_t>(pending_[2] << 8 | pending_[3]);
            if (pending_.size() < 4 + length) break;
            frames.emplace_back(pending_.begin() + 4, pending_.begin() + 4 + static_cast<long>(length));
            pending_.erase(pending_.begin(), pending_.begin() + 4 + static_cast<long>(length));
            const Bytes ack{0x81, 0x00, 0x00, 0x00};
            replies_.insert(replies_.end(), ack.begin(), ack.end());
        }
        return n;
    }
    int Flush() override { return 0; }
    int PurgeInput() override { return 0; }

    std::vector<Bytes> frames;
    int writeCalls = 0;

private:
    Bytes pending_;
    Bytes replies_;
    std::size_t replyAt_ = 0;
};

// 300 lines of 40 characters with tags, some wrapped: a long text job.
std::string LongText() {
    std::string text = "{+W}";
    for (int line = 1; line <= 300; ++line) {
        if (line % 10 == 0) text += "{=C}";
        if (line % 7 == 0) text += "{+B}";
        text += "the quick brown fox jumps over a lazy dog " + std::to_string(line);
        if (line % 7 == 0) text += "{-B}";
        if (line % 10 == 0) text += "{=L}";
        text += '\n';
    }
    return text;
}

Bytes Flatten(const std::vector<Bytes>& frames) {
    Bytes all;
    for (const Bytes& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

// What a printer object writes for the job when every write goes out at once.
Bytes UncollectedBytes(const std::string& text, int model = MORVANE_MODEL_HX41) {
    FakeClock clock;
    ScriptedStream line{clock};
    auto printer = printer::CreatePrinter(model, &line, InfoFor(model));
    line.ClearWritten();
    EXPECT_EQ(printer->PrintText(text.c_str()), kOk);
    return line.written();
}

TEST(CoalescedOutput, AFramedTextJobGoesOutInFullFramesWithTheSameBytes) {
    FakeClock clock;
    AcknowledgingPrinter line;
    transport::ProtocolStream channel(&line, 1);
    CoalescingStream output(&channel);
    auto printer = printer::CreatePrinter(MORVANE_MODEL_ZL72, &output, InfoFor(MORVANE_MODEL_ZL72));
    line.frames.clear();

    const std::string text = LongText();
    ASSERT_EQ(printer->PrintText(text.c_str()), kOk);

    const Bytes expected = UncollectedBytes(text, MORVANE_MODEL_ZL72);
    ASSERT_GT(expected.size(), 3u * 2048);
    EXPECT_EQ(Flatten(line.frames), expected);
    ASSERT_EQ(line.frames.size(), (expected.size() + 2047) / 2048);
    for (std::size_t i = 0; i + 1 < line.frames.size(); ++i) EXPECT_EQ(line.frames[i].size(), 2048u) << i;
    EXPECT_EQ(output.Collected(), 0);  // nothing left behind when the call returns
}

// A raw line: the reply to a query is the query's own, even when the
// printer answered something to the text printed just before.
TEST(CoalescedOutput, AQueryAfterPrintingSendsTheTextFirstAndGetsItsOwnReply) {
    FakeClock clock;
    ScriptedStream line{clock};
    CoalescingStream output(&line);
    auto printer = printer::CreatePrinter(MORVANE_MODEL_HX41, &output, InfoFor(MORVANE_MODEL_HX41));
    line.ClearWritten();
    const Bytes text = UncollectedBytes("a\nb\nc\n");
    // The printer chatters once the text has arrived, then answers the query.
    line.Expect(text, {0xEE})
        .Expect(Bytes(std::begin(printer::command::kSensorQuery), std::end(printer::command::kSensorQuery)), {0x42});

    ASSERT_EQ(printer->PrintText("a\nb\nc\n"), kOk);
    EXPECT_EQ(line.written(), text);  // sent when the call returned, not later
    EXPECT_EQ(printer->GetPrinterSensors(), 0x42);
    EXPECT_TRUE(line.ScriptDone());
}

TEST(CoalescedOutput, ATextJobIsOneWriteAfterOnePurge) {
    FakeClock clock;
    ScriptedStream line{clock};
    CoalescingStream output(&line);
    auto printer = printer::CreatePrinter(MORVANE_MODEL_HX41, &output, InfoFor(MORVANE_MODEL_HX41));
    line.ClearWritten();
    const int purges = line.purges();
    const int writes = line.writeCalls();

    ASSERT_EQ(printer->PrintText("one\n{=C}two\n{=R}three\n"), kOk);
    EXPECT_EQ(line.written(), UncollectedBytes("one\n{=C}two\n{=R}three\n"));
    EXPECT_EQ(line.purges() - purges, 1);
    EXPECT_EQ(line.writeCalls() - writes, 1);
}

// A line that fails while an operation's bytes are collected: the
// operation reports the failure as it did when each piece went out alone
// (the stream's code, or -6 where the operation folds failures), and tries
// nothing after it.
struct FailureCase {
    const char* name;
    std::function<int(BasePrinter&)> run;
    bool foldsToTimeout;
};

class CollectedWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CollectedWriteFailure, IsReportedByTheOperationThatCollectedIt) {
    FakeClock clock;
    ScriptedStream line{clock};
    CoalescingStream output(&line);
    auto printer = printer::CreatePrinter(MORVANE_MODEL_HX41, &output, InfoFor(MORVANE_MODEL_HX41));
    for (const int fault : {kSystemError, 0}) {
        line.set_write_result(fault);
        const int writes = line.writeCalls();
        const int expected = fault == 0 || GetParam().foldsToTimeout ? kTimeout : fault;
        EXPECT_EQ(GetParam().run(*printer), expected);
        EXPECT_EQ(line.writeCalls() - writes, 1);  // nothing tried after the failure
        EXPECT_EQ(output.Collected(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, CollectedWriteFailure,
    ::testing::Values(FailureCase{"LongText", [](BasePrinter& p) { return p.PrintText(LongText().c_str()); }, false},
                      FailureCase{"Picture",
                                  [](BasePrinter& p) {
                                      std::vector<std::uint8_t> pixels(384 * 100, 0);
                                      return p.PrintImage(pixels.data(), 384, 100, 0);
                                  },
                                  false},
                      FailureCase{"LongFeed", [](BasePrinter& p) { return p.FeedPaper(1000); }, true},
                      FailureCase{"Barcode",
                                  [](BasePrinter& p) {
                                      const std::uint8_t data[] = {'1', '2', '3', '4'};
                                      return p.PrintBarcode(8, data, 4);
                                  },
                                  true}),
    CaseName());

TEST(CoalescedOutput, ReadsAndWaitsSendWhatWasCollectedFirst) {
    FakeClock clock;
    ScriptedStream line{clock};
    CoalescingStream output(&line);
    const Bytes piece{1, 2, 3};
    using Probe = void (*)(CoalescingStream&);
    const Probe probes[] = {
        [](CoalescingStream& s) { s.Available(); },
        [](CoalescingStream& s) {
            std::uint8_t byte = 0;
            s.Read(&byte, 1);
        },
        [](CoalescingStream& s) { s.WaitForInput(10); },
        [](CoalescingStream& s) { s.Wait(10); },  // any wait while holding
        [](CoalescingStream& s) { s.Flush(); },
    };
    for (const Probe probe : probes) {
        line.ClearWritten();
        output.HoldOutput();
        ASSERT_EQ(output.Write(piece.data(), 3), 3);
        EXPECT_TRUE(line.written().empty());
        probe(output);
        EXPECT_EQ(line.written(), piece);
        EXPECT_EQ(output.ReleaseOutput(), kOk);
        EXPECT_EQ(line.written(), piece);  // and not again
    }
}

TEST(CoalescedOutput, ASendBeforeAWaitThatFailsIsReportedByTheRelease) {
    FakeClock clock;
    ScriptedStream line{clock};
    CoalescingStream output(&line);
    const std::uint8_t byte = 7;
    output.HoldOutput();
    output.Write(&byte, 1);
    line.set_write_result(kSystemError);
    output.Wait(10);
    EXPECT_EQ(output.ReleaseOutput(), kSystemError);
    // Told once; a stream that is no longer held leaves waits alone.
    line.set_write_result(1);
    output.Write(&byte, 1);
    output.Wait(10);
    EXPECT_EQ(line.written(), Bytes{7});
}

TEST(CoalescedOutput, HoldsNestAndOnlyTheOutermostReleaseSends) {
    FakeClock clock;
    ScriptedStream line{clock};
    CoalescingStream output(&line);
    const std::uint8_t byte = 7;
    output.HoldOutput();
    output.HoldOutput();
    output.Write(&byte, 1);
    EXPECT_EQ(output.ReleaseOutput(), kOk);
    EXPECT_TRUE(line.written().empty());
    EXPECT_EQ(output.ReleaseOutput(), kOk);
    EXPECT_EQ(line.written(), Bytes{7});
    // Without a hold a write goes straight through.
    output.Write(&byte, 1);
    EXPECT_EQ(line.written(), (Bytes{7, 7}));
}

TEST(CoalescedOutput, ConsecutivePurgesOfTheSerialPortCostOneCall) {
    FakeClock clock;
    auto backend = std::make_unique<FakeSerialBackend>();
    FakeSerialBackend& device = *backend;
    transport::RS232Stream port(std::move(backend), clock);
    ASSERT_EQ(port.Open(), kOk);
    EXPECT_EQ(port.PurgeInput(), kOk);
    EXPECT_EQ(port.PurgeInput(), kOk);
    EXPECT_EQ(device.purges, 1);
    // Anything done on the line in between makes the next purge real.
    const std::uint8_t byte = 1;
    port.Write(&byte, 1);
    EXPECT_EQ(port.PurgeInput(), kOk);
    port.Available();
    EXPECT_EQ(port.PurgeInput(), kOk);
    EXPECT_EQ(device.purges, 3);
}

}  // namespace
}  // namespace morvane::test
