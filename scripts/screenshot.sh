#!/usr/bin/env bash
# Remakes docs/window.png: the window after one report, under Xvfb with a
# plain window manager. Needs a built tree (./run.sh or ./test.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh xvfb xauth openbox xdotool imagemagick python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/setup.exe" <<'PY'
import struct, sys
h = bytearray(64)
struct.pack_into("<9H", h, 0, 0x5A4D, 0x50, 2, 0, 4, 0xF, 0xFFFF, 0, 0xB8)
struct.pack_into("<2H", h, 24, 0x40, 0x1A)
struct.pack_into("<i", h, 60, 0x100)
open(sys.argv[1], "wb").write(bytes(h) + bytes(435200 - 64))
PY
export MZVIEW_BIN="$PWD/build/src/ui/mzview" SHOT="$PWD/docs/window.png" SAMPLE="$work/setup.exe"
xvfb-run -a -s "-screen 0 720x560x24" bash -c '
    openbox & sleep 1
    "$MZVIEW_BIN" & sleep 2
    xdotool mousemove 246 159 click 1; sleep 1.5
    xdotool type --delay 30 "$SAMPLE"; sleep 1; xdotool key Return; sleep 1.5
    xdotool mousemove 400 300 click 1; sleep 0.5; xdotool mousemove 600 520; sleep 0.5
    import -window root -crop 499x420+188+103 +repage "$SHOT"
    kill %2 %1'
echo "wrote $SHOT"
