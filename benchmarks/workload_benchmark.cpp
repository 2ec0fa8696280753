// The standard workloads through the exports, on a ZL-72 (576 dots):
//   W1  one 2000-line receipt, word wrap, centred and bold lines, then a cut
//   W2b a 576 x 2000 greyscale PNG photo, left-aligned, then a cut
//   W2c the same photo as RGBA pixels in memory (quil_PrintRaster), then a cut
//   W3  10,000 ten-line receipts, each its own job with its own cut: the
//       text and the cut as two calls (W3), or the two in one print job
//       (W3Job, quil_BeginJob / quil_EndJob)
// In memory (the serial port replaced by a line that answers at once and
// counts), raw and framed; over a pseudo-terminal against the virtual
// printer paced at 115200 bit/s with 1 ms and 30 ms reply latency, framed;
// over an unpaced pseudo-terminal, raw and framed; over TCP on loopback
// against the virtual printer listening there, framed; and two printers on
// TCP printed by two threads at once, against one alone.
//
// Counters: bytes the library wrote (frame headers included), request and
// data frames, write calls, input purges; on the paced line the line time
// (bytes x 10 / 115200) and wall time / line time; on the unpaced lines the
// wall and CPU time (of the printing thread) per receipt.
//
// The workload files are read from MORVANE_WORKLOADS (default:
// benchmarks/workloads in the source tree).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exports/process_session.h"
#include "memory_printer.h"
#include "morvane/virtual_printer.h"
#include "print/picture/default_picture_decoder.h"
#include "tarvPPMorvane.h"

#ifndef MORVANE_WORKLOADS_DIR
#define MORVANE_WORKLOADS_DIR "workloads"
#endif

