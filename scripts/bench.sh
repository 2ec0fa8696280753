#!/usr/bin/env bash
# Builds the benchmarks in Release and runs the standard workloads (W1, W2b,
# W3) through the exports: in memory, raw and framed, and over a
# pseudo-terminal against the virtual printer paced at 115200 bit/s with
# 1 ms and 30 ms reply latency; W3 also with each receipt in a print job;
# over an unpaced pseudo-terminal (raw and framed) and over TCP on loopback
# against the virtual printer listening there, with wall and CPU time per
# receipt; two TCP printers printed by two threads at once against one
# alone. Prints one table: wall and CPU time, bytes,
# frames, write calls and purges per run, and on the paced line the line
# time and wall time / line time. The paced runs take a few minutes.
#   scripts/bench.sh
#   BENCH_FILTER=Memory scripts/bench.sh     only the benchmarks matching a pattern
#   MORVANE_WORKLOADS=DIR scripts/bench.sh   workload files from DIR
#                                            (default: benchmarks/workloads)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

workloads=${MORVANE_WORKLOADS:-$PWD/benchmarks/workloads}
# The same bytes every time, or the figures do not compare.
sums=$PWD/benchmarks/workloads/SHA256SUMS
(cd "$workloads" && sha256sum --quiet -c "$sums") ||
  { echo "bench.sh: the workload files in $workloads differ from benchmarks/workloads/SHA256SUMS" >&2; exit 1; }
export MORVANE_WORKLOADS=$workloads

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)" --target workload_benchmark >/dev/null
# The machine's description goes to standard error; the table to standard output.
build/bench/benchmarks/workload_benchmark --benchmark_filter="${BENCH_FILTER:-.}" --benchmark_counters_tabular=true
