#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: the normal
# build, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# a short run of each fuzz target over its corpus, and the Windows DLL's
# tests under Wine (scripts/test-windows.sh).
#   scripts/test.sh            all of it
#   FUZZ_SECONDS=0 scripts/test.sh   skip the fuzz runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

scripts/install-deps.sh

echo "== Formatting"
scripts/check-format.sh

echo "== Build and test (warnings as errors)"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

echo "== Build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON -DMORVANE_SANITIZE=ON \
  -DMORVANE_BUILD_BENCHMARKS=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "== Fuzz targets, ${fuzz_seconds}s each"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_BUILD_FUZZERS=ON -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  for fuzzer in $(find build/fuzz/fuzz -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort); do
    name=$(basename "$fuzzer")
    # fuzz/fuzz_<x>.cpp keeps its corpus in fuzz/corpus/<x>; fuzz/<dir>/ in fuzz/<dir>/corpus.
    sub=$(dirname "${fuzzer#build/fuzz/fuzz}")
    if [ "$sub" = "/" ] || [ "$sub" = "." ]; then corpus="$root/fuzz/corpus/${name#fuzz_}"; else corpus="$root/fuzz$sub/corpus"; fi
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "-- $name"
    "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" 2>&1 | tail -n 2
    rm -rf "$work"
  done
fi
echo "== Windows: tarvPPMorvane.dll cross-built, its tests under Wine"
scripts/test-windows.sh build/ci
echo "All tests passed."
