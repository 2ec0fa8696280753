#!/usr/bin/env bash
# Builds the library and the virtual printer, starts a virtual HX-41 on a
# pseudo-terminal, and runs the example program against it through the
# library's exports. With MORVANE_COM1 already set (a real printer, e.g.
# MORVANE_COM1=/dev/ttyUSB0) the example talks to that printer instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
  -DMORVANE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build/release -j "$(nproc)" --target morvane-virtual-printer morvane-open-example

printer_pid=""
cleanup() { [ -n "$printer_pid" ] && kill "$printer_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT

if [ -z "${MORVANE_COM1:-}" ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  build/release/virtual-printer/morvane-virtual-printer --model "${MODEL:-HX-41}" --framed --port 1 > "$fifo" &
  printer_pid=$!
  exec 3< "$fifo"
  rm -f "$fifo"
  read -r device <&3
  read -r assignment <&3
  export "${assignment?}"
  echo "Virtual printer ${MODEL:-HX-41} on $device ($assignment)"
fi

build/release/examples/morvane-open-example 1 115200
