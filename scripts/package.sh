#!/usr/bin/env bash
# Builds the Debian packages into build/packages (or PACKAGE_DIR):
# libtarvppmorvane0, libtarvppmorvane-dev, morvane-tools, python3-morvane and
# tarvppdemo.
#   scripts/package.sh                      configures and builds build/release
#   BUILD_DIR=build/ci scripts/package.sh   packages a tree that is already built
# A tree that is already built is only reconfigured for the /usr prefix and
# Debian's library folder: nothing is compiled again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
out=${PACKAGE_DIR:-build/packages}

scripts/install-deps.sh

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
options=(-DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_INSTALL_LIBDIR=lib/$multiarch")
if [ ! -f "$build/CMakeCache.txt" ]; then
  options+=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_BUILD_TESTS=OFF -DMORVANE_BUILD_BENCHMARKS=OFF)
fi
cmake -S . -B "$build" "${options[@]}"
cmake --build "$build" -j "$(nproc)"

rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
ls -1 "$out"/*.deb
