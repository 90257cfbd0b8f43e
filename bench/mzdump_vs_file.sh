#!/usr/bin/env bash
# mzdump against `file -b` over the same 10,000 small files, each tool run as
# one process over all of them; prints the median of five runs of each.
#   bench/mzdump_vs_file.sh MZDUMP [COUNT]
set -euo pipefail
mzdump=$1
count=${2:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$count" <<'PY'
import os, struct, sys
work, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    header = bytearray(64)
    kind = i % 4
    if kind != 0:
        header[0:2] = b"MZ"
    if kind >= 2:
        struct.pack_into("<H", header, 24, 0x40)
        struct.pack_into("<i", header, 60, 0x80 if kind == 3 else 0x10000)
    with open(os.path.join(work, "f%05d.exe" % i), "wb") as f:
        f.write(bytes(header) + bytes(64 + i % 512))
PY

cd "$work"
files=(f*.exe)
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
run() {
    for _ in 1 2 3 4 5; do
        local start end
        start=$(date +%s%N)
        "$@" "${files[@]}" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        echo $(((end - start) / 1000))
    done | median
}
mz_us=$(run "$mzdump")
file_us=$(run file -b)
awk -v n="${#files[@]}" -v mz="$mz_us" -v fl="$file_us" 'BEGIN {
    printf "%d files: mzdump %.1f ms, file -b %.1f ms, mzdump %.1fx faster\n", n, mz / 1000, fl / 1000, fl / mz
}'
