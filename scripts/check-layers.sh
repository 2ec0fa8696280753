#!/usr/bin/env bash
# The library's folders import downward only: a file may include its own
# folder and the folders below it, never one above or beside it.
#   exports -> session -> print, settings, peripherals -> core -> transport
# (print builds on core; settings and peripherals reach the printer only
# through what they declare themselves, so they stand on transport alone).
#   scripts/check-layers.sh
set -euo pipefail
cd "$(dirname "$0")/../library"

declare -A allowed=(
  [transport]="transport"
  [core]="core transport"
  [print]="print core transport"
  [settings]="settings transport"
  [peripherals]="peripherals transport"
  [session]="session print settings peripherals core transport"
  [exports]="exports session print settings peripherals core transport"
)

status=0
for layer in "${!allowed[@]}"; do
  while IFS=: read -r file _ folder; do
    if [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
      echo "library/$file includes $folder/, above or beside $layer/" >&2
      status=1
    fi
  done < <(grep -rHoE '^#include "[a-z_]+/' --include='*.h' --include='*.cpp' "$layer" |
    sed -E 's|^([^:]+):#include "([a-z_]+)/|\1::\2|')
done
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
