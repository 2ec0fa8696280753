#!/bin/sh
# Backs up the settings of several printers into a folder, one JSON file per
# port, or restores them from there (and stores them in the printers).
#
#   examples/settings-backup-restore.sh backup  FOLDER PORT...
#   examples/settings-backup-restore.sh restore FOLDER PORT...
#
# Each printer is done on its own: one that fails is reported and the others
# still go on; the script exits with 1 when any failed. MORVANE (default
# "morvane") names the tool; MORVANE_COM<N> variables map ports to devices.
set -u

usage() {
    echo "usage: $0 backup|restore FOLDER PORT..." >&2
    exit 2
}

[ $# -ge 3 ] || usage
action=$1
folder=$2
shift 2
case $action in
backup) mkdir -p "$folder" || exit 1 ;;
restore) [ -d "$folder" ] || { echo "$0: no folder $folder" >&2; exit 1; } ;;
*) usage ;;
esac

morvane=${MORVANE:-morvane}
failed=0
for port in "$@"; do
    file="$folder/port-$port.json"
    if [ "$action" = backup ]; then
        "$morvane" --port "$port" settings backup "$file" || failed=1
    else
        "$morvane" --port "$port" settings restore "$file" --commit || failed=1
    fi
done
exit $failed
