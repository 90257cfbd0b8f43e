#!/usr/bin/env bash
# Runs one command on a display of its own, whatever display the caller has:
#   scripts/with-display.sh offscreen|x11|wayland -- COMMAND [ARGUMENT...]
# offscreen: Qt's offscreen platform, no display at all.
# x11:       a fresh Xvfb (1280x1024) with openbox managing its windows.
# wayland:   a fresh headless weston (1280x1024) on its own runtime folder.
# The servers are started here and stopped by their process ids when the
# command ends; its exit status is the command's. Qt's platform, display and
# input method come from here only: the caller's QT_QPA_PLATFORM, DISPLAY,
# WAYLAND_DISPLAY, scale and style settings never reach the command. To run
# with one of them, name it after "--": ... x11 -- env QT_SCALE_FACTOR=2 CMD.
# Exits 77 (skipped) when a server this needs is not installed.
set -euo pipefail

usage() {
    echo "usage: $0 offscreen|x11|wayland -- COMMAND [ARGUMENT...]" >&2
    exit 2
}
[ $# -ge 3 ] && [ "$2" = "--" ] || usage
platform=$1
shift 2

# What a caller's desktop may set that changes how a Qt program behaves.
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR \
    QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING \
    QT_FONT_DPI QT_WAYLAND_SHELL_INTEGRATION QT_WAYLAND_DISABLE_WINDOWDECORATION \
    QT_IM_MODULE XMODIFIERS DISPLAY WAYLAND_DISPLAY XAUTHORITY
# Qt 6.4 on a Wayland compositor without a seat crashes as soon as a text
# field asks for an input method; no test needs one.
export QT_IM_MODULE=none

need() {
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool not found" >&2; exit 77; }
    done
}

work=$(mktemp -d "${TMPDIR:-/tmp}/with-display.XXXXXX")
servers=()
stop_servers() {
    # Last started, first stopped; each by its own id.
    for ((i = ${#servers[@]} - 1; i >= 0; i--)); do
        kill "${servers[i]}" 2>/dev/null || true
        wait "${servers[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_servers EXIT

case $platform in
offscreen)
    export QT_QPA_PLATFORM=offscreen
    ;;
x11)
    need Xvfb openbox xprop
    # Xvfb picks a free display number and writes it to the pipe.
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    servers+=($!)
    read -r -t 20 number <"$work/display" || { cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=:$number
    # On a busy machine the server may answer only a moment after it has
    # named its display.
    for _ in $(seq 100); do
        xprop -root >/dev/null 2>&1 && break
        sleep 0.1
    done
    managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    # Managed once the window manager has announced itself on the root window;
    # a second try if the first one gave up.
    for _ in 1 2; do
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        servers+=($!)
        for _ in $(seq 100); do
            managed && break
            sleep 0.1
        done
        managed && break
    done
    managed || { echo "openbox did not start" >&2; cat "$work/openbox.log" >&2; exit 1; }
    export QT_QPA_PLATFORM=xcb
    ;;
wayland)
    need weston
    compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so" >/dev/null ||
        { echo "skipped: qt6-wayland not installed" >&2; exit 77; }
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    socket=wayland-test
    weston --backend=headless-backend.so --no-config --socket="$socket" --idle-time=0 \
        --width=1280 --height=1024 --log="$work/weston.log" >/dev/null 2>&1 &
    servers+=($!)
    for _ in $(seq 100); do
        [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/$socket" ] ||
        { echo "weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
    export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
    ;;
*)
    usage
    ;;
esac

# Not exec: the servers are stopped once the command has ended.
status=0
"$@" || status=$?
exit "$status"
