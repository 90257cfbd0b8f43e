#!/usr/bin/env bash
# Checks, on X11 (Xvfb with openbox, see with-display.sh) whatever display
# the caller has, that no popup of the file dialog outlives what it belongs
# to: once the dialog has closed (a path typed with its completer showing and
# Enter, Enter without the completer, Escape), and once a typed folder has
# been entered with Enter while the dialog stays open.
#   scripts/check_dialog_popup.sh path/to/mzview
# Exits 77 (skipped) when Xvfb, openbox or xdotool is missing.
set -euo pipefail
for tool in Xvfb openbox xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
bin=$(realpath "$1")
scripts=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/folder/sub"
printf 'MZ' >"$work/folder/sample.exe"
printf 'MZ' >"$work/folder/second.exe"
cat >"$work/run.sh" <<'SCRIPT'
set -u
failures=0

# The windows of the program that are mapped, one name a line ("" for a
# popup, which has none).
shown() {
    for window in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        echo "$(xdotool getwindowname "$window" 2>/dev/null)"
    done | sort
}
popups() { shown | grep -cvx -e 'Form1' -e 'Диалог выбора файла' || true; }

open_dialog() {
    # The focus is on "Выбор файла" at start and comes back to it.
    xdotool search --name '^Form1$' windowactivate --sync >/dev/null 2>&1
    xdotool key space
    for _ in $(seq 50); do shown | grep -qx 'Диалог выбора файла' && return 0; sleep 0.1; done
    echo "FAIL ($case): the dialog did not open"; failures=$((failures + 1)); return 1
}

# Runs one way of closing the dialog, then looks at what stays mapped.
check() {
    case=$1 keys=$2 typed=$3 popup_expected=$4
    open_dialog || return 0
    sleep 0.5
    [ -n "$typed" ] && xdotool type --delay 30 "$typed"
    sleep 1
    if [ "$popup_expected" = yes ] && [ "$(popups)" -eq 0 ]; then
        echo "FAIL ($case): the completer's popup never showed, so nothing was checked"
        failures=$((failures + 1))
    fi
    for key in $keys; do xdotool key "$key"; sleep 0.5; done
    sleep 1.5
    if shown | grep -qx 'Диалог выбора файла'; then
        echo "FAIL ($case): the dialog is still open"; failures=$((failures + 1))
        xdotool key Escape Escape; sleep 0.5
    elif [ "$(popups)" -ne 0 ]; then
        echo "FAIL ($case): a popup stayed on screen after the dialog closed"
        failures=$((failures + 1))
        [ -n "${SHOT:-}" ] && import -window root "$SHOT" 2>/dev/null
        xdotool mousemove 600 900 click 1; sleep 0.5
    else
        echo "ok ($case)"
    fi
    # A box (the file chosen may be refused) is dismissed before the next case.
    xdotool key Return >/dev/null 2>&1; sleep 0.3
}

# Types a folder's path and Enter: the dialog goes into it and stays open,
# with no popup over it.
check_folder() {
    case=$1
    open_dialog || return 0
    sleep 0.5
    xdotool type --delay 30 "$2"
    sleep 1
    xdotool key Return
    sleep 1.5
    if ! shown | grep -qx 'Диалог выбора файла'; then
        echo "FAIL ($case): the dialog closed"; failures=$((failures + 1))
        xdotool key Return >/dev/null 2>&1; sleep 0.3
        return 0
    fi
    if [ "$(popups)" -ne 0 ]; then
        echo "FAIL ($case): a popup stayed on screen over the open dialog"
        failures=$((failures + 1))
        [ -n "${SHOT:-}" ] && import -window root "$SHOT" 2>/dev/null
    else
        echo "ok ($case)"
    fi
    xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.5
}

for scale in 1 2; do
    QT_SCALE_FACTOR=$scale "$BIN" >/dev/null 2>&1 &
    app=$!
    for _ in $(seq 50); do shown | grep -qx 'Form1' && break; sleep 0.1; done
    sleep 0.5
    check "scale $scale, typed path and Enter with the completer showing" \
        Return "$FOLDER/sample.exe" yes
    check "scale $scale, typed path, Escape to the completer, Enter" \
        "Escape Return" "$FOLDER/second.exe" yes
    check "scale $scale, part of a name, Escape twice" "Escape Escape" "$FOLDER/sam" yes
    check "scale $scale, Escape with nothing typed" Escape "" no
    check_folder "scale $scale, a folder's path typed and Enter" "$FOLDER/sub"
    kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
done
exit $((failures > 0))
SCRIPT
cd "$work/folder"
BIN="$bin" FOLDER="$work/folder" SHOT="${SHOT:-}" \
    "$scripts/with-display.sh" x11 -- bash "$work/run.sh"
