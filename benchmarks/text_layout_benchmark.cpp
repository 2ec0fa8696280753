// Tagged text layout of a long receipt: 2000 lines of words of 3-9
// letters, every 10th line centred, every 7th bold, word wrap on, on
// 576-dot paper in font 4. Reports source lines laid out per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/base_printer.h"
#include "core/model_table.h"
#include "core/printer_factory.h"
#include "counting_stream.h"

namespace {

constexpr int kReceiptLines = 2000;
constexpr int kWidePrinter = MORVANE_MODEL_HX43;  // 576 dots

std::string Receipt() {
    // A fixed seed gives the same receipt text on every run, so timings compare across builds.
    std::mt19937 random(20240613);
    std::uniform_int_distribution<int> wordLength(3, 9);
    std::uniform_int_distribution<int> wordsPerLine(2, 9);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string text = "{+W}{=F4}";
    for (int line = 1; line <= kReceiptLines; ++line) {
        const bool centred = line % 10 == 0;
        const bool bold = line % 7 == 0;
        // Every line sets its alignment, so a centred line does not carry over into the next one.
        text += centred ? "{=C}" : "{=L}";
        if (bold) text += "{+B}";
        const int words = wordsPerLine(random);
        for (int w = 0; w < words; ++w) {
            if (w > 0) text += ' ';
            const int length = wordLength(random);
            for (int i = 0; i < length; ++i) text += static_cast<char>(letter(random));
        }
        // Bold is closed on the same line it opens, so it never spans lines.
        if (bold) text += "{-B}";
        text += '\n';
    }
    return text;
}

void BM_PrintReceipt(benchmark::State& state) {
    morvane::bench::CountingStream line;
    PrinterInfo info{};
    info.model = kWidePrinter;
    info.paperWidth = morvane::printer::Model(kWidePrinter).paperWidth;
    auto printer = morvane::printer::CreatePrinter(kWidePrinter, &line, info);
    const std::string receipt = Receipt();
    // The same printer and the same text are used in every iteration; the counting line only adds
    // up bytes and never pushes back.
    for (auto _ : state) benchmark::DoNotOptimize(printer->PrintText(receipt.c_str()));
    // kIsRate divides by the elapsed time, giving source lines laid out per second.
    state.counters["lines"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kReceiptLines, benchmark::Counter::kIsRate);
    // The byte count includes the tag text as well as the letters.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * receipt.size()));
}
BENCHMARK(BM_PrintReceipt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
