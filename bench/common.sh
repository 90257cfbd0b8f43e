# What the benchmark scripts share; sourced once `work`, their scratch
# folder, is set. Commands are added by name and run interleaved, round after
# round; every run is checked (exit status, the number of lines it must write,
# nothing on standard error), and a failed run stops the benchmark instead of
# being timed, so that no figure can come from it. Each figure is the median
# of the rounds, with the fastest run beside it (on a shared machine the least
# disturbed).

declare -A lines_of command_of us best
order=()

# NAME LINES COMMAND: COMMAND is a shell line, run in the script's folder.
bench_add() { lines_of[$1]=$2 command_of[$1]=$3 order+=("$1"); }

bench_once() {
    local name=$1 start end status=0 got
    start=$EPOCHREALTIME
    eval "${command_of[$name]}" >"$work/out" 2>"$work/err" || status=$?
    end=$EPOCHREALTIME
    got=$(wc -l <"$work/out")
    if [[ $status -ne 0 || $got -ne ${lines_of[$name]} || -s $work/err ]]; then
        echo "FAILED: $name (${command_of[$name]}): exit status $status," \
            "$got lines of ${lines_of[$name]}; standard error:" >&2
        head -n 5 "$work/err" >&2
        exit 1
    fi
    echo $((${end/./} - ${start/./})) >>"$work/$name.times" # microseconds
}

# ROUNDS: every command once a round, in the order added; then the figures.
bench_run() {
    local round name
    for ((round = 0; round < $1; ++round)); do
        for name in "${order[@]}"; do
            bench_once "$name"
        done
    done
    for name in "${order[@]}"; do
        us[$name]=$(sort -n "$work/$name.times" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
        best[$name]=$(sort -n "$work/$name.times" | head -n 1)
    done
}

report() { # NAME LABEL PER: the time of a run, and of each of its PER files
    [[ -n ${us[$1]:-} ]] || return 0
    awk -v t="${us[$1]}" -v b="${best[$1]}" -v n="$3" -v label="$2" \
        'BEGIN { printf "  %-46s %9.1f ms  %7.2f us a file  (fastest %7.2f)\n", label, t / 1000, t / n, b / n }'
}

ratio() { # LABEL A B: A's time over B's, where both ran
    [[ -n ${us[$2]:-} && -n ${us[$3]:-} ]] || return 0
    awk -v a="${us[$2]}" -v b="${us[$3]}" -v fa="${best[$2]}" -v fb="${best[$3]}" -v label="$1" \
        'BEGIN { printf "  %-46s %9.2fx  (fastest runs: %.2fx)\n", label, a / b, fa / fb }'
}

# COUNT small files in two sets, each readable and writable by anyone so that
# another user can be timed on them: $work/length, where every file needs its
# length (half Windows, half DOS by the length), and $work/mixed (a quarter
# not MZ, a quarter DOS from the header alone, half measured). Sets
# length_files, mixed_files, the report lines each set makes (length_lines,
# mixed_lines) and, when run as root, as_nobody: the command prefix that runs
# as a user who does not own the files.
make_sets() {
    chmod 0755 "$work"
    python3 - "$work" "$1" <<'PY'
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
    header = bytearray(64)
    header[0:2] = b"MZ"
    struct.pack_into("<H", header, 24, 0x40)
    struct.pack_into("<i", header, 60, 0x80 if i % 2 else 0x10000)
    write(os.path.join(work, "length", "f%05d.exe" % i), header, size)
    # Not MZ, DOS from the header, DOS by the length, Windows.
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
    [[ ${#length_files[@]} -eq $1 && ${#mixed_files[@]} -eq $1 ]]
    # Report lines: 1 chosen-file line + 23, or + 25 where the length was measured.
    length_lines=$((26 * $1))
    mixed_lines=$((24 * $1 + 2 * ((($1 + 1) / 4) + $1 / 4)))
    as_nobody=()
    if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
        as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
}

# NAME SET LINES COMMAND...: COMMAND over all the files of SET.
bench_add_set() {
    local name=$1 set=$2 lines=$3
    shift 3
    bench_add "$name" "$lines" "$(printf '%q ' "$@")\"\${${set}_files[@]}\""
}
