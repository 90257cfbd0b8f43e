#!/usr/bin/env bash
# Sets up what is missing, builds the programs in the repository's build/
# (with all that `cmake --install build` and `cpack` need), then opens the
# window. The program runs in the folder you called this from, so its file
# dialog opens there.
set -euo pipefail
repo=$(cd "$(dirname "$0")" && pwd)

"$repo/scripts/ensure-packages.sh" $(grep -v '^#' "$repo/scripts/packages.txt")

cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$repo/build" --target mzview mzdump packaging_files
exec "$repo/build/src/ui/mzview" "$@"
