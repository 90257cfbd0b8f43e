#!/usr/bin/env bash
# mzdump against the system-call floor (bench/syscall_floor.cpp) and `file -b`,
# each run as one process over the same COUNT small files, on two sets: one
# where every file needs its length, and a mixed one (a quarter not MZ, a
# quarter DOS from the header alone, half measured). Also mzdump --json against
# its text report, and mzdump and the floor run as a user who does not own the
# files (when run as root). Runs are checked and interleaved (bench/common.sh).
#   bench/mzdump_vs_file.sh MZDUMP FLOOR [COUNT] [ROUNDS]
set -euo pipefail
mzdump=$(realpath -e "$1")
floor=$(realpath -e "$2")
count=${3:-10000}
rounds=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/common.sh"
make_sets "$count"

bench_add_set floor length "$count" "$floor"
bench_add_set text length "$length_lines" "$mzdump"
# An mzdump without --json is measured without it.
if "$mzdump" --json "${length_files[0]}" >/dev/null 2>&1; then
    bench_add_set json length "$count" "$mzdump" --json
else
    echo "(this mzdump has no --json; skipped)"
fi
bench_add_set floor_mixed mixed "$count" "$floor"
bench_add_set text_mixed mixed "$mixed_lines" "$mzdump"
bench_add_set file length "$count" file -b
bench_add_set file_mixed mixed "$count" file -b
if [[ ${#as_nobody[@]} -gt 0 ]]; then
    bench_add_set floor_nobody length "$count" "${as_nobody[@]}" "$floor"
    bench_add_set text_nobody length "$length_lines" "${as_nobody[@]}" "$mzdump"
fi
bench_run "$rounds"

echo "$count files each, median of $rounds interleaved runs (and the fastest), one process per run:"
echo " every file needs its length:"
report floor "system-call floor" "$count"
report text "mzdump" "$count"
report json "mzdump --json" "$count"
report file "file -b" "$count"
report floor_nobody "system-call floor, as nobody (not the owner)" "$count"
report text_nobody "mzdump, as nobody (not the owner)" "$count"
echo " mixed:"
report floor_mixed "system-call floor" "$count"
report text_mixed "mzdump" "$count"
report file_mixed "file -b" "$count"
echo " ratios:"
ratio "mzdump / floor, every file measured" text floor
ratio "mzdump / floor, as nobody" text_nobody floor_nobody
ratio "mzdump / floor, mixed" text_mixed floor_mixed
ratio "mzdump --json / mzdump" json text
ratio "file -b / mzdump, every file measured" file text
ratio "file -b / mzdump, mixed" file_mixed text_mixed
