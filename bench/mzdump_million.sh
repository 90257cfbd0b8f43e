#!/usr/bin/env bash
# mzdump against the system-call floor (bench/syscall_floor.cpp) over very
# many files, where one command line cannot hold all the names: both get the
# same names in the same blocks through `xargs -0 -n BLOCK`, and mzdump also
# reads them all itself through --files0-from. Runs are interleaved; every
# run is checked (exit status, number of output lines, nothing on standard
# error) through bench/common.sh.
#   bench/mzdump_million.sh MZDUMP FLOOR [COUNT] [ROUNDS] [BLOCK]
set -euo pipefail
mzdump=$(realpath -e "$1")
floor=$(realpath -e "$2")
count=${3:-1000000}
rounds=${4:-3}
block=${5:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/common.sh"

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

bench_add floor "$count" "xargs -0 -n $block \"$floor\" <\"$work/list\""
bench_add mzdump "$((26 * count))" "xargs -0 -n $block \"$mzdump\" <\"$work/list\""
bench_add mzdump_list "$((26 * count))" "\"$mzdump\" --files0-from=\"$work/list\""
bench_run "$rounds"

echo "$count files that all need their length; median of $rounds interleaved runs (fastest):"
report floor "system-call floor, blocks of $block through xargs" "$count"
report mzdump "mzdump, the same blocks" "$count"
report mzdump_list "mzdump --files0-from" "$count"
ratio "mzdump / floor" mzdump floor
ratio "mzdump --files0-from / floor" mzdump_list floor
