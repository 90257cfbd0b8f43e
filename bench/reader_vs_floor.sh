#!/usr/bin/env bash
# The file reader's cost: mzdump against the system-call floor of the
# read-only open (bench/syscall_floor.cpp) and against an earlier mzdump, each
# run as one process over the same COUNT small files, interleaved round by
# round; on a set where every file needs its length and on a mixed one (a
# quarter not MZ, a quarter DOS from the header alone, half measured), and,
# when run as root, as a user who does not own the files. Every run is
# checked (exit status, empty standard error, number of output lines); a
# failed run stops the benchmark instead of being timed. Each figure is the
# median of ROUNDS runs, with the fastest beside it.
#   bench/reader_vs_floor.sh MZDUMP EARLIER_MZDUMP FLOOR [COUNT] [ROUNDS]
set -euo pipefail
mzdump=$(realpath -e "$1")
earlier=$(realpath -e "$2")
floor=$(realpath -e "$3")
count=${4:-10000}
rounds=${5:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"

python3 - "$work" "$count" <<'PY'
import os, struct, sys
work, count = sys.argv[1], int(sys.argv[2])
def write(path, header, size):
    with open(path, "wb") as f:
        f.write(bytes(header) + bytes(size - 64))
    # Writable by anyone: an earlier mzdump opened files read-write.
    os.chmod(path, 0o666)
for name in ("length", "mixed"):
    os.mkdir(os.path.join(work, name), 0o755)
for i in range(count):
    size = 128 + i % 512
    header = bytearray(64)
    header[0:2] = b"MZ"
    struct.pack_into("<H", header, 24, 0x40)
    struct.pack_into("<i", header, 60, 0x80 if i % 2 else 0x10000)
    write(os.path.join(work, "length", "f%05d.exe" % i), header, size)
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
mixed_measured=$(((count + 1) / 4 + count / 4))
length_lines=$((26 * count))
mixed_lines=$((24 * count + 2 * mixed_measured))

as_nobody=()
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
    as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

declare -A lines_of set_of command_of
names=()
add() { # NAME SET LINES COMMAND...
    local name=$1 set=$2 lines=$3
    shift 3
    lines_of[$name]=$lines
    set_of[$name]=$set
    command_of[$name]="$*"
    names+=("$name")
}
add floor length "$count" "$floor"
add new length "$length_lines" "$mzdump"
add old length "$length_lines" "$earlier"
add floor_mixed mixed "$count" "$floor"
add new_mixed mixed "$mixed_lines" "$mzdump"
add old_mixed mixed "$mixed_lines" "$earlier"
if [[ ${#as_nobody[@]} -gt 0 ]]; then
    add floor_nobody length "$count" "${as_nobody[@]}" "$floor"
    add new_nobody length "$length_lines" "${as_nobody[@]}" "$mzdump"
    add old_nobody length "$length_lines" "${as_nobody[@]}" "$earlier"
fi

run_once() {
    local name=$1 files start end status=0 got
    if [[ ${set_of[$name]} == length ]]; then files=("${length_files[@]}"); else files=("${mixed_files[@]}"); fi
    start=$EPOCHREALTIME
    # shellcheck disable=SC2086 # the command is a word list by construction
    ${command_of[$name]} "${files[@]}" >"$work/out" 2>"$work/err" || status=$?
    end=$EPOCHREALTIME
    got=$(wc -l <"$work/out")
    if [[ $status -ne 0 || $got -ne ${lines_of[$name]} || -s $work/err ]]; then
        echo "FAILED: $name (${command_of[$name]}): exit status $status," \
            "$got lines of ${lines_of[$name]}; standard error:" >&2
        head -n 5 "$work/err" >&2
        exit 1
    fi
    echo $((${end/./} - ${start/./})) >>"$work/$name.times"
}

for ((round = 0; round < rounds; ++round)); do
    for name in "${names[@]}"; do
        run_once "$name"
    done
done

declare -A us best
for name in "${names[@]}"; do
    us[$name]=$(sort -n "$work/$name.times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    best[$name]=$(sort -n "$work/$name.times" | head -n 1)
done
report() { # NAME LABEL
    awk -v t="${us[$1]}" -v b="${best[$1]}" -v n="$count" -v label="$2" \
        'BEGIN { printf "  %-40s %9.1f ms  %6.2f us/file  (fastest %6.2f)\n", label, t / 1000, t / n, b / n }'
}
ratio() { # LABEL A B
    [[ -n ${us[$2]:-} && -n ${us[$3]:-} ]] || return 0
    awk -v a="${us[$2]}" -v b="${us[$3]}" -v fa="${best[$2]}" -v fb="${best[$3]}" -v label="$1" \
        'BEGIN { printf "  %-40s %9.2fx  (fastest runs: %.2fx)\n", label, a / b, fa / fb }'
}

echo "$count files each, median of $rounds interleaved runs (and the fastest), one process per run:"
for suffix in "" _mixed _nobody; do
    [[ -n ${us[floor$suffix]:-} ]] || continue
    case $suffix in
    "") echo " every file needs its length:" ;;
    _mixed) echo " mixed:" ;;
    _nobody) echo " every file needs its length, as nobody (not the owner):" ;;
    esac
    report "floor$suffix" "system-call floor (read-only open)"
    report "new$suffix" "mzdump"
    report "old$suffix" "earlier mzdump"
    ratio "mzdump / floor" "new$suffix" "floor$suffix"
    ratio "mzdump / earlier mzdump" "new$suffix" "old$suffix"
done
