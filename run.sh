#!/usr/bin/env bash
# Sets up what is missing, builds the program and opens its window.
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target mzview
exec build/src/ui/mzview "$@"
