#!/usr/bin/env bash
# How long one start of mzdump.exe takes under wine, with and without a
# persistent wine server; every run's output is checked.
#   bench/wine_start.sh [CROSS_BUILD_DIR] [RUNS]
# CROSS_BUILD_DIR defaults to build/windows/build, which check_windows makes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows/build}
runs=${2:-20}
exe=$build/src/cli/mzdump.exe
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$wine" ] && [ -f "$exe" ] || { echo "needs wine64 and $exe"; exit 1; }
export WINEPREFIX=$PWD/${build%/build}/wineprefix WINEDEBUG=-all LC_ALL=C.UTF-8
expected="mzdump $(sed -n 's/^project(mzview VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

start() {
    local first
    first=$("$wine" "$exe" --version | head -n 1)
    [ "$first" = "$expected" ] || { echo "unexpected output: $first"; exit 1; }
}

# Median of `runs` timed starts, in milliseconds; $1 runs before each start.
timed() {
    local before=$1 times=() i t0 t1
    for ((i = 0; i < runs; i++)); do
        $before
        t0=$(date +%s%N)
        start
        t1=$(date +%s%N)
        times+=($(((t1 - t0) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

"$server" -p
start
echo "persistent server: median $(timed true) ms a start ($runs runs)"
"$server" -k
kill_server() { "$server" -k 2>/dev/null || true; }
runs=$((runs < 5 ? runs : 5))
echo "new server each time: median $(timed kill_server) ms a start ($runs runs)"
kill_server
