#!/usr/bin/env bash
# The file reader's cost: mzdump against the system-call floor of the
# read-only open (bench/syscall_floor.cpp) and against an earlier mzdump, each
# run as one process over the same COUNT small files; on a set where every
# file needs its length and on a mixed one (a quarter not MZ, a quarter DOS
# from the header alone, half measured), and, when run as root, as a user who
# does not own the files. Runs are checked and interleaved (bench/common.sh).
#   bench/reader_vs_floor.sh MZDUMP EARLIER_MZDUMP FLOOR [COUNT] [ROUNDS]
set -euo pipefail
mzdump=$(realpath -e "$1")
earlier=$(realpath -e "$2")
floor=$(realpath -e "$3")
count=${4:-10000}
rounds=${5:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/common.sh"
# Writable by anyone, as an earlier mzdump opened files read-write.
make_sets "$count"

bench_add_set floor length "$count" "$floor"
bench_add_set new length "$length_lines" "$mzdump"
bench_add_set old length "$length_lines" "$earlier"
bench_add_set floor_mixed mixed "$count" "$floor"
bench_add_set new_mixed mixed "$mixed_lines" "$mzdump"
bench_add_set old_mixed mixed "$mixed_lines" "$earlier"
if [[ ${#as_nobody[@]} -gt 0 ]]; then
    bench_add_set floor_nobody length "$count" "${as_nobody[@]}" "$floor"
    bench_add_set new_nobody length "$length_lines" "${as_nobody[@]}" "$mzdump"
    bench_add_set old_nobody length "$length_lines" "${as_nobody[@]}" "$earlier"
fi
bench_run "$rounds"

echo "$count files each, median of $rounds interleaved runs (and the fastest), one process per run:"
for suffix in "" _mixed _nobody; do
    [[ -n ${us[floor$suffix]:-} ]] || continue
    case $suffix in
    "") echo " every file needs its length:" ;;
    _mixed) echo " mixed:" ;;
    _nobody) echo " every file needs its length, as nobody (not the owner):" ;;
    esac
    report "floor$suffix" "system-call floor (read-only open)" "$count"
    report "new$suffix" "mzdump" "$count"
    report "old$suffix" "earlier mzdump" "$count"
    ratio "mzdump / floor" "new$suffix" "floor$suffix"
    ratio "mzdump / earlier mzdump" "new$suffix" "old$suffix"
done
