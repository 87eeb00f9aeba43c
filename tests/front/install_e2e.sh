#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed programs run from elsewhere:
# korvanel finds its pictures in PREFIX/share/korvanel and runs a whole headless run to
# exit code 0; bax reads the installed pictures; the desktop entry starts an installed
# program and names the installed icon, and desktop-file-validate (when there) accepts it.
# usage: install_e2e.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -3 "$work/install.log")"
for program in korvanel bax; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
for picture in KORVANEL.BAX PNTCAN.BAX 1PT.BAX HOVRAT.BAX P11.BAX; do
  [ -f "$prefix/share/korvanel/$picture" ] || fail "share/korvanel/$picture is not installed"
done

# From a directory without pictures, and through a link on PATH as a user would start it.
mkdir "$work/elsewhere" "$work/path"
ln -s "$prefix/bin/korvanel" "$work/path/korvanel"
cd "$work/elsewhere" || fail "no scratch directory"
PATH="$work/path:$PATH" korvanel --headless --keys "a b c d e f g h i j k l m" >"$work/run.out" 2>&1
rc=$?
[ "$rc" = 0 ] || fail "the installed korvanel exits with $rc: $(head -3 "$work/run.out")"
"$prefix/bin/bax" info "$prefix/share/korvanel/PNTCAN.BAX" >/dev/null || fail "bax info on an installed picture"

entry=$prefix/share/applications/korvanel.desktop
[ -f "$entry" ] || fail "no desktop entry"
[ "$(grep -v '^#' "$entry" | grep -v '^$' | head -1)" = "[Desktop Entry]" ] || fail "the entry's first group is not [Desktop Entry]"
field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(field Type)" = Application ] || fail "Type is '$(field Type)'"
[ -n "$(field Name)" ] || fail "no Name"
exec_program=$(field Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_program" ] || fail "Exec starts '$exec_program', which is not installed"
icon=$(field Icon)
[ -f "$prefix/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "Icon names '$icon', which is not installed"
head -c 8 "$prefix/share/icons/hicolor/256x256/apps/$icon.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' ||
  fail "the icon is no PNG"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
fi
echo "ok: the installed korvanel finds its pictures; bax, the desktop entry and the icon are in place"
