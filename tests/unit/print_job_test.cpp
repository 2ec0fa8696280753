// Print jobs: the output of the operations between a job's begin and end
// shares full frames, the last one at the end, with the bytes the same
// operations send one by one.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/job_progress.h"
#include "core/printer_commands.h"
#include "session/session.h"
#include "support/fake_clock.h"
#include "support/fake_serial_backend.h"
#include "support/test_bytes.h"
#include "support/test_names.h"
#include "transport/frame.h"
#include "transport/result_codes.h"

namespace morvane::test {
namespace {

using morvane::test::CaseName;
using morvane::test::PrintTo;
using printer::BasePrinter;

// A printer on the fake device that speaks the framed protocol: it answers
// the probe, keeps the payload of every data frame on the printer channel,
// and answers fetches with its identity after ESC Z and with its sensor
// byte after ESC v. Data frame number `refuseFrame` (counted from 0 after
// the open) is answered with the failed flag.
struct FramedPrinter {
    const char* name = "ZL-72";
    std::vector<Bytes> dataFrames;
    int refuseFrame = -1;
    int framesAfterOpen = -1;  // counting starts when the test says so
    Bytes pending;
    Bytes answer;
    std::uint8_t sensors = 0x12;

    void Attach(FakeSerialBackend& device) {
        device.respond = [this](FakeSerialBackend& d, const std::uint8_t* bytes, int n) {
            pending.insert(pending.end(), bytes, bytes + n);
            while (pending.size() >= 4) {
                const std::size_t length = static_cast<std::size_t>(pending[2] << 8 | pending[3]);
                if (pending.size() < 4 + length) return;
                const Bytes frame(pending.begin(), pending.begin() + static_cast<long>(4 + length));
                pending.erase(pending.begin(), pending.begin() + static_cast<long>(4 + length));
                Answer(d, frame);
            }
        };
    }
    void StartCounting() {
        dataFrames.clear();
        framesAfterOpen = 0;
    }

    Bytes Identity() const {
        Bytes reply(32, 0);
        std::memset(reply.data(), ' ', 22);
        std::memcpy(reply.data(), name, std::strlen(name));
        std::memcpy(reply.data() + 22, "100", 3);
        return reply;
    }

    static bool EndsWith(const Bytes& payload, const std::uint8_t (&command)[2]) {
        return payload.size() >= 2 && payload[payload.size() - 2] == command[0] && payload.back() == command[1];
    }

    void Answer(FakeSerialBackend& d, const Bytes& frame) {
        std::uint8_t flags = 0;
        Bytes payload;  // of the reply
        if (frame[1] == transport::frame::kCommandData) {
            const Bytes data(frame.begin() + 4, frame.end());
            if (frame[0] == transport::frame::kChannelPrinter) {
                dataFrames.push_back(data);
                if (framesAfterOpen >= 0 && framesAfterOpen++ == refuseFrame) flags = transport::frame::kFlagFailed;
            }
            if (EndsWith(data, printer::command::kIdentityQuery)) answer = Identity();
            if (EndsWith(data, printer::command::kSensorQuery)) answer = Bytes{sensors};
        } else if (frame[1] == transport::frame::kCommandFetch) {
            payload.swap(answer);
        }
        d.input.push_back(static_cast<std::uint8_t>(frame[0] | transport::frame::kReplyBit));
        d.input.push_back(flags);
        d.input.push_back(0);
        d.input.push_back(static_cast<std::uint8_t>(payload.size()));
        d.input.insert(d.input.end(), payload.begin(), payload.end());
    }
};

// 120 tagged lines: two full frames of printer commands and part of a
// third (the failure cases count on it).
std::string LongText() {
    std::string text;
    for (int line = 1; line <= 120; ++line) {
        if (line % 9 == 0) text += "{+B}";
        text += "item " + std::to_string(line) + " of a long receipt, price 1.00\n";
        if (line % 9 == 0) text += "{-B}";
    }
    return text;
}

Bytes Flatten(const std::vector<Bytes>& frames, std::size_t from = 0) {
    Bytes all;
    for (std::size_t i = from; i < frames.size(); ++i) all.insert(all.end(), frames[i].begin(), frames[i].end());
    return all;
}

class PrintJob : public ::testing::Test {
protected:
    PrintJob() {
        auto owned = std::make_unique<FakeSerialBackend>();
        device = owned.get();
        session = std::make_unique<Session>(std::move(owned), clock);
    }
    void Open(const char* name = "ZL-72") {
        framed.name = name;
        framed.Attach(*device);
        ASSERT_EQ(session->Connection().Open(ExportFamily::kNew, 3, 115200, 0), kOk);
        ASSERT_NE(session->Printer(), nullptr);
        framed.StartCounting();
    }
    Connection& connection() { return session->Connection(); }
    BasePrinter& printer() { return *session->Printer(); }

