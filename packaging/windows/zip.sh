#!/usr/bin/env bash
# Cross-builds mzdump.exe (Release) and packs the Windows release:
#   packaging/windows/zip.sh [BUILD_DIR]
# leaves BUILD_DIR/mzdump-VERSION-windows-x86_64.zip (BUILD_DIR defaults to
# build-windows in the source tree) and prints its path.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$source/build-windows}
cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" --target windows_zip >/dev/null
ls "$build"/mzdump-*-windows-x86_64.zip
