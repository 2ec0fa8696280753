#!/usr/bin/env bash
# Builds the library, the virtual printer, the `morvane` tool and the example programs,
# starts a virtual printer (a ZL-72 unless MODEL= names another) on a
# pseudo-terminal, opens it with the open example, prints the sample receipt
# through the library's exports, and shows where the virtual printer wrote
# the receipt as a PNG (in out/ unless OUT= names another folder).
# With MORVANE_COM1 already set (a real printer, e.g.
# MORVANE_COM1=/dev/ttyUSB0) the examples talk to that printer instead.
#
#   scripts/run-example.sh two-printers [KITCHEN COUNTER]
# prints from one program on two printers by address: two virtual printers
# on TCP unless two addresses (tcp://..., /dev/ttyUSB0, COM3) are given.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-sample}"
case "$mode" in
  sample | two-printers) ;;
  *) echo "usage: $0 [two-printers [KITCHEN COUNTER]]" >&2; exit 2 ;;
esac

model="${MODEL:-ZL-72}"
out_dir="${OUT:-out}"

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF \
  -DMORVANE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build/release -j "$(nproc)" \
  --target morvane-virtual-printer morvane-open-example morvane-sample-receipt morvane-two-printers morvane

printer_pids=()
cleanup() {
  [ ${#printer_pids[@]} -gt 0 ] && kill "${printer_pids[@]}" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT

# The next receipt a virtual printer announces on the descriptor $1.
wait_for_receipt() {
  local line
  while read -r -t 10 line <&"$1"; do
    case "$line" in
      Receipt*written:*)
        picture="${line#*written: }"
        picture="${picture% (*}"
        return 0
        ;;
    esac
  done
  echo "The virtual printer wrote no receipt within 10 seconds" >&2
  return 1
}

if [ "$mode" = two-printers ]; then
  if [ $# -eq 3 ]; then
    exec build/release/examples/morvane-two-printers "$2" "$3"
  fi
  addresses=()
  for name in kitchen counter; do
    mkdir -p "$out_dir/$name"
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    build/release/virtual-printer/morvane-virtual-printer --model "$model" --framed \
      --listen tcp:127.0.0.1:0 --no-pty --out "$out_dir/$name" > "$fifo" &
    printer_pids+=($!)
    if [ $name = kitchen ]; then exec 4< "$fifo"; else exec 5< "$fifo"; fi
    rm -f "$fifo"
    read -r address <&"$([ $name = kitchen ] && echo 4 || echo 5)"
    echo "Virtual printer $model for the $name on $address"
    addresses+=("$address")
  done
  build/release/examples/morvane-two-printers "${addresses[@]}"
  wait_for_receipt 4 && echo "The kitchen ticket is in $picture"
  wait_for_receipt 5 && echo "The receipt is in $picture"
  exit 0
fi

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
printer_pids+=($!)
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
wait_for_receipt 3
echo "The sample receipt is in $picture"
