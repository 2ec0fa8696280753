#!/usr/bin/env bash
# Installs the Debian packages of scripts/package.sh, checks that they work
# as installed, and removes them again.
#   scripts/test-packages.sh [folder of the .deb files, default build/packages]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
debs=${1:-build/packages}
packages=(libtarvppmorvane0 libtarvppmorvane-dev morvane-tools python3-morvane tarvppdemo)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

work=$(mktemp -d)
printer_pid=
cleanup() {
  [ -n "$printer_pid" ] && kill "$printer_pid" 2>/dev/null && wait "$printer_pid" 2>/dev/null
  rm -rf "$work"
  "${sudo_cmd[@]}" apt-get purge -y -q "${packages[@]}" >/dev/null 2>&1 || true
}
trap cleanup EXIT

"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "$root/$debs"/*.deb >/dev/null
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Package} ${Version} ${Status}\n' "$package" | grep "install ok installed"
done

# The installed programs, away from the source tree.
cd "$work"
morvane-virtual-printer --help >help.txt && head -n 1 help.txt
morvane --version
QT_QPA_PLATFORM=offscreen tarvPPDemo --version
for page in morvane-virtual-printer morvane; do
  dpkg -L morvane-tools | grep -q "/man1/$page\.1" || { echo "no manual page of $page"; exit 1; }
done
/usr/bin/python3 -c 'import morvane; morvane.library(); print("morvane", morvane.__version__, "from", morvane.__file__)'

# The C example, built against the installed library both ways.
# pkg-config gives several flags, split into words.
# shellcheck disable=SC2046
cc -Wall -Werror -o open_pkg_config "$root/examples/open_printer.c" $(pkg-config --cflags --libs tarvPPMorvane)
cmake -S "$root/tests/package" -B find_package -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build find_package >/dev/null
for program in open_pkg_config find_package/open_printer; do
  ldd "$program" | grep -Eq "libtarvPPMorvane.so.0 => (/usr)?/lib/" || { echo "$program: not the installed library"; exit 1; }
done

# Both talk to the installed virtual printer.
mkfifo printer_lines
morvane-virtual-printer --model ZL-72 --port 3 >printer_lines &
printer_pid=$!
exec 3<printer_lines
read -r _device <&3
read -r assignment <&3
export "${assignment?}"
for program in ./open_pkg_config ./find_package/open_printer; do
  "$program" 3 | tee output
  grep -q "model ZL-72" output
done
echo "Packages install and work."
