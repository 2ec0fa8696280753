#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev time
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev libzint-dev console-setup-linux
  libzxing-dev clang-format libcli11-dev nlohmann-json3-dev help2man libspng-dev doxygen
  qt6-base-dev libsodium-dev libarchive-dev python3 python3-pip python3-venv python3-pytest python3-pil
  python3-mypy shellcheck
  xvfb xauth fonts-wine openbox
)

# --windows: the mingw-w64 cross compilers, Wine to run the Windows build's
# tests (wine64, and wine32 from the i386 architecture for the 32-bit DLL),
# and GoogleTest's sources to build it for Windows.
windows=no
if [ "${1:-}" = "--windows" ]; then
  windows=yes
  packages=(
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64 wine wine64 wine32:i386 googletest cmake ninja-build
    ccache
  )
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
if [ "$windows" = yes ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
