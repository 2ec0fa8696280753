#!/usr/bin/env bash
# Builds the library, the virtual printer and the two example programs,
# starts a virtual printer (a ZL-72 unless MODEL= names another) on a
# pseudo-terminal, opens it with the open example, prints the sample receipt
# through the library's exports, and shows where the virtual printer wrote
# the receipt as a PNG (in out/ unless OUT= names another folder).
# With MORVANE_COM1 already set (a real printer, e.g.
# MORVANE_COM1=/dev/ttyUSB0) the examples talk to that printer instead.
set -euo pipefail
cd "$(dirname "$0")/.."

model="${MODEL:-ZL-72}"
out_dir="${OUT:-out}"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
  -DMORVANE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build/release -j "$(nproc)" \
  --target morvane-virtual-printer morvane-open-example morvane-sample-receipt

printer_pid=""
cleanup() { [ -n "$printer_pid" ] && kill "$printer_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT

if [ -n "${MORVANE_COM1:-}" ]; then
  build/release/examples/morvane-open-example 1 115200
  build/release/examples/morvane-sample-receipt 1
  exit 0
fi

mkdir -p "$out_dir"
fifo=$(mktemp -u)
mkfifo "$fifo"
build/release/virtual-printer/morvane-virtual-printer --model "$model" --framed --port 1 \
  --out "$out_dir" > "$fifo" &
printer_pid=$!
exec 3< "$fifo"
rm -f "$fifo"
read -r device <&3
read -r assignment <&3
export "${assignment?}"
echo "Virtual printer $model on $device ($assignment), receipts go to $out_dir/"

build/release/examples/morvane-open-example 1 115200
build/release/examples/morvane-sample-receipt 1

# The printer announces each receipt it writes on its standard output; a
# model without a cutter ends the receipt when the example closes the port.
while read -r -t 10 line <&3; do
  case "$line" in
    Receipt*written:*)
      echo "$line"
      picture="${line#*written: }"
      echo "The sample receipt is in ${picture% (*}"
      exit 0
      ;;
  esac
done
echo "The virtual printer wrote no receipt within 10 seconds" >&2
exit 1
