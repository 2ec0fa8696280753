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
fuzz_seconds=${FUZZ_SECONDS:-10}

# Each stage's heading says how long the run has taken so far.
stage() { printf '== [%dm%02ds] %s\n' $((SECONDS / 60)) $((SECONDS % 60)) "$*"; }

scripts/install-deps.sh

stage "Formatting and static checks (clang-format, include layers, shellcheck, mypy)"
scripts/check-format.sh
scripts/check-static.sh

stage "API reference (every export documented)"
scripts/docs.sh

stage "Build and test (warnings as errors)"
# Installed under /usr like the Debian packages, which are made from this tree.
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVANE_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_INSTALL_LIBDIR=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
cmake --build build/ci -j "$jobs"
ctest --test-dir build/ci --output-on-failure -j "$jobs"

stage "Python binding against the virtual printer"
# Debian's interpreter, which has python3-pytest and python3-pil, whatever
# else is first on the PATH.
python=/usr/bin/python3
site=$(mktemp -d)
"$python" -m pip install -q --root-user-action=ignore --no-build-isolation --no-index --no-deps --target "$site" ./python
PYTHONPATH=$site MORVANE_LIBRARY=$root/build/ci/library/libtarvPPMorvane.so.0 \
  MORVANE_VIRTUAL_PRINTER=$root/build/ci/virtual-printer/morvane-virtual-printer \
  "$python" -m pytest -q -p no:cacheprovider python/tests
rm -rf "$site"

stage "Debian packages: built from the tree above, installed, tried, removed"
BUILD_DIR=build/ci scripts/package.sh
scripts/test-packages.sh build/packages

stage "Build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_WERROR=ON -DMORVANE_SANITIZE=ON \
  -DMORVANE_BUILD_BENCHMARKS=OFF
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
  stage "Fuzz targets, ${fuzz_seconds}s each"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVANE_BUILD_FUZZERS=ON -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF
  cmake --build build/fuzz -j "$jobs" --target fuzzers
  while read -r fuzzer corpus; do
    name=$(basename "$fuzzer")
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    echo "-- $name"
    "$fuzzer" -max_total_time="$fuzz_seconds" -print_final_stats=0 "$work" </dev/null 2>&1 | tail -n 2
    rm -rf "$work"
  done < <(scripts/fuzz-targets.sh build/fuzz)
fi
stage "Windows: tarvPPMorvane.dll cross-built, its tests under Wine"
scripts/test-windows.sh build/ci
stage "All tests passed."
