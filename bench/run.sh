#!/usr/bin/env bash
# Builds an optimised tree and prints every benchmark's figures:
#   bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/ensure-packages.sh $(grep -v '^#' scripts/packages.txt) libbenchmark-dev file xvfb xauth python3 time

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMZVIEW_BENCH=ON >/dev/null
cmake --build build-bench --target bench_core bench_pane bench_drop first_paint startup mzdump syscall_floor

echo "== machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "== header core against the bare system calls"
build-bench/bench/bench_core --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== one 26-line report appended to the pane (offscreen)"
QT_QPA_PLATFORM=offscreen build-bench/bench/bench_pane 2>/dev/null
echo "== a drop of many files against mzdump; the pane's memory and clearing (offscreen)"
QT_QPA_PLATFORM=offscreen build-bench/bench/bench_drop build-bench/src/cli/mzdump 2>/dev/null
echo "== start to first paint"
QT_QPA_PLATFORM=offscreen build-bench/bench/first_paint 20 2>/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" build-bench/bench/first_paint 20 2>/dev/null
echo "== start-up CPU and peak memory against the same widgets alone"
QT_QPA_PLATFORM=offscreen build-bench/bench/startup 100 2>/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" build-bench/bench/startup 100 2>/dev/null
echo "== mzdump against the system-call floor and file -b"
bench/mzdump_vs_file.sh build-bench/src/cli/mzdump build-bench/bench/syscall_floor 10000
echo "== mzdump at scale: workers, one process per file, memory"
bench/mzdump_at_scale.sh build-bench/src/cli/mzdump build-bench/bench/syscall_floor 10000
