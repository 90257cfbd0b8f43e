#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what lands
# there, then builds the Debian package and its dbgsym and checks them as a
# distribution would: lintian, stripped binaries, copyright and changelog,
# manual pages, AppStream metadata, and one version throughout. No binary of
# the build tree, the install tree or the package carries a library search
# path (RUNPATH or RPATH). A build without debugging information (Release)
# makes no dbgsym; its binaries are only stripped.
#   tests/check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }
# The manual pages and the metadata hold Russian text.
export LC_ALL=C.UTF-8

id=io.github.mzview.mzview
version=$(sed -n 's/^project(mzview VERSION \([0-9][0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[ -n "$version" ] || fail "no version in the project() line of CMakeLists.txt"

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$build_type" in
RelWithDebInfo | Debug) debug_info=yes ;;
*) debug_info=no ;;
esac

# Every ELF file under a folder, with a RUNPATH or RPATH in it.
search_paths() { # FOLDER
    local file
    while IFS= read -r -d '' file; do
        [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
        readelf -dW "$file" 2>/dev/null | grep -qE '\((RUNPATH|RPATH)\)' && echo "${file#"$1"/}"
    done < <(find "$1" -type f -print0)
    return 0
}
found=$(search_paths "$build")
[ -z "$found" ] || fail "binaries of the build tree carry a library search path: $found"

cmake --install "$build" --prefix "$work/usr" >/dev/null
found=$(search_paths "$work/usr")
[ -z "$found" ] || fail "installed binaries carry a library search path: $found"

pages=(man1/mzview.1.gz man1/mzdump.1.gz ru/man1/mzview.1.gz ru/man1/mzdump.1.gz)
expected=(
    bin/mzview
    bin/mzdump
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    share/icons/hicolor/scalable/apps/mzview.svg
    share/doc/mzview/copyright
    share/doc/mzview/changelog.gz
)
for page in "${pages[@]}"; do
    expected+=("share/man/$page")
done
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

entry="$work/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'Categories=Development;' "$entry" || fail "entry not in Development"
grep -qx 'Exec=mzview %F' "$entry" || fail "entry does not pass the files it is given"
grep -qx 'Icon=mzview' "$entry" || fail "entry names another icon than the window's"
grep -q '^Name=.*заголовок' "$entry" && grep -q '^Comment=.*заголовка' "$entry" ||
    fail "entry's Name and Comment are not Russian"

"$work/usr/bin/mzdump" --help | grep -q '^Использование: mzdump' || fail "installed mzdump does not run"

# Manual pages: each renders without a warning, has a NAME line man-db can
# index, no placeholder left unfilled, no time stamp in its gzip header (so
# that two builds give the same package), and is for this version.
check_page() { # FILE NAME
    local page=$1 name=$2 warnings header
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page failed"
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
    lexgrog "$page" | grep -q ": \"$name - " || fail "lexgrog finds no NAME line in $page"
    ! zgrep -n '@[A-Za-z_]*@' "$page" || fail "$page has unfilled placeholders"
    [ "$(od -An -tx1 -j 4 -N 4 "$page" | tr -d ' ')" = 00000000 ] || fail "$page carries a time stamp"
    header=$(zgrep -m 1 '^\.TH ' "$page") || fail "$page has no .TH line"
    grep -qF "\"mzview $version\"" <<<"$header" || fail "$page is not for mzview $version: $header"
}
for page in "${pages[@]}"; do
    name=$(basename "$page" .1.gz)
    check_page "$work/usr/share/man/$page" "$name"
done
man -l "$work/usr/share/man/man1/mzdump.1.gz" 2>/dev/null | grep -q 'EXIT STATUS' ||
    fail "the man page does not render"

# mzview(1) gives each verdict, exactly as the program writes it, as the tag
# of its own paragraph.
python3 - "$work" <<'PY'
import struct, sys
d = sys.argv[1]
open(d + "/text.exe", "wb").write(b"plain text, no signature" + bytes(64))
dos = bytearray(64)
struct.pack_into("<H", dos, 0, 0x5A4D)
open(d + "/dos.exe", "wb").write(bytes(dos))
win = bytearray(64)
struct.pack_into("<H", win, 0, 0x5A4D)
struct.pack_into("<H", win, 24, 0x40)
struct.pack_into("<i", win, 60, 0x80)
open(d + "/win.exe", "wb").write(bytes(win) + bytes(0x100))
PY
for sample in text dos win; do
    verdict=$("$work/usr/bin/mzdump" "$work/$sample.exe" | tail -n 1)
    [ -n "$verdict" ] || fail "mzdump wrote no verdict for $sample.exe"
    for page in man1/mzview.1.gz ru/man1/mzview.1.gz; do
        MANWIDTH=200 man -l "$work/usr/share/man/$page" 2>/dev/null | grep -qxF -- "       $verdict" ||
            fail "$page does not quote the verdict '$verdict'"
    done
done

# The reasons mzview(1) lists are the reader's own: each of these refusals
# gives one of them.
refused="$work/refused"
mkdir -p "$refused/folder"
mkfifo "$refused/pipe"
printf 'MZ' >"$refused/readonly"
chmod a-w "$refused/readonly"
for page in man1/mzview.1.gz ru/man1/mzview.1.gz; do
    reasons=$(MANWIDTH=200 man -l "$work/usr/share/man/$page" 2>/dev/null |
        sed -n '/Причина:/,/^$/p' | sed -n 's/^              \([^ ]\)/\1/p')
    [ -n "$reasons" ] || fail "$page lists no reasons"
    for name in missing folder pipe readonly; do
        said=$("$work/usr/bin/mzdump" "$refused/$name" 2>&1 >/dev/null) && fail "mzdump accepted $name"
        listed=no
        while IFS= read -r reason; do
            grep -qF -- "$reason" <<<"$said" && listed=yes
        done <<<"$reasons"
        [ "$listed" = yes ] || fail "$page lists no reason mzdump gives for $name: $said"
    done
done

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
deb=$(ls "$work"/package/mzview_*.deb)
ddeb=
if [ "$debug_info" = yes ]; then
    ddeb=$(ls "$work"/package/mzview-dbgsym_*.ddeb) || fail "no dbgsym package next to $(basename "$deb")"
else
    ! ls "$work"/package/*.ddeb 2>/dev/null || fail "a $build_type build makes a dbgsym package"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libc6 qt6-translations-l10n fonts-liberation2; do
    grep -q "$needed" <<<"$depends" || fail "package does not depend on $needed: $depends"
done
contents=$(dpkg-deb --contents "$deb")
for file in "${expected[@]}"; do
    grep -q "\./usr/$file\$" <<<"$contents" || fail "package lacks /usr/$file"
done

# lintian as the archive runs it: errors and warnings fail; the rest is listed.
if ! tags=$(lintian --allow-root --no-cfg --display-info --fail-on error,warning "$deb" ${ddeb:+"$ddeb"} 2>&1); then
    fail "lintian: ${tags:-failed without a word}"
fi
! grep -q '^[EW]: ' <<<"$tags" || fail "lintian: $tags"

maintainer=$(sed -n 's/^MZVIEW_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
    fail "Maintainer is not the MZVIEW_MAINTAINER setting ($maintainer)"
# Every line of the long description starts with one space, so apt shows it
# as a paragraph rather than a verbatim block.
long=$(dpkg-deb -f "$deb" Description | tail -n +2)
[ -n "$long" ] || fail "the package has no long description"
! grep -v '^ [^ ]' <<<"$long" || fail "description lines shown verbatim by apt"

root="$work/root" dbg="$work/dbgsym"
dpkg-deb -x "$deb" "$root"
[ -z "$ddeb" ] || dpkg-deb -x "$ddeb" "$dbg"
for package in "$deb" ${ddeb:+"$ddeb"}; do
    tree=$root
    [ "$package" = "$ddeb" ] && tree=$dbg
    (cd "$tree" && dpkg-deb -I "$package" md5sums | md5sum --quiet -c) ||
        fail "$(basename "$package"): md5sums do not match its files"
done

found=$(search_paths "$root")
[ -z "$found" ] || fail "the package's binaries carry a library search path: $found"

# Stripped binaries; their debugging information is in the dbgsym, under
# their build id.
if [ -n "$ddeb" ]; then
    build_ids=$(dpkg-deb -f "$ddeb" Build-Ids)
    [ "$(dpkg-deb -f "$ddeb" Depends)" = "mzview (= $version)" ] || fail "dbgsym does not depend on mzview $version"
fi
for program in mzview mzdump; do
    binary="$root/usr/bin/$program"
    file -b "$binary" | grep -q ', stripped' || fail "$program is not stripped"
    ! readelf -SW "$binary" | grep -E '\.(debug_|symtab|comment)' ||
        fail "$program keeps debugging information, symbols or .comment"
    build_id=$(readelf -nW "$binary" | sed -n 's/.*Build ID: //p')
    [ -n "$build_id" ] || fail "$program has no build id"
    [ -n "$ddeb" ] || continue
    debug="$dbg/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
    readelf -SW "$debug" 2>/dev/null | grep -q '\.debug_info' ||
        fail "the dbgsym holds no debugging information for $program"
    readelf -nW "$debug" 2>/dev/null | grep -q "Build ID: $build_id" || fail "$debug is for another build"
    grep -qw "$build_id" <<<"$build_ids" || fail "Build-Ids of the dbgsym lacks $program's"
done

# The copyright file: machine-readable, and the licence text in it is LICENSE's.
copyright="$root/usr/share/doc/mzview/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not in the machine-readable format"
grep -qx 'Copyright: 2026 The mzview authors' "$copyright" || fail "copyright names other holders"
grep -qx 'Copyright (c) 2026 The mzview authors' "$source/LICENSE" || fail "LICENSE names other holders"
diff <(sed -n '5,$p' "$source/LICENSE") \
    <(tac "$copyright" | sed '/^License: Expat$/q' | tac | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//') >&2 ||
    fail "the licence text in copyright differs from LICENSE"

changelog="$root/usr/share/doc/mzview/changelog.gz"
[ "$(od -An -tx1 -j 4 -N 4 "$changelog" | tr -d ' ')" = 00000000 ] || fail "changelog.gz carries a time stamp"
zcat "$changelog" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is not $version"

metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
said=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "appstreamcli refused the metainfo: $said"
# The tree as installed: the metainfo finds its desktop entry and icon.
said=$(appstreamcli validate-tree --no-net --strict "$root" 2>&1) || fail "appstreamcli refused the installed tree: $said"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo launches another desktop entry"
for program in mzview mzdump; do
    grep -qF "<binary>$program</binary>" "$metainfo" && [ -x "$root/usr/bin/$program" ] ||
        fail "the metainfo does not provide $program"
done
# The screenshot is the repository's own picture, at its size.
image=$(grep -o '<image type="source"[^<]*</image>' "$metainfo") || fail "the metainfo has no screenshot"
shot=${image##*/main/}
shot=${shot%%<*}
[ -f "$source/$shot" ] || fail "the screenshot $shot is not in the repository"
size=$(sed 's/.* width="\([0-9]*\)" height="\([0-9]*\)".*/\1 x \2/' <<<"$image")
file "$source/$shot" | grep -q ", $size," || fail "the metainfo gives the screenshot as $size: $(file -b "$source/$shot")"
desktop-file-validate "$root/usr/share/applications/$id.desktop" || fail "desktop-file-validate refused the packaged entry"

# One version: project(), package, changelog (above), manual pages (above),
# metadata and mzdump --version.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d '"' -f 2)
[ "$release" = "$version" ] || fail "the metainfo's newest release is $release, not $version"
said=$("$work/usr/bin/mzdump" --version 2>&1) || fail "installed mzdump --version failed: $said"
[ "$(head -n 1 <<<"$said")" = "mzdump $version" ] ||
    fail "installed mzdump --version begins '$(head -n 1 <<<"$said")', not 'mzdump $version'"

echo "install tree and package hold every file; $(basename "$deb") depends on: $depends"
echo "lintian on $(basename "$deb")${ddeb:+ and $(basename "$ddeb")}: ${tags:-no tags}"
