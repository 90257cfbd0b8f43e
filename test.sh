#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test three ways: a plain
# build, a build under AddressSanitizer and UndefinedBehaviorSanitizer, and a
# bounded run of the header fuzzer (MZVIEW_FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt)
jobs=$(nproc)

echo "== plain build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMZVIEW_SANITIZE=ON
cmake --build build-asan
# The GUI tests' X11 and Wayland runs load the desktop's libraries, which keep
# some memory to the end (scripts/lsan.supp); on Wayland the widgets draw into
# shared memory, so the EGL driver, whose leak no suppression can name once it
# is unloaded, is left out.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzing"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMZVIEW_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build build-fuzz --target fuzz_header
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/corpus/* "$corpus"/
# A finding prints the whole report; a clean run only its closing figures.
if ! build-fuzz/fuzz/fuzz_header -max_total_time="${MZVIEW_FUZZ_SECONDS:-60}" -max_len=1024 \
    -timeout=10 -artifact_prefix=build-fuzz/ -print_final_stats=1 "$corpus" >build-fuzz/fuzz.log 2>&1; then
    cat build-fuzz/fuzz.log
    echo "fuzz_header: finding, input saved in build-fuzz/"
    exit 1
fi
tail -n 8 build-fuzz/fuzz.log
echo "fuzz_header: no finding"
