#!/usr/bin/env bash
# The Windows stage: builds tarvPPMorvane.dll for 64-bit and 32-bit Windows
# (scripts/build-windows.sh) and runs both DLLs' tests under Wine (the
# 32-bit ones through Wine's 32-bit half, wine32):
# the unit tests, the integration tests against virtual printers that run
# natively (each test's pseudo-terminal becomes a COM port of the Wine
# prefix), the picture comparison with the Linux decoders, the export
# tables, the 32-bit calling-convention check, the two example programs
# against a virtual printer, and morvane.exe against a virtual printer on a
# COM port and over TCP.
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
kill "$printer_pid" 2>/dev/null
wait "$printer_pid" 2>/dev/null || true
printer_pid=""

echo "== morvane.exe under Wine against a virtual printer on COM3 and on TCP"
# One printer on a pseudo-terminal and a loopback TCP port. The port is
# made COM3 through Wine's registry: the system then lists it, which a
# plain link in dosdevices does not achieve. Wine reads that key when its
# services start, so they are restarted.
tool="$PWD/$windows/bin/morvane.exe"
fifo="$work/tool-printer-output"
mkfifo "$fifo"
"$native/virtual-printer/morvane-virtual-printer" --model ZL-72 --framed --out "$work/tool-receipts" \
  --listen tcp:127.0.0.1:0 > "$fifo" &
printer_pid=$!
exec 3< "$fifo"
read -r device <&3
read -r _ <&3
read -r tcp <&3
echo "Virtual printer ZL-72 on $device as COM3 and on $tcp"
wine reg add 'HKLM\Software\Wine\Ports' /v COM3 /t REG_SZ /d "$device" /f > /dev/null
wineserver -k
wineserver -w
wineserver -p >> "$work/wineserver.log" 2>&1
# The system's processes keep the standard output of the program that
# starts them: here a file, not a pipe a caller waits on.
wineboot > "$work/wineboot.log" 2>&1
closed=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# Runs the tool in the work folder; fails the stage unless it exits with
# the status given and its output (standard output and error) matches
# the pattern.
expect_tool() {
  local status=$1 pattern=$2 output result=0
  shift 2
  output=$(cd "$work" && wine "$tool" "$@" 2>&1) || result=$?
  output=${output//$'\r'/}
  if [ "$result" -ne "$status" ] || ! grep -Eq -- "$pattern" <<< "$output"; then
    echo "morvane.exe $*: exit status $result (expected $status), output:" >&2
    echo "$output" >&2
    echo "(expected to match: $pattern)" >&2
    exit 1
  fi
  echo "morvane.exe $*: $status, as expected"
}
expect_tool 0 '^  COM3 ' ports
expect_tool 0 '^Model: +ZL-72 \(11\)$' --port 3 info
expect_tool 0 '^[0-9]+$' --address '\\.\COM3' settings get Print:Density
printf 'Printed by morvane.exe\n' > "$work/tool-text.txt"
expect_tool 0 '^Printed 23 bytes of text\.$' --address "$tcp" print text tool-text.txt
expect_tool 0 '^Cut the paper\.$' --address "$tcp" cut
expect_tool 13 "^morvane: cannot open tcp://127\.0\.0\.1:$closed: .*\(-3\)$" --address "tcp://127.0.0.1:$closed" info
expect_tool 19 '\(-9\)$' --address tcp://127.0.0.1:0 info
receipt=""
while read -r -t 10 line <&3; do
  case "$line" in
    Receipt*written:*) receipt="${line#*written: }"; receipt="${receipt%% (*}"; echo "$line"; break ;;
  esac
done
exec 3<&-
if [ -z "$receipt" ] || [ ! -s "$receipt" ]; then
  echo "The virtual printer wrote no receipt for morvane.exe within 10 seconds" >&2
  exit 1
fi
echo "Windows stage passed in $(( $(date +%s) - started )) s."