    FakeClock clock;
    FakeSerialBackend* device;
    std::unique_ptr<Session> session;
    FramedPrinter framed;
};

// A receipt and its cut: two frames one by one, one frame in a job, and
// the printer gets the same bytes either way. A model with a knife and
// one that only feeds to the tear-off edge.
TEST_F(PrintJob, TextAndCutGoOutInOneFrameWithTheBytesOfTwoCalls) {
    for (const char* model : {"ZL-72", "HX-41"}) {
        SCOPED_TRACE(model);
        Open(model);
        const char* receipt = "{=C}{+B}Shop{-B}\n{=L}bread   1.20\nmilk   0.90\n";
        ASSERT_EQ(printer().PrintText(receipt), kOk);
        ASSERT_EQ(printer().CutPaper(), kOk);
        ASSERT_EQ(framed.dataFrames.size(), 2u);
        const Bytes oneByOne = Flatten(framed.dataFrames);

        framed.StartCounting();
        ASSERT_EQ(connection().BeginJob(), kOk);
        EXPECT_EQ(printer().PrintText(receipt), kOk);
        EXPECT_EQ(printer().CutPaper(), kOk);
        EXPECT_TRUE(framed.dataFrames.empty());  // nothing before the end
        EXPECT_EQ(connection().EndJob(), kOk);
        ASSERT_EQ(framed.dataFrames.size(), 1u);
        EXPECT_EQ(framed.dataFrames[0], oneByOne);
        connection().CloseAndRelease();
    }
}

TEST_F(PrintJob, ALargeJobGoesOutInFullFramesWithTheCutInTheLast) {
    Open();
    const std::string text = LongText();
    ASSERT_EQ(printer().PrintText(text.c_str()), kOk);
    const std::size_t textFrames = framed.dataFrames.size();
    ASSERT_EQ(textFrames, 3u);
    ASSERT_EQ(printer().CutPaper(), kOk);
    const Bytes cut = framed.dataFrames.back();
    const Bytes oneByOne = Flatten(framed.dataFrames);
    ASSERT_GT(oneByOne.size(), 2u * 2048);

    framed.StartCounting();
    ASSERT_EQ(connection().BeginJob(), kOk);
    ASSERT_EQ(printer().PrintText(text.c_str()), kOk);
    EXPECT_EQ(framed.dataFrames.size(), textFrames - 1);  // the full ones; the rest waits for the cut
    ASSERT_EQ(printer().CutPaper(), kOk);
    ASSERT_EQ(connection().EndJob(), kOk);

    EXPECT_EQ(Flatten(framed.dataFrames), oneByOne);
    ASSERT_EQ(framed.dataFrames.size(), (oneByOne.size() + 2047) / 2048);
    for (std::size_t i = 0; i + 1 < framed.dataFrames.size(); ++i) EXPECT_EQ(framed.dataFrames[i].size(), 2048u) << i;
    const Bytes& last = framed.dataFrames.back();
    ASSERT_GE(last.size(), cut.size());
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), last.end() - static_cast<long>(cut.size())));
}

// A question to the printer inside a job is asked after everything the
// job collected, and gets its own answer.
TEST_F(PrintJob, AReadInsideAJobSendsWhatWasCollectedFirst) {
    Open();
    ASSERT_EQ(printer().PrintText("first\n"), kOk);
    const Bytes text = framed.dataFrames.at(0);
    framed.StartCounting();

    ASSERT_EQ(connection().BeginJob(), kOk);
    ASSERT_EQ(printer().PrintText("first\n"), kOk);
    EXPECT_EQ(printer().GetPrinterSensors(), 0x12);
    ASSERT_EQ(framed.dataFrames.size(), 1u);
    Bytes expected = text;
    expected.insert(expected.end(), std::begin(printer::command::kSensorQuery),
                    std::end(printer::command::kSensorQuery));
    EXPECT_EQ(framed.dataFrames[0], expected);

    // The card readers and the scanner talk on another channel: the
    // printer gets the job's bytes before the probe that precedes them.
    ASSERT_EQ(printer().PrintText("first\n"), kOk);
    device->written.clear();
    EXPECT_TRUE(session->PrinterIsFramed());
    Bytes dataThenProbe{transport::frame::kChannelPrinter, transport::frame::kCommandData, 0,
                        static_cast<std::uint8_t>(text.size())};
    dataThenProbe.insert(dataThenProbe.end(), text.begin(), text.end());
    for (int i = 0; i < 4; ++i) dataThenProbe.push_back(0);
    EXPECT_EQ(device->written, dataThenProbe);
    EXPECT_EQ(connection().EndJob(), kOk);
    EXPECT_EQ(framed.dataFrames.size(), 2u);  // nothing left for the end
}

// Whichever send of a job fails, the job's end reports it, even when a
// call inside the job was told already.
struct FailureCase {
    const char* name;
    int refuseFrame;
    int textResult;    // what the text call inside the job returns
    int sensorResult;  // a sensor read after the text (0: none)
    std::size_t framesAfter;
};

