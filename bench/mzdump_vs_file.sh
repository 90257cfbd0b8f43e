#!/usr/bin/env bash
# mzdump against the system-call floor (bench/syscall_floor.cpp) and `file -b`,
# each run as one process over the same COUNT small files, on two sets: one
# where every file needs its length, and a mixed one (a quarter not MZ, a
# quarter DOS from the header alone, half measured). Also mzdump --json against
# its text report, and mzdump and the floor run as a user who does not own the
# files (when run as root). Every run is checked: exit status and the number
# of output lines; a failed run stops the benchmark instead of being timed.
# Runs of the compared commands are interleaved; each figure is the median of
# ROUNDS runs, with the fastest run beside it (on a shared machine the least
# disturbed).
#   bench/mzdump_vs_file.sh MZDUMP FLOOR [COUNT] [ROUNDS]
set -euo pipefail
mzdump=$(realpath -e "$1")
floor=$(realpath -e "$2")
count=${3:-10000}
rounds=${4:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Readable and writable by anyone, so that another user can open them the way
# the reader does (read-write) without owning them.
chmod 0755 "$work"

python3 - "$work" "$count" <<'PY'
import os, struct, sys
work, count = sys.argv[1], int(sys.argv[2])
def write(path, header, size):
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(size - 64))
    os.chmod(path, 0o666)
for name in ("length", "mixed"):
    os.mkdir(os.path.join(work, name), 0o755)
for i in range(count):
    size = 128 + i % 512
    # Every file needs its length: half Windows, half DOS by the length.
    header = bytearray(64)
    header[0:2] = b"MZ"
    struct.pack_into("<H", header, 24, 0x40)
    struct.pack_into("<i", header, 60, 0x80 if i % 2 else 0x10000)
    write(os.path.join(work, "length", "f%05d.exe" % i), header, size)
    # Mixed: not MZ, DOS from the header, DOS by the length, Windows.
    header = bytearray(64)
    kind = i % 4
    if kind != 0:
        header[0:2] = b"MZ"
    if kind >= 2:
        struct.pack_into("<H", header, 24, 0x40)
        struct.pack_into("<i", header, 60, 0x80 if kind == 3 else 0x10000)
    write(os.path.join(work, "mixed", "f%05d.exe" % i), header, size)
PY

length_files=("$work"/length/f*.exe)
mixed_files=("$work"/mixed/f*.exe)
[[ ${#length_files[@]} -eq $count && ${#mixed_files[@]} -eq $count ]]
# Report lines: 1 chosen-file line + 23, or + 25 where the length was measured.
mixed_measured=$(((count + 1) / 4 + count / 4))
length_lines=$((26 * count))
mixed_lines=$((24 * count + 2 * mixed_measured))

as_nobody=()
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
    as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

# Benchmarks are named NAME=SET:LINES:COMMAND...; each run's time goes to
# $work/NAME.times (microseconds).
declare -A lines_of set_of command_of
add() {
    local name=$1 set=$2 lines=$3
    shift 3
    lines_of[$name]=$lines
    set_of[$name]=$set
    command_of[$name]="$*"
    names+=("$name")
}
names=()
add floor length "$count" "$floor"
add text length "$length_lines" "$mzdump"
add json length "$count" "$mzdump" --json
add floor_mixed mixed "$count" "$floor"
add text_mixed mixed "$mixed_lines" "$mzdump"
add file length "$count" file -b
add file_mixed mixed "$count" file -b
if [[ ${#as_nobody[@]} -gt 0 ]]; then
    add floor_nobody length "$count" "${as_nobody[@]}" "$floor"
    add text_nobody length "$length_lines" "${as_nobody[@]}" "$mzdump"
fi
# An mzdump without --json is measured without it.
if ! "$mzdump" --json "${length_files[0]}" >/dev/null 2>&1; then
    echo "(this mzdump has no --json; skipped)"
    names=("${names[@]/json/}")
fi

run_once() {
    local name=$1 files start end status=0 got
    if [[ ${set_of[$name]} == length ]]; then files=("${length_files[@]}"); else files=("${mixed_files[@]}"); fi
    # shellcheck disable=SC2086 # the command is a word list by construction
    start=$EPOCHREALTIME
    ${command_of[$name]} "${files[@]}" >"$work/out" 2>"$work/err" || status=$?
    end=$EPOCHREALTIME
    got=$(wc -l <"$work/out")
    if [[ $status -ne 0 || $got -ne ${lines_of[$name]} || -s $work/err ]]; then
        echo "FAILED: $name (${command_of[$name]}): exit status $status," \
            "$got lines of ${lines_of[$name]}; standard error:" >&2
        head -n 5 "$work/err" >&2
        exit 1
    fi
    echo $(((${end/./} - ${start/./}))) >>"$work/$name.times"
}

for ((round = 0; round < rounds; ++round)); do
    for name in "${names[@]}"; do
        [[ -n $name ]] && run_once "$name"
    done
done

median() { sort -n "$work/$1.times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
fastest() { sort -n "$work/$1.times" | head -n 1; }
declare -A us best
for name in "${names[@]}"; do
    [[ -n $name ]] || continue
    us[$name]=$(median "$name")
    best[$name]=$(fastest "$name")
done
report() { # NAME LABEL
    awk -v t="${us[$1]}" -v b="${best[$1]}" -v n="$count" -v label="$2" \
        'BEGIN { printf "  %-44s %9.1f ms  %6.2f us/file  (fastest %6.2f)\n", label, t / 1000, t / n, b / n }'
}
ratio() { # LABEL A B: A's time over B's
    [[ -n ${us[$2]:-} && -n ${us[$3]:-} ]] || return 0
    awk -v a="${us[$2]}" -v b="${us[$3]}" -v fa="${best[$2]}" -v fb="${best[$3]}" -v label="$1" \
        'BEGIN { printf "  %-44s %9.2fx  (fastest runs: %.2fx)\n", label, a / b, fa / fb }'
}

echo "$count files each, median of $rounds interleaved runs (and the fastest), one process per run:"
echo " every file needs its length:"
report floor "system-call floor"
report text "mzdump"
[[ -n ${us[json]:-} ]] && report json "mzdump --json"
report file "file -b"
if [[ -n ${us[text_nobody]:-} ]]; then
    report floor_nobody "system-call floor, as nobody (not the owner)"
    report text_nobody "mzdump, as nobody (not the owner)"
fi
echo " mixed:"
report floor_mixed "system-call floor"
report text_mixed "mzdump"
report file_mixed "file -b"
echo " ratios:"
ratio "mzdump / floor, every file measured" text floor
ratio "mzdump / floor, as nobody" text_nobody floor_nobody
ratio "mzdump / floor, mixed" text_mixed floor_mixed
ratio "mzdump --json / mzdump" json text
ratio "file -b / mzdump, every file measured" file text
ratio "file -b / mzdump, mixed" file_mixed text_mixed
