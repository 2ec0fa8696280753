#!/usr/bin/env bash
# Builds the demo and takes the pictures of its windows shown in the README
# (docs/demo-*.png), on a virtual display under Xvfb with a virtual printer
# and a window manager (openbox), so that the pictures show the windows'
# frames and titles.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCHMARKS=OFF
cmake --build build/release -j "$(nproc)" --target demo_screenshots tarvPPDemo
xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
  'openbox & wm=$!; sleep 1; build/release/demo/demo_screenshots docs; status=$?; kill $wm; exit $status'
