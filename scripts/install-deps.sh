#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev time
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev zlib1g-dev libzint-dev console-setup-linux
  libzxing-dev clang-format libcli11-dev nlohmann-json3-dev help2man libspng-dev doxygen
  qt6-base-dev libsodium-dev libarchive-dev python3 python3-pip python3-setuptools python3-pytest python3-pil
  xvfb xauth fonts-wine openbox
)

# --windows: the mingw-w64 cross compilers, Wine to run the Windows build's
# tests, and GoogleTest's sources to build it for Windows.
if [ "${1:-}" = "--windows" ]; then
  packages=(
    g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64 wine wine64 googletest cmake ninja-build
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
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