namespace {

namespace vp = morvane::virtualprinter;

constexpr int kPort = 41;
constexpr int kBaud = 115200;
constexpr const char* kModel = "ZL-72";
// Receipts of W3 sent over the paced line: all 10,000 would take some nine
// minutes of line time per run.
constexpr int kPacedReceipts = 200;
// Receipts of W3 over the unpaced lines (pseudo-terminal, TCP): enough for a
// steady figure per receipt in a few seconds.
constexpr int kLineReceipts = 2000;

std::string WorkloadPath(const char* name) {
    const char* dir = std::getenv("MORVANE_WORKLOADS");
    return std::string(dir != nullptr && *dir != '\0' ? dir : MORVANE_WORKLOADS_DIR) + "/" + name;
}

std::string ReadFile(const char* name) {
    std::ifstream in(WorkloadPath(name), std::ios::binary);
    if (!in) throw std::runtime_error("missing workload " + WorkloadPath(name));
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// W1 as tagged text: word wrap once, line n centred when n % 10 == 0 and
// bold when n % 7 == 0.
const std::string& W1Text() {
    static const std::string text = [] {
        std::string tagged = "{+W}";
        const auto lines = Lines(ReadFile("w1_lines.txt"));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t n = i + 1;
            if (n % 10 == 0) tagged += "{=C}";
            if (n % 7 == 0) tagged += "{+B}";
            tagged += lines[i];
            if (n % 7 == 0) tagged += "{-B}";
            if (n % 10 == 0) tagged += "{=L}";
            tagged += '\n';
        }
        return tagged;
    }();
    return text;
}

// W3 as tagged receipts: STORE centred and bold, the total bold, THANK YOU
// centred; no word wrap.
const std::vector<std::string>& W3Receipts() {
    static const std::vector<std::string> receipts = [] {
        std::vector<std::string> all;
        std::vector<std::string> current;
        auto finish = [&] {
            if (current.empty()) return;
            std::string tagged;
            for (std::size_t i = 0; i < current.size(); ++i) {
                const std::size_t n = i + 1;
                const bool centred = n == 1 || n == 10;
                const bool bold = n == 1 || n == 9;
                if (centred) tagged += "{=C}";
                if (bold) tagged += "{+B}";
                tagged += current[i];
                if (bold) tagged += "{-B}";
                if (centred) tagged += "{=L}";
                tagged += '\n';
            }
            all.push_back(std::move(tagged));
            current.clear();
        };
        for (const std::string& line : Lines(ReadFile("w3_receipts.txt"))) {
            if (line.empty())
                finish();
            else
                current.push_back(line);
        }
        finish();
        return all;
    }();
    return receipts;
}

// W2c: the W2b photo decoded once, as an application holding it would have
// it: red, green, blue and alpha.
struct RgbaPhoto {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

const RgbaPhoto& W2cPhoto() {
    static const RgbaPhoto photo = [] {
        const std::string file = ReadFile("photo576x2000.png");
        morvane::picture::RgbPictureSink sink;
        const morvane::picture::DefaultPictureDecoder decoder;
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        if (!decoder.DecodeMemory(bytes, 65535, 65535, sink)) throw std::runtime_error("W2c photo did not decode");
        const auto& rgb = sink.Picture();
        RgbaPhoto rgba{rgb.size.width, rgb.size.height, {}};
        rgba.pixels.reserve(rgb.rgb.size() / 3 * 4);
        for (std::size_t i = 0; i < rgb.rgb.size(); i += 3)
            rgba.pixels.insert(rgba.pixels.end(), {rgb.rgb[i], rgb.rgb[i + 1], rgb.rgb[i + 2], 255});
        return rgba;
    }();
    return photo;
}

enum class Workload { kW1, kW2b, kW2c, kW3, kW3Job };

// Receipts a run of the workload prints.
int Jobs(Workload workload, int receipts) {
    if (workload != Workload::kW3 && workload != Workload::kW3Job) return 1;
    return std::min(receipts, static_cast<int>(W3Receipts().size()));
}

// One run of the workload through the exports; receipts limits W3.
void RunWorkload(Workload workload, int receipts) {
    switch (workload) {
        case Workload::kW1:
            if (quil_PrintText(W1Text().c_str()) != MORVANE_OK) throw std::runtime_error("W1 text failed");
            if (quil_CutPaper() != MORVANE_OK) throw std::runtime_error("W1 cut failed");
            break;
        case Workload::kW2b: {
            static const std::string photo = WorkloadPath("photo576x2000.png");
            if (quil_PrintImage(photo.c_str(), 0) != MORVANE_OK) throw std::runtime_error("W2b picture failed");
            if (quil_CutPaper() != MORVANE_OK) throw std::runtime_error("W2b cut failed");
            break;
        }
        case Workload::kW2c: {
            const RgbaPhoto& photo = W2cPhoto();
            if (quil_PrintRaster(photo.pixels.data(), photo.width, photo.height, photo.width * 4, MORVANE_RASTER_RGBA32,
                                 0, 0) != MORVANE_OK)
                throw std::runtime_error("W2c picture failed");
            if (quil_CutPaper() != MORVANE_OK) throw std::runtime_error("W2c cut failed");
            break;
        }
        case Workload::kW3: {
            const auto& all = W3Receipts();
            for (int i = 0; i < receipts && i < static_cast<int>(all.size()); ++i) {
                if (quil_PrintText(all[static_cast<std::size_t>(i)].c_str()) != MORVANE_OK ||
                    quil_CutPaper() != MORVANE_OK)
                    throw std::runtime_error("W3 receipt failed");
            }
            break;
        }
        case Workload::kW3Job: {
            const auto& all = W3Receipts();
            for (int i = 0; i < receipts && i < static_cast<int>(all.size()); ++i) {
                if (quil_BeginJob() != MORVANE_OK ||
                    quil_PrintText(all[static_cast<std::size_t>(i)].c_str()) != MORVANE_OK ||
                    quil_CutPaper() != MORVANE_OK || quil_EndJob() != MORVANE_OK)
                    throw std::runtime_error("W3 receipt job failed");
            }
            break;
        }
    }
}

std::vector<std::uint8_t> Identity() {
    const auto& model = vp::Models()[static_cast<std::size_t>(vp::ModelIndexByName(kModel))];
    const std::uint8_t none[2] = {0, 0};
    return vp::IdentityReply(model.identityName, "100", none, none);
}

void SetCounters(benchmark::State& state, double bytes, double frames, double dataFrames, double writes, double purges,
                 double lineSeconds, double wallPerLine) {
    const auto perRun = [&](double total) { return total / static_cast<double>(state.iterations()); };
    state.counters["bytes"] = perRun(bytes);
    state.counters["frames"] = perRun(frames);
    state.counters["data_frames"] = perRun(dataFrames);
    state.counters["writes"] = perRun(writes);
    state.counters["purges"] = perRun(purges);
    state.counters["line_s"] = perRun(lineSeconds);
    state.counters["wall/line"] = wallPerLine;
}

// In memory: the connection's serial port talks to a line that answers at
// once; everything else is the library's own path.
void InMemory(benchmark::State& state, Workload workload, bool framed) {
    auto& port = morvane::exports::ProcessSession().Connection().SerialPort();
    auto backend = std::make_unique<morvane::bench::MemoryPrinterBackend>(framed, Identity());
    auto* line = backend.get();
    quil_ClosePrinter();
    if (!port.ReplaceBackend(std::move(backend)) || quil_OpenPrinter(kPort, kBaud, 0) != MORVANE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    const morvane::bench::LineCounts before = line->counts;
    try {
        for (auto _ : state) RunWorkload(workload, 10000);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    const auto& after = line->counts;
    SetCounters(
        state, static_cast<double>(after.bytes - before.bytes), static_cast<double>(after.frames - before.frames),
        static_cast<double>(after.dataFrames - before.dataFrames), static_cast<double>(after.writes - before.writes),
        static_cast<double>(after.purges - before.purges), 0, 0);
    quil_ClosePrinter();
    port.ReplaceBackend(morvane::transport::CreatePlatformSerialBackend());
}

// Over a pseudo-terminal against the paced virtual printer, framed.
void OverPacedLine(benchmark::State& state, Workload workload, int latencyMs) {
    vp::Options options;
    options.model = vp::ModelIndexByName(kModel);
    options.framed = true;
    options.baud = kBaud;
    options.latencyMs = latencyMs;
    vp::VirtualPrinter printer(options);
    if (!printer.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setenv(("MORVANE_COM" + std::to_string(kPort)).c_str(), printer.DevicePath().c_str(), 1);
    quil_ClosePrinter();
    if (quil_OpenPrinter(kPort, kBaud, 0) != MORVANE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    double bytes = 0;
    double frames = 0;
    double dataFrames = 0;
    double wallSeconds = 0;
    try {
        for (auto _ : state) {
            printer.ClearLog();
            const auto start = std::chrono::steady_clock::now();
            RunWorkload(workload, kPacedReceipts);
            // The last reply came back: everything sent has arrived.
            wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            for (const auto& frame : printer.Inspect(&vp::PrinterView::Frames)) {
                bytes += static_cast<double>(frame.size());
                frames += 1;
                if (frame.size() >= 4 && frame[1] == 2) dataFrames += 1;
            }
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    const double lineSeconds = bytes * 10.0 / kBaud;
    SetCounters(state, bytes, frames, dataFrames, 0, 0, lineSeconds, lineSeconds > 0 ? wallSeconds / lineSeconds : 0);
    quil_ClosePrinter();
}

// CPU time of the calling thread: the library's share, without the
// virtual printer's threads in the same process.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Wall and CPU time of a run of the workload on the calling thread's printer.
struct RunTimes {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// A raw line takes bytes without answering: with sync, a sensor query
// after the workload waits until the printer has read everything, as the
// last acknowledgement does on a framed line.
RunTimes TimedRun(Workload workload, int receipts, bool sync = false) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    RunWorkload(workload, receipts);
    if (sync && quil_GetPrinterSensors() < 0) throw std::runtime_error("no answer after the workload");
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            ThreadCpuSeconds() - cpuStart};
}

// Frames, data frames and bytes the printer logged since it was cleared.
void CountFrames(const vp::VirtualPrinter& printer, double& bytes, double& frames, double& dataFrames) {
    for (const auto& frame : printer.Inspect(&vp::PrinterView::Frames)) {
        bytes += static_cast<double>(frame.size());
        frames += 1;
        if (frame.size() >= 4 && frame[1] == 2) dataFrames += 1;
    }
}

// Runs the workload on the calling thread's printer, which is open on a
// line to `printer`; reports bytes and frames (framed) and the wall and CPU
// time per receipt.
void MeasureOnLine(benchmark::State& state, vp::VirtualPrinter& printer, Workload workload) {
    double bytes = 0;
    double frames = 0;
    double dataFrames = 0;
    RunTimes total;
    try {
        for (auto _ : state) {
            printer.ClearLog();
            const RunTimes run = TimedRun(workload, kLineReceipts, !printer.GetOptions().framed);
            total.wallSeconds += run.wallSeconds;
            total.cpuSeconds += run.cpuSeconds;
            if (printer.GetOptions().framed)
                CountFrames(printer, bytes, frames, dataFrames);
            else
                bytes += static_cast<double>(printer.Inspect(&vp::PrinterView::Received, 0).size());
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    SetCounters(state, bytes, frames, dataFrames, 0, 0, 0, 0);
    const double jobs = static_cast<double>(Jobs(workload, kLineReceipts)) * static_cast<double>(state.iterations());
    state.counters["ms/job"] = total.wallSeconds * 1000 / jobs;
    state.counters["cpu_ms/job"] = total.cpuSeconds * 1000 / jobs;
}

// Over a pseudo-terminal against the virtual printer at full speed (no
// pacing), raw or framed.
void OverPty(benchmark::State& state, Workload workload, bool framed) {
    vp::Options options;
    options.model = vp::ModelIndexByName(kModel);
    options.framed = framed;
    vp::VirtualPrinter printer(options);
    if (!printer.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setenv(("MORVANE_COM" + std::to_string(kPort)).c_str(), printer.DevicePath().c_str(), 1);
    quil_ClosePrinter();
    if (quil_OpenPrinter(kPort, kBaud, 0) != MORVANE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    MeasureOnLine(state, printer, workload);
    quil_ClosePrinter();
}

// A virtual printer that listens on a free TCP port of the loopback
// address, framed, without a pseudo-terminal.
vp::Options TcpPrinterOptions() {
    vp::Options options;
    options.model = vp::ModelIndexByName(kModel);
    options.framed = true;
    options.pty = false;
    options.listen = "tcp:127.0.0.1:0";
    return options;
}

// Over TCP on loopback against the virtual printer listening there.
void OverTcp(benchmark::State& state, Workload workload) {
    vp::VirtualPrinter printer(TcpPrinterOptions());
    std::int32_t handle = 0;
    if (!printer.Start() || quil_OpenPrinterAt(printer.TcpAddress().c_str(), kBaud, 0, &handle) != MORVANE_OK) {
        state.SkipWithError("no TCP printer");
        return;
    }
    MeasureOnLine(state, printer, workload);
    quil_ClosePrinterHandle(handle);
}

// The bytes a run of W1 writes on a framed line, frame headers included
// (0 when the run fails).
std::size_t W1FramedBytes() {
    auto& port = morvane::exports::ProcessSession().Connection().SerialPort();
    auto backend = std::make_unique<morvane::bench::MemoryPrinterBackend>(true, Identity());
    auto* line = backend.get();
    quil_ClosePrinter();
    std::size_t bytes = 0;
    if (port.ReplaceBackend(std::move(backend)) && quil_OpenPrinter(kPort, kBaud, 0) == MORVANE_OK) {
        const long long before = line->counts.bytes;
        try {
            RunWorkload(Workload::kW1, 1);
            bytes = static_cast<std::size_t>(line->counts.bytes - before);
        } catch (const std::exception&) {
        }
    }
    quil_ClosePrinter();
    port.ReplaceBackend(morvane::transport::CreatePlatformSerialBackend());
    return bytes;
}

// The bytes' own transfer: as many bytes as a run of W1 writes over TCP,
// in pieces of a data frame, through a bare loopback connection to a
// thread that reads them (no printer, no acknowledgements).
void BM_LoopbackTransfer(benchmark::State& state) {
    const std::size_t total = W1FramedBytes();
    if (total == 0) {
        state.SkipWithError("W1 failed in memory");
        return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        state.SkipWithError("no loopback socket");
        if (listener >= 0) close(listener);
        return;
    }
    const int sender = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("no loopback connection");
        close(sender);
        close(listener);
        return;
    }
    const int receiver = accept(listener, nullptr, nullptr);
    std::vector<std::uint8_t> piece(2052, 0x20);
    for (auto _ : state) {
        std::thread reader([&] {
            std::vector<std::uint8_t> buffer(65536);
            std::size_t got = 0;
            while (got < total) {
                const ssize_t n = read(receiver, buffer.data(), buffer.size());
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
        });
        for (std::size_t sent = 0; sent < total;) {
            const std::size_t part = std::min(piece.size(), total - sent);
            const ssize_t n = write(sender, piece.data(), part);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        reader.join();
    }
    close(receiver);
    close(sender);
    close(listener);
    SetCounters(state, static_cast<double>(total) * static_cast<double>(state.iterations()), 0, 0, 0, 0, 0, 0);
}

// Two printers on TCP, each printed by its own thread at once, against the
// first printed alone: the wall time of each thread, and the slower one's
// time over the time alone.
void BM_W1_TcpTwoPrinters(benchmark::State& state) {
    vp::VirtualPrinter first(TcpPrinterOptions());
    vp::VirtualPrinter second(TcpPrinterOptions());
    std::int32_t handles[2] = {0, 0};
    if (!first.Start() || !second.Start() ||
        quil_OpenPrinterAt(first.TcpAddress().c_str(), kBaud, 0, &handles[0]) != MORVANE_OK ||
        quil_OpenPrinterAt(second.TcpAddress().c_str(), kBaud, 0, &handles[1]) != MORVANE_OK) {
        state.SkipWithError("no TCP printers");
        return;
    }
    double alone = 0;
    double together[2] = {0, 0};
    double slowest = 0;
    std::atomic<bool> failed{false};
    const auto printOn = [&failed](std::int32_t handle, double& seconds) {
        try {
            if (quil_SelectPrinter(handle) != MORVANE_OK) throw std::runtime_error("select failed");
            seconds = TimedRun(Workload::kW1, 1).wallSeconds;
        } catch (const std::exception&) {
            failed = true;
        }
    };
    for (auto _ : state) {
        first.ClearLog();
        second.ClearLog();
        double seconds = 0;
        std::thread(printOn, handles[0], std::ref(seconds)).join();
        alone += seconds;
        double each[2] = {0, 0};
        std::thread a(printOn, handles[0], std::ref(each[0]));
        std::thread b(printOn, handles[1], std::ref(each[1]));
        a.join();
        b.join();
        together[0] += each[0];
        together[1] += each[1];
        slowest += std::max(each[0], each[1]);
    }
    quil_ClosePrinterHandle(handles[0]);
    quil_ClosePrinterHandle(handles[1]);
    if (failed) {
        state.SkipWithError("W1 failed");
        return;
    }
    SetCounters(state, 0, 0, 0, 0, 0, 0, 0);
    const double runs = static_cast<double>(state.iterations());
    state.counters["alone_ms"] = alone * 1000 / runs;
    state.counters["first_ms"] = together[0] * 1000 / runs;
    state.counters["second_ms"] = together[1] * 1000 / runs;
    state.counters["slower/alone"] = alone > 0 ? slowest / alone : 0;
}

void BM_W1_Memory(benchmark::State& s) { InMemory(s, Workload::kW1, false); }
void BM_W2b_Memory(benchmark::State& s) { InMemory(s, Workload::kW2b, false); }
void BM_W2c_Memory(benchmark::State& s) { InMemory(s, Workload::kW2c, false); }
void BM_W3_Memory(benchmark::State& s) { InMemory(s, Workload::kW3, false); }
void BM_W1_MemoryFramed(benchmark::State& s) { InMemory(s, Workload::kW1, true); }
void BM_W2b_MemoryFramed(benchmark::State& s) { InMemory(s, Workload::kW2b, true); }
void BM_W2c_MemoryFramed(benchmark::State& s) { InMemory(s, Workload::kW2c, true); }
void BM_W3_MemoryFramed(benchmark::State& s) { InMemory(s, Workload::kW3, true); }
void BM_W3Job_Memory(benchmark::State& s) { InMemory(s, Workload::kW3Job, false); }
void BM_W3Job_MemoryFramed(benchmark::State& s) { InMemory(s, Workload::kW3Job, true); }

void BM_W1_Paced(benchmark::State& s) { OverPacedLine(s, Workload::kW1, static_cast<int>(s.range(0))); }
void BM_W2b_Paced(benchmark::State& s) { OverPacedLine(s, Workload::kW2b, static_cast<int>(s.range(0))); }
void BM_W3_Paced(benchmark::State& s) { OverPacedLine(s, Workload::kW3, static_cast<int>(s.range(0))); }
void BM_W3Job_Paced(benchmark::State& s) { OverPacedLine(s, Workload::kW3Job, static_cast<int>(s.range(0))); }

void BM_W1_Pty(benchmark::State& s) { OverPty(s, Workload::kW1, s.range(0) != 0); }
void BM_W2b_Pty(benchmark::State& s) { OverPty(s, Workload::kW2b, s.range(0) != 0); }
void BM_W3_Pty(benchmark::State& s) { OverPty(s, Workload::kW3, s.range(0) != 0); }
void BM_W3Job_Pty(benchmark::State& s) { OverPty(s, Workload::kW3Job, s.range(0) != 0); }
void BM_W1_Tcp(benchmark::State& s) { OverTcp(s, Workload::kW1); }
void BM_W2b_Tcp(benchmark::State& s) { OverTcp(s, Workload::kW2b); }
void BM_W3_Tcp(benchmark::State& s) { OverTcp(s, Workload::kW3); }
void BM_W3Job_Tcp(benchmark::State& s) { OverTcp(s, Workload::kW3Job); }

double Minimum(const std::vector<double>& values) {
    double least = values.empty() ? 0 : values.front();
    for (const double v : values) least = std::min(least, v);
    return least;
}

// The machine is shared: repeat, and report the least as well as the median.
#define IN_MEMORY(name)                 \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)    \
        ->ComputeStatistics("min", Minimum)
IN_MEMORY(BM_W1_Memory);
IN_MEMORY(BM_W2b_Memory);
IN_MEMORY(BM_W2c_Memory);
IN_MEMORY(BM_W3_Memory);
IN_MEMORY(BM_W1_MemoryFramed);
IN_MEMORY(BM_W2b_MemoryFramed);
IN_MEMORY(BM_W2c_MemoryFramed);
IN_MEMORY(BM_W3_MemoryFramed);
IN_MEMORY(BM_W3Job_Memory);
IN_MEMORY(BM_W3Job_MemoryFramed);

#define PACED(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->ArgName("latency_ms")->Arg(1)->Arg(30)
PACED(BM_W1_Paced);
PACED(BM_W2b_Paced);
PACED(BM_W3_Paced);
PACED(BM_W3Job_Paced);

// Unpaced lines: a few runs each, wall time.
#define ON_PTY(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->ArgName("framed")->Arg(0)->Arg(1)
ON_PTY(BM_W1_Pty);
ON_PTY(BM_W2b_Pty);
ON_PTY(BM_W3_Pty);
ON_PTY(BM_W3Job_Pty);
#define ON_TCP(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)
ON_TCP(BM_W1_Tcp);
ON_TCP(BM_W2b_Tcp);
ON_TCP(BM_W3_Tcp);
ON_TCP(BM_W3Job_Tcp);
ON_TCP(BM_W1_TcpTwoPrinters);
BENCHMARK(BM_LoopbackTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A 20 s wait for a card swipe that never comes: the CPU the waiting costs.
// The reader holds the read open past the budget, so the library waits out
// its whole attempt.
void BM_StripeWait(benchmark::State& state) {
    vp::Options options;
    options.model = vp::ModelIndexByName(kModel);
    options.framed = true;
    options.peripherals.stripeWaitMs = 30000;
    vp::VirtualPrinter printer(options);
    if (!printer.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setenv(("MORVANE_COM" + std::to_string(kPort)).c_str(), printer.DevicePath().c_str(), 1);
    quil_ClosePrinter();
    if (quil_OpenPrinter(kPort, kBaud, 0) != MORVANE_OK) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<char> tracks(3 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(quil_msr_ReadCard(tracks.data(), tracks.data() + 1024, tracks.data() + 2048, 20000));
    // The same columns as the workloads, so that everything is one table:
    // the wait's own figures are its wall time and CPU time.
    SetCounters(state, 0, 0, 0, 0, 0, 0, 0);
    quil_ClosePrinter();
}
BENCHMARK(BM_StripeWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