class FailedSendInAJob : public PrintJob, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSendInAJob, IsReportedByTheJobsEnd) {
    const FailureCase& c = GetParam();
    Open();
    framed.refuseFrame = c.refuseFrame;
    const std::string text = LongText();
    ASSERT_EQ(connection().BeginJob(), kOk);
    EXPECT_EQ(printer().PrintText(text.c_str()), c.textResult);
    if (c.sensorResult != 0) {
        EXPECT_EQ(printer().GetPrinterSensors(), c.sensorResult);
    }
    EXPECT_EQ(printer().CutPaper(), kOk);
    EXPECT_EQ(connection().EndJob(), kFrameFailed);
    EXPECT_EQ(framed.dataFrames.size(), c.framesAfter);
    // The next job starts clean.
    framed.refuseFrame = -1;
    ASSERT_EQ(connection().BeginJob(), kOk);
    ASSERT_EQ(printer().CutPaper(), kOk);
    EXPECT_EQ(connection().EndJob(), kOk);
}

INSTANTIATE_TEST_SUITE_P(Sends, FailedSendInAJob,
                         ::testing::Values(
                             // A full frame on the way: the text call hears of it and ends
                             // there, as it does outside a job; the job goes on with the cut.
                             FailureCase{"AFullFrame", 0, kFrameFailed, 0, 2},
                             FailureCase{"ASecondFullFrame", 1, kFrameFailed, 0, 3},
                             // The send before a read: the read folds it into its time-out.
                             FailureCase{"BeforeARead", 2, kOk, kTimeout, 4},
                             // The job's last frame, sent at the end.
                             FailureCase{"TheLast", 2, kOk, 0, 3}),
                         CaseName());

TEST_F(PrintJob, JobsDoNotNestAndNeedAnOpenPrinter) {
    EXPECT_EQ(connection().BeginJob(), kTimeout);  // nothing open
    EXPECT_EQ(connection().EndJob(), kInvalidArgument);
    Open();
    ASSERT_EQ(connection().BeginJob(), kOk);
    ASSERT_EQ(printer().PrintText("outer\n"), kOk);
    EXPECT_EQ(connection().BeginJob(), kPortAlreadyOpen);
    ASSERT_EQ(printer().CutPaper(), kOk);
    EXPECT_TRUE(framed.dataFrames.empty());  // the refused begin sent nothing
    EXPECT_EQ(connection().EndJob(), kOk);
    EXPECT_EQ(framed.dataFrames.size(), 1u);
    EXPECT_EQ(connection().EndJob(), kInvalidArgument);
    EXPECT_FALSE(connection().JobOpen());
    connection().ClosePort();  // the printer object stays, the line is gone
    EXPECT_EQ(connection().BeginJob(), kTimeout);
}

// Closing with a job open sends the job first, like closing a file.
TEST_F(PrintJob, EitherCloseSendsAnOpenJobFirst) {
    using Close = void (*)(Connection&);
    const Close closes[] = {[](Connection& c) { c.ClosePort(); }, [](Connection& c) { c.CloseAndRelease(); }};
    for (const Close close : closes) {
        Open();
        ASSERT_EQ(printer().PrintText("last words\n"), kOk);
        const Bytes text = framed.dataFrames.at(0);
        framed.StartCounting();
        ASSERT_EQ(connection().BeginJob(), kOk);
        ASSERT_EQ(printer().PrintText("last words\n"), kOk);
        close(connection());
        EXPECT_FALSE(connection().JobOpen());
        ASSERT_EQ(framed.dataFrames.size(), 1u);
        EXPECT_EQ(framed.dataFrames[0], text);
        // The next open has no job, and prints at once.
        Open();
        ASSERT_EQ(printer().PrintText("last words\n"), kOk);
        EXPECT_EQ(framed.dataFrames.size(), 1u);
        connection().CloseAndRelease();
    }
}

// A progress handler inside a job hears of the bytes as the job collects
// them: the whole text, once, with nothing on the line yet.
// The reports of a progress handler, in the exports' calling convention.
struct HeardProgress {
    std::vector<std::pair<int, int>> reports;
};

void MORVANE_CALL HearProgress(std::int32_t sent, std::int32_t all, void* context) {
    static_cast<HeardProgress*>(context)->reports.emplace_back(sent, all);
}

TEST_F(PrintJob, AProgressHandlerHearsOfTheCollectedBytes) {
    Open();
    const std::string text = LongText();
    ASSERT_EQ(printer().PrintText(text.c_str()), kOk);
    const std::size_t total = Flatten(framed.dataFrames).size();
    framed.StartCounting();

    HeardProgress heard;
    printer::ProgressHandler handler;
    handler.context = &heard;
    handler.callback = HearProgress;
    ASSERT_EQ(connection().BeginJob(), kOk);
    ASSERT_EQ(printer::RunPrintJob(printer(), handler, [&] { return printer().PrintText(text.c_str()); }), kOk);
    ASSERT_FALSE(heard.reports.empty());
    EXPECT_EQ(heard.reports.back(), std::make_pair(static_cast<int>(total), static_cast<int>(total)));
    EXPECT_EQ(framed.dataFrames.size(), total / 2048);  // only full frames so far
    ASSERT_EQ(connection().EndJob(), kOk);
    EXPECT_EQ(Flatten(framed.dataFrames).size(), total);
}

}  // namespace
}  // namespace morvane::test
