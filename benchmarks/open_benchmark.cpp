// Wall time of a whole open and close of a framed printer over a real
// pseudo-terminal: port open, protocol probe, identification, object
// construction and the reset commands.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/connection.h"
#include "morvane/virtual_printer.h"

namespace {

void OpenAndClose(benchmark::State& state, bool framed) {
    morvane::virtualprinter::Options options;
    options.model = 4;
    options.framed = framed;
    morvane::virtualprinter::VirtualPrinter printer(options);
    if (!printer.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    setenv("MORVANE_COM9", printer.DevicePath().c_str(), 1);
    morvane::Connection connection;
    for (auto _ : state) {
        if (connection.Open(morvane::ExportFamily::kNew, 9, 115200, 0) != 0) {
            state.SkipWithError("open failed");
            break;
        }
        connection.CloseAndRelease();
    }
    unsetenv("MORVANE_COM9");
}

void BM_FramedOpen(benchmark::State& state) { OpenAndClose(state, true); }
BENCHMARK(BM_FramedOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A raw printer costs the one-second protocol probe on every open.
void BM_RawOpen(benchmark::State& state) { OpenAndClose(state, false); }
BENCHMARK(BM_RawOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
