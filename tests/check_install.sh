#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what lands
# there, then builds the Debian package and checks its contents.
#   tests/check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/usr" >/dev/null

expected=(
    bin/mzview
    bin/mzdump
    share/applications/mzview.desktop
    share/icons/hicolor/scalable/apps/mzview.svg
    share/man/man1/mzdump.1.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/mzview.png")
done
for file in "${expected[@]}"; do
    [ -s "$work/usr/$file" ] || fail "missing $file"
done
[ -x "$work/usr/bin/mzview" ] && [ -x "$work/usr/bin/mzdump" ] || fail "programs not executable"
for size in 16 32 48 64 128 256; do
    file "$work/usr/share/icons/hicolor/${size}x${size}/apps/mzview.png" | grep -q "$size x $size" ||
        fail "the ${size}x${size} icon has another size"
done

entry="$work/usr/share/applications/mzview.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'Categories=Development;' "$entry" || fail "entry not in Development"
grep -qx 'Exec=mzview' "$entry" || fail "entry passes arguments"
grep -q '^Name=.*заголовок' "$entry" && grep -q '^Comment=.*заголовка' "$entry" ||
    fail "entry's Name and Comment are not Russian"

man -l "$work/usr/share/man/man1/mzdump.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
    fail "the man page does not render"
"$work/usr/bin/mzdump" --help | grep -q '^Использование: mzdump' || fail "installed mzdump does not run"

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/mzview_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libc6 qt6-translations-l10n fonts-liberation2; do
    grep -q "$needed" <<<"$depends" || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for file in "${expected[@]}"; do
    grep -q "\./usr/$file\$" <<<"$contents" || fail "package lacks /usr/$file"
done
echo "install tree and package hold every file; $(basename "$deb") depends on: $depends"
