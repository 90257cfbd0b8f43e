#!/usr/bin/env bash
# mzdump against the system-call floor (bench/syscall_floor.cpp) over very
# many files, where one command line cannot hold all the names: both get the
# same names in the same blocks through `xargs -0 -n BLOCK`, and mzdump also
# reads them all itself through --files0-from. Runs are interleaved; every
# run is checked (exit status, number of output lines, nothing on standard
# error) and a failed one stops the benchmark. Each figure is the median of
# ROUNDS runs, with the fastest beside it.
#   bench/mzdump_million.sh MZDUMP FLOOR [COUNT] [ROUNDS] [BLOCK]
set -euo pipefail
mzdump=$(realpath -e "$1")
floor=$(realpath -e "$2")
count=${3:-1000000}
rounds=${4:-3}
block=${5:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Files that all need their length, a thousand to a folder.
python3 - "$work" "$count" <<'PY'
import os, struct, sys
work, count = sys.argv[1], int(sys.argv[2])
with open(os.path.join(work, "list"), "wb") as names:
    for i in range(count):
        folder = os.path.join(work, "f", "%04d" % (i // 1000))
        if i % 1000 == 0:
            os.makedirs(folder)
        header = bytearray(64)
        header[0:2] = b"MZ"
        struct.pack_into("<H", header, 24, 0x40)
        struct.pack_into("<i", header, 60, 0x80 if i % 2 else 0x10000)
        path = os.path.join(folder, "%07d.exe" % i)
        with open(path, "wb") as f:
            f.write(bytes(header) + bytes(64 + i % 512))
        names.write(path.encode() + b"\0")
PY

declare -A lines_of command_of
order=()
add() { lines_of[$1]=$2 command_of[$1]=$3 order+=("$1"); }
add floor "$count" "xargs -0 -n $block \"$floor\" <\"$work/list\""
add mzdump "$((26 * count))" "xargs -0 -n $block \"$mzdump\" <\"$work/list\""
add mzdump_list "$((26 * count))" "\"$mzdump\" --files0-from=\"$work/list\""

for ((round = 0; round < rounds; ++round)); do
    for name in "${order[@]}"; do
        status=0
        start=$EPOCHREALTIME
        eval "${command_of[$name]}" >"$work/out" 2>"$work/err" || status=$?
        end=$EPOCHREALTIME
        got=$(wc -l <"$work/out")
        if [[ $status -ne 0 || $got -ne ${lines_of[$name]} || -s $work/err ]]; then
            echo "FAILED: $name: exit status $status, $got lines of ${lines_of[$name]}" >&2
            head -n 5 "$work/err" >&2
            exit 1
        fi
        echo $(((${end/./} - ${start/./}))) >>"$work/$name.times"
    done
done

declare -A us best
for name in "${order[@]}"; do
    us[$name]=$(sort -n "$work/$name.times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    best[$name]=$(sort -n "$work/$name.times" | head -n 1)
done
echo "$count files that all need their length; median of $rounds interleaved runs (fastest):"
for name in "${order[@]}"; do
    awk -v t="${us[$name]}" -v b="${best[$name]}" -v n="$count" -v label="$name" \
        'BEGIN { printf "  %-12s %9.1f ms  %6.2f us a file  (fastest %6.2f)\n", label, t / 1000, t / n, b / n }'
done
for name in mzdump mzdump_list; do
    awk -v a="${us[$name]}" -v b="${us[floor]}" -v fa="${best[$name]}" -v fb="${best[floor]}" \
        -v label="$name / floor" 'BEGIN { printf "  %-20s %5.2fx  (fastest runs: %.2fx)\n", label, a / b, fa / fb }'
done
