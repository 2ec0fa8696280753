#!/usr/bin/env bash
# The Windows stage: builds tarvPPMorvane.dll for 64-bit and 32-bit Windows
# (scripts/build-windows.sh) and runs both DLLs' tests under Wine (the
# 32-bit ones through Wine's 32-bit half, wine32):
# the unit tests, the integration tests against virtual printers that run
# natively (each test's pseudo-terminal becomes a COM port of the Wine
# prefix), the picture comparison with the Linux decoders, the export
# tables, the 32-bit calling-convention check, and the two example programs
# against a virtual printer.
#   scripts/test-windows.sh [NATIVE_BUILD_DIR]   (default build/ci, made if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build/ci}
jobs=$(nproc)
started=$(date +%s)

scripts/build-windows.sh
windows=build/windows-x86_64

# The native helpers: the virtual printer, its server for the Windows
# tests, and the reference pictures.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_BENCHMARKS=OFF > /dev/null
fi
cmake --build "$native" -j "$jobs" --target morvane-vp-server morvane-picture-reference morvane-virtual-printer

work=$(mktemp -d)
server_pid=""
printer_pid=""
cleanup() {
  [ -n "$printer_pid" ] && kill "$printer_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One Wine prefix for the run. No Mono or Gecko: nothing here needs them,
# and their installers would wait for a person. The server is started
# first and kept (-p): otherwise each program waits for it to let go of
# its standard error.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
echo "== Wine prefix"
mkdir -p "$WINEPREFIX"
wineserver -p > "$work/wineserver.log" 2>&1
wineboot -i > "$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; exit 1; }

"$native/tests/wine/morvane-vp-server" "$work/server-port" &
server_pid=$!
for _ in $(seq 50); do [ -f "$work/server-port" ] && break; sleep 0.1; done
MORVANE_VP_SERVER=$(cat "$work/server-port")
export MORVANE_VP_SERVER
"$native/tests/wine/morvane-picture-reference" "$work/pictures"
export MORVANE_PICTURE_REFERENCE="$work/pictures"

# One program at a time: Wine programs started side by side have been seen
# to hang on exit. Each program prints the tests it skipped, and why.
for arch in x86_64 i686; do
  echo "== Tests of the $arch Windows DLL under Wine"
  ctest --test-dir "build/windows-$arch" --output-on-failure
done

echo "== Windows examples under Wine against a virtual printer"
fifo="$work/printer-output"
mkfifo "$fifo"
"$native/virtual-printer/morvane-virtual-printer" --model ZL-72 --framed --out "$work/receipts" \
  --link "$WINEPREFIX/dosdevices/com1" > "$fifo" &
printer_pid=$!
exec 3< "$fifo"
read -r device <&3
read -r _ <&3
echo "Virtual printer ZL-72 on $device as COM1"
wine "$windows/bin/morvane-open-example.exe" 1 115200
wine "$windows/bin/morvane-sample-receipt.exe" 1
receipt=""
while read -r -t 10 line <&3; do
  case "$line" in
    Receipt*written:*) receipt="${line#*written: }"; echo "$line"; break ;;
  esac
done
exec 3<&-
if [ -z "$receipt" ]; then
  echo "The virtual printer wrote no receipt for the Windows example within 10 seconds" >&2
  exit 1
fi
echo "Windows stage passed in $(( $(date +%s) - started )) s."
