#!/usr/bin/env bash
# Cross-builds tarvPPMorvane.dll for 64-bit and 32-bit Windows with mingw-w64
# (Release, no sanitizers) and checks each DLL's export table against the
# public header.
#   scripts/build-windows.sh                  both DLLs, with their tests
#   MORVANE_WINDOWS_TESTS=OFF scripts/build-windows.sh   the DLLs only
# Results: build/windows-x86_64/bin/tarvPPMorvane.dll (with the example
# programs), build/windows-x86_64/library/tarvPPMorvane.{dll.a,def}, and the
# same under build/windows-i686.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
tests=${MORVANE_WINDOWS_TESTS:-ON}

scripts/install-deps.sh --windows

mkdir -p build
for arch in x86_64 i686; do
  build="build/windows-$arch"
  echo "== Windows $arch: $build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DMORVANE_BUILD_TESTS="$tests" -DMORVANE_BUILD_BENCHMARKS=OFF > "build/windows-$arch-configure.log" \
    || { cat "build/windows-$arch-configure.log"; exit 1; }
  cmake --build "$build" -j "$jobs"
  cmake -DOBJDUMP="$arch-w64-mingw32-objdump" -DNM="$arch-w64-mingw32-nm" \
    -DLIBRARY="$build/bin/tarvPPMorvane.dll" -DIMPORT_LIBRARY="$build/library/tarvPPMorvane.dll.a" \
    -DHEADER=include/tarvPPMorvane.h -P tests/header/check_dll_exports.cmake
done
