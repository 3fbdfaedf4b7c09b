#!/usr/bin/env bash
# Checks the desktop integration files and the Debian package.
#   scripts/check-package.sh [build-dir]      (default: build, relative to the project folder)
# Validates the .desktop file and the AppStream metainfo, builds the program in the given build
# directory, makes the .deb with CPack and checks its file list, its dependencies, the installed
# AppStream tree, that the manual page renders without warnings and that the completion loads. CPack builds the whole tree first (its preinstall step), so everything must build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build}
case $build_dir in
/*) ;;
*) build_dir=$top/$build_dir ;;
esac

"$top/scripts/setup-deps.sh" package

desktop=tarviksurge.desktop
icon=tarviksurge.svg
metainfo=io.github.tarviksurge.TarvikSurge.metainfo.xml

fail() {
    echo "check-package: $*" >&2
    exit 1
}

echo "== desktop file"
desktop-file-validate "$top/data/$desktop"

echo "== AppStream metainfo"
appstreamcli validate --no-net "$top/data/$metainfo"

echo "== icon"
xmllint --noout "$top/data/$icon" 2>/dev/null ||
    /usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$top/data/$icon"

[ -f "$build_dir/CPackConfig.cmake" ] ||
    fail "$build_dir is not a configured build directory (no CPackConfig.cmake)"

echo "== package"
cmake --build "$build_dir" --target tarviksurge --parallel "$(nproc)"
out=$build_dir/package
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/tarviksurge_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no tarviksurge_*.deb in $out"
[ ${#debs[@]} -eq 1 ] || fail "more than one package in $out: ${debs[*]}"
deb=${debs[0]}
echo "$deb"

contents=$(dpkg-deb -c "$deb")
missing=0
for path in usr/bin/tarviksurge \
    usr/lib/tarviksurge/tarviksurge \
    usr/lib/tarviksurge/tarviksurge-window.so \
    "usr/share/applications/$desktop" \
    "usr/share/icons/hicolor/scalable/apps/$icon" \
    "usr/share/metainfo/$metainfo" \
    usr/share/man/man1/tarviksurge.1 \
    usr/share/bash-completion/completions/tarviksurge; do
    # A symbolic link is listed as "path -> target".
    if ! sed 's/ -> .*//' <<<"$contents" | awk '{print $NF}' | grep -qxF "./$path"; then
        echo "check-package: the package lacks /$path" >&2
        missing=1
    fi
done
[ $missing -eq 0 ] || { echo "$contents" >&2; fail "incomplete file list"; }

info=$(dpkg-deb -I "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
[ -n "$depends" ] || { echo "$info" >&2; fail "the package has no Depends line"; }
grep -qE '(^|[ ,])libqt6widgets6([ ,(]|$)' <<<"$depends" ||
    { echo "$info" >&2; fail "Depends does not name libqt6widgets6: $depends"; }

# The installed tree as a whole: the metainfo's launchable must name the packaged desktop file.
tree=$out/tree
dpkg-deb -x "$deb" "$tree"
appstreamcli validate-tree --no-net "$tree"

# The program in bin is the link to the one beside its window module, and starts from there.
[ "$(readlink "$tree/usr/bin/tarviksurge")" = ../lib/tarviksurge/tarviksurge ] ||
    fail "usr/bin/tarviksurge is not a link to ../lib/tarviksurge/tarviksurge"
"$tree/usr/bin/tarviksurge" --version >/dev/null || fail "the packaged program does not run"

echo "== manual page and completion"
# man-db's own check: groff's warnings about the page's markup, on stderr.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$tree/usr/share/man/man1/tarviksurge.1" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "$warnings" >&2; fail "the manual page renders with warnings"; }
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$tree/usr/share/man/man1/tarviksurge.1" 2>/dev/null | grep -q 'tarviksurge restore BACKUP' ||
    fail "the manual page does not render its synopsis"
bash -c 'source "$1" && complete -p tarviksurge' _ "$tree/usr/share/bash-completion/completions/tarviksurge" >/dev/null ||
    fail "the completion file does not register a completion for tarviksurge"

echo "Depends: $depends"
echo "== package OK"
