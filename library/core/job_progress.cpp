#include "core/job_progress.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/base_printer.h"
#include "transport/result_codes.h"
#include "transport/stream.h"

namespace morvane::printer {
namespace {

constexpr std::int64_t kReportIntervalMs = 50;
// Bytes handed to the line per write, so the count moves while a large
// picture goes out; the framed protocol carries this much per frame.
constexpr int kSlice = 2048;

// Takes a job's bytes instead of the line. Print jobs only write; there is
// nothing to read.
class GatheringStream final : public transport::Stream {
public:
    int Available() override { return 0; }
    int Read(std::uint8_t*, int) override { return 0; }
    int Write(const std::uint8_t* buffer, int n) override {
        if (n <= 0) return 0;
        if (bytes_.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return kOverflow;
        bytes_.insert(bytes_.end(), buffer, buffer + n);
        return n;
    }
    int Flush() override { return kOk; }
    int PurgeInput() override { return kOk; }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Writes the gathered bytes, telling the handler as they are accepted.
int WriteReporting(transport::Stream& line, const std::vector<std::uint8_t>& bytes, const ProgressHandler& handler) {
    const int total = static_cast<int>(bytes.size());
    transport::Clock& clock = line.GetClock();
    std::int64_t lastReport = clock.NowMs();
    int sent = 0;
    int result = kOk;
    line.PurgeInput();
    while (sent < total) {
        const int accepted = line.Write(bytes.data() + sent, std::min(kSlice, total - sent));
        if (accepted <= 0) {
            result = accepted < 0 ? accepted : kTimeout;
            break;
        }
        sent += accepted;
        const std::int64_t now = clock.NowMs();
        if (sent < total && now - lastReport >= kReportIntervalMs) {
            lastReport = now;
            handler.callback(sent, total, handler.context);
        }
    }
    handler.callback(sent, total, handler.context);
    return result;
}

// Puts the printer's own stream back however the job ends.
class StreamExchange {
public:
    StreamExchange(BasePrinter& printer, transport::Stream* replacement)
        : printer_(printer), original_(printer.ExchangeStream(replacement)) {}
    ~StreamExchange() { printer_.ExchangeStream(original_); }
    StreamExchange(const StreamExchange&) = delete;
    StreamExchange& operator=(const StreamExchange&) = delete;
    transport::Stream* Original() const { return original_; }

private:
    BasePrinter& printer_;
    transport::Stream* original_;
};

}  // namespace

int RunPrintJob(BasePrinter& printer, const ProgressHandler& handler, const std::function<int()>& job) {
    if (handler.callback == nullptr || printer.Stream() == nullptr) return job();
    GatheringStream gathered;
    int jobResult = kOk;
    transport::Stream* line = nullptr;
    {
        const StreamExchange exchange(printer, &gathered);
        line = exchange.Original();
        jobResult = job();
    }
    // A job refused before it produced anything (a bad argument) sends
    // nothing and tells nobody.
    if (gathered.Bytes().empty() && jobResult != kOk) return jobResult;
    const int lineResult = WriteReporting(*line, gathered.Bytes(), handler);
    return jobResult != kOk ? jobResult : lineResult;
}

}  // namespace morvane::printer
