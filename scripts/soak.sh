#!/usr/bin/env bash
# Long run, not part of the tests: 10,000 cycles of open, print a receipt,
# cut and close against a virtual printer, built with AddressSanitizer and
# leak checking. Fails on a leak, on a file descriptor left open, on a failed
# cycle, or when the last thousand cycles take more than 1.5 times as long
# as the first thousand.
#   scripts/soak.sh            10,000 cycles
#   SOAK_CYCLES=2000 scripts/soak.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_SANITIZE=ON -DMORVANE_BUILD_SOAK=ON \
  -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/soak -j "$(nproc)" --target soak >/dev/null
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  build/soak/tests/soak/soak "${SOAK_CYCLES:-10000}"
