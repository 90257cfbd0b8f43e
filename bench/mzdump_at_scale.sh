#!/usr/bin/env bash
# mzdump at scale, against the system-call floor (bench/syscall_floor.cpp)
# and two peers, `file -b` and a Python reader of the header with the same
# verdict (struct, one process):
#  - workers: one run over COUNT files (--files0-from) with -j 1, 2, 4, 8 and
#    one per core, against xargs -P spreading separate runs over the cores;
#  - start-up: one process per file, against an empty C program;
#  - memory: the peak resident set over the same names given as arguments
#    and through --files0-from.
# Runs are checked and interleaved (bench/common.sh).
#   bench/mzdump_at_scale.sh MZDUMP FLOOR [COUNT] [ROUNDS]
set -euo pipefail
mzdump=$(realpath -e "$1")
floor=$(realpath -e "$2")
count=${3:-10000}
rounds=${4:-7}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/common.sh"

# Files that all need their length: half Windows, half DOS by the length.
python3 - "$work" "$count" <<'PY'
import os, struct, sys
work, count = sys.argv[1], int(sys.argv[2])
os.mkdir(os.path.join(work, "f"))
for i in range(count):
    header = bytearray(64)
    header[0:2] = b"MZ"
    struct.pack_into("<H", header, 24, 0x40)
    struct.pack_into("<i", header, 60, 0x80 if i % 2 else 0x10000)
    with open(os.path.join(work, "f", "%06d.exe" % i), "wb") as f:
        f.write(bytes(header) + bytes(64 + i % 512))
PY
cd "$work/f"
names=(*.exe)
[[ ${#names[@]} -eq $count ]]
printf '%s\0' "${names[@]}" >"$work/list"
lines=$((26 * count))

# The peer in Python: the same reads and the same verdict, one line a file.
cat >"$work/reader.py" <<'PY'
import os, struct, sys
out = []
for name in sys.argv[1:]:
    with open(name, "rb") as f:
        head = f.read(64).ljust(64, b"\0")
    magic, = struct.unpack_from("<H", head, 0)
    lfarlc, = struct.unpack_from("<H", head, 24)
    lfanew, = struct.unpack_from("<i", head, 60)
    if magic != 0x5A4D:
        out.append("not-exe")
    elif lfarlc < 0x40 or lfanew < 0x40:
        out.append("dos")
    else:
        out.append("windows" if os.stat(name).st_size >= lfanew else "dos")
sys.stdout.write("\n".join(out) + "\n")
PY

# The empty C program that start-up is measured against.
printf 'int main(void) { return 0; }\n' >"$work/empty.c"
cc -O2 -o "$work/empty" "$work/empty.c"

# Benchmarks: NAME, the lines it must write, and its command (a shell line,
# run in the folder of the files).
bench_add floor "$count" "\"$floor\" *.exe"
bench_add floor_xargs "$count" "xargs -0 -P $cores -n 1000 \"$floor\" <\"$work/list\""
for jobs in 1 2 4 8 "$cores"; do
    bench_add "j$jobs" "$lines" "\"$mzdump\" -j $jobs --files0-from=\"$work/list\""
done
bench_add mzdump_xargs "$lines" "xargs -0 -P $cores -n 1000 \"$mzdump\" <\"$work/list\""
bench_add json_j1 "$count" "\"$mzdump\" --json --files0-from=\"$work/list\""
bench_add "json_j$cores" "$count" "\"$mzdump\" -j $cores --json --files0-from=\"$work/list\""
bench_add python "$count" "python3 \"$work/reader.py\" *.exe"
bench_add file "$count" "file -b *.exe"
# One process per file: RUNS runs of each, over the first RUNS files.
per=$((count < 300 ? count : 300))
per_python=$((count < 20 ? count : 20)) # its start-up alone is tens of milliseconds
one() { # WHAT LINES-PER-RUN COMMAND, with the file as $n [RUNS]
    local runs=${4:-$per}
    bench_add "$1" $(($2 * runs)) "for n in \"\${names[@]:0:$runs}\"; do $3 || exit; done"
}
one start_empty 0 "\"$work/empty\""
one start_version 5 "\"$mzdump\" --version"
one start_mzdump 26 "\"$mzdump\" \"\$n\""
one start_floor 1 "\"$floor\" \"\$n\""
one start_file 1 "file -b \"\$n\""
one start_python 1 "python3 \"$work/reader.py\" \"\$n\"" "$per_python"

bench_run "$rounds"

echo "$count files that all need their length, $cores cores; median of $rounds interleaved runs (fastest):"
echo " one process over all the files:"
report floor "system-call floor" "$count"
for jobs in 1 2 4 8 "$cores"; do
    report "j$jobs" "mzdump -j $jobs" "$count"
done
report json_j1 "mzdump --json -j 1" "$count"
report "json_j$cores" "mzdump --json -j $cores" "$count"
report python "Python struct reader" "$count"
report file "file -b" "$count"
echo " separate processes on every core (xargs -0 -P $cores -n 1000):"
report floor_xargs "system-call floor" "$count"
report mzdump_xargs "mzdump" "$count"
echo " ratios:"
ratio "mzdump -j 1 / floor" j1 floor
for jobs in 2 4 8 "$cores"; do
    ratio "mzdump -j 1 / mzdump -j $jobs (speed-up)" j1 "j$jobs"
done
ratio "mzdump -j 1 / xargs -P $cores mzdump (speed-up)" j1 mzdump_xargs
ratio "floor / xargs -P $cores floor (speed-up)" floor floor_xargs
ratio "mzdump -j $cores / xargs -P $cores mzdump" "j$cores" mzdump_xargs
ratio "Python struct reader / mzdump -j 1" python j1
ratio "file -b / mzdump -j 1" file j1
echo " one process per file (time of one run; $per runs each, Python $per_python):"
report start_empty "empty C program" "$per"
report start_version "mzdump --version" "$per"
report start_mzdump "mzdump FILE" "$per"
report start_floor "system-call floor FILE" "$per"
report start_file "file -b FILE" "$per"
report start_python "Python struct reader FILE" "$per_python"
ratio "mzdump --version / empty C program" start_version start_empty
ratio "mzdump FILE / empty C program" start_mzdump start_empty
ratio "mzdump FILE / floor FILE" start_mzdump start_floor

# Peak memory, in one process, of the same names as arguments and as a list.
peak() { # COMMAND...: the maximum resident set in KiB, of a run that succeeded
    /usr/bin/time -o "$work/peak" -f '%M' "$@" >/dev/null 2>"$work/err" && [[ ! -s $work/err ]] ||
        { echo "FAILED: $*" >&2; exit 1; }
    cat "$work/peak"
}
echo " peak memory over the $count names (maximum resident set):"
printf '  %-46s %9s KiB\n' "names as arguments" "$(peak "$mzdump" "${names[@]}")"
printf '  %-46s %9s KiB\n' "names through --files0-from" "$(peak "$mzdump" --files0-from="$work/list")"
printf '  %-46s %9s KiB\n' "names through --files0-from, -j $cores" \
    "$(peak "$mzdump" -j "$cores" --files0-from="$work/list")"
