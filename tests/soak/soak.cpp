// Long run: open, print a receipt, cut and close, again and again, against a
// virtual printer on a pseudo-terminal. Meant to run under AddressSanitizer
// with leak checking (scripts/soak.sh), which reports any leak at exit; the
// program itself checks that no file descriptor is left open and that a
// cycle takes as long at the end as at the start.
//   soak [cycles]   (default 10000)

#include <dirent.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "morvane/virtual_printer.h"
#include "tarvPPMorvane.h"

namespace {

namespace vp = morvane::virtualprinter;

constexpr int kPort = 43;
constexpr int kBlock = 1000;  // cycles timed together
// The last block may take this much longer than the first before the run
// counts as slowing down (the machine is shared; real growth is steady).
constexpr double kSlowdownLimit = 1.5;

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count - 1;  // the directory stream itself
}

const char* kReceipt =
    "{=C}{+B}SOAK STORE{-B}\n{=L}2025-11-04 20:51  TILL 2\n"
    "coffee                                  2.40\n"
    "sandwich                                4.90\n"
    "{+B}TOTAL                                   7.30{-B}\n{=C}THANK YOU\n";

bool Cycle() {
    if (quil_OpenPrinter(kPort, 115200, 0) != MORVANE_OK) return false;
    const bool printed = quil_PrintText(kReceipt) == MORVANE_OK && quil_CutPaper() == MORVANE_OK;
    quil_ClosePrinter();
    return printed;
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (cycles <= 0) {
        std::fprintf(stderr, "usage: soak [cycles]\n");
        return 2;
    }
    vp::Options options;
    options.model = vp::ModelIndexByName("ZL-72");
    options.framed = true;
    vp::VirtualPrinter printer(options);
    if (!printer.Start()) {
        std::fprintf(stderr, "soak: no pseudo-terminal\n");
        return 1;
    }
    setenv(("MORVANE_COM" + std::to_string(kPort)).c_str(), printer.DevicePath().c_str(), 1);

    // One cycle first, so that whatever the library sets up once (and keeps)
    // is in place before counting.
    if (!Cycle()) {
        std::fprintf(stderr, "soak: the first cycle failed\n");
        return 1;
    }
    const int descriptorsBefore = OpenDescriptors();
    std::vector<double> blockMs;
    int failures = 0;
    auto blockStart = std::chrono::steady_clock::now();
    for (int i = 1; i <= cycles; ++i) {
        if (!Cycle()) ++failures;
        // The printer keeps what it printed; a long run must not make it grow.
        if (i % 100 == 0) printer.ClearLog();
        if (i % kBlock == 0 || i == cycles) {
            const auto now = std::chrono::steady_clock::now();
            const int inBlock = i % kBlock == 0 ? kBlock : i % kBlock;
            blockMs.push_back(std::chrono::duration<double, std::milli>(now - blockStart).count() / inBlock);
            std::printf("cycles %5d-%5d: %.3f ms a cycle, %d descriptors open\n", i - inBlock + 1, i, blockMs.back(),
                        OpenDescriptors());
            std::fflush(stdout);
            blockStart = std::chrono::steady_clock::now();
        }
    }
    const int descriptorsAfter = OpenDescriptors();
    printer.Stop();

    const double ratio = blockMs.back() / blockMs.front();
    std::printf("cycles: %d, failed: %d\n", cycles, failures);
    std::printf("descriptors open: %d before, %d after\n", descriptorsBefore, descriptorsAfter);
    std::printf("time a cycle: %.3f ms in the first block, %.3f ms in the last (x%.2f)\n", blockMs.front(),
                blockMs.back(), ratio);
    const bool steady = blockMs.size() < 2 || ratio <= kSlowdownLimit;
    if (failures > 0 || descriptorsAfter > descriptorsBefore || !steady) {
        std::printf("SOAK FAILED\n");
        return 1;
    }
    std::printf("SOAK PASSED\n");
    return 0;
}
