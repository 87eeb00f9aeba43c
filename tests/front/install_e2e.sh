#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed programs run from elsewhere:
# korvanel finds its pictures in PREFIX/share/korvanel and runs a whole headless run to
# exit code 0, and with --picture takes one picture from the user's folder and the rest from
# there; bax reads the installed pictures; the desktop entry starts an installed program and
# names the installed icon, at every size of the icon theme; desktop-file-validate,
# appstreamcli validate and man -l (each when there) accept the entry, the AppStream file
# and the manual pages; the completions are where bash and zsh look.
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

# A picture of the user's, named as the tutorial's, in a folder of its own: --picture takes it
# and the other four come from the install.
mkdir "$work/mine"
cp "$prefix/share/korvanel/P11.BAX" "$work/mine/HOVRAT.BAX"
(cd "$work/mine" && "$prefix/bin/korvanel" --headless --keys "a b c d e f g h i j k l m" \
  --picture HOVRAT.BAX=HOVRAT.BAX >"$work/mine.out" 2>&1) ||
  fail "--picture beside the installed pictures: $(head -3 "$work/mine.out")"
# Without it that folder is the PC's disk, and the first picture missing there is named.
(cd "$work/mine" && "$prefix/bin/korvanel" --headless --keys "a" >/dev/null 2>"$work/mine.err")
[ "$(cat "$work/mine.err")" = "korvanel: KORVANEL.BAX not found in $work/mine; --dir DIR or --picture NAME=FILE" ] ||
  fail "the missing picture's line is '$(cat "$work/mine.err")'"

entry=$prefix/share/applications/korvanel.desktop
[ -f "$entry" ] || fail "no desktop entry"
[ "$(grep -v '^#' "$entry" | grep -v '^$' | head -1)" = "[Desktop Entry]" ] || fail "the entry's first group is not [Desktop Entry]"
field() { sed -n "s/^$1=//p" "$entry"; }
[ "$(field Type)" = Application ] || fail "Type is '$(field Type)'"
[ -n "$(field Name)" ] || fail "no Name"
exec_program=$(field Exec | cut -d' ' -f1)
[ -x "$prefix/bin/$exec_program" ] || fail "Exec starts '$exec_program', which is not installed"
[ "$(field Name)" = Korvanel ] || fail "Name is '$(field Name)'"
icon=$(field Icon)
for size in 16 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png
  [ -f "$png" ] || fail "Icon names '$icon', which is not installed at ${size}x$size"
  # The PNG signature, then IHDR's width and height.
  [ "$(head -c 24 "$png" | od -An -tx1 | tr -d ' \n')" = "$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")" ] ||
    fail "the ${size}x$size icon is no PNG of that size"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"
fi
metainfo=$prefix/share/metainfo/io.github.korvanel.korvanel.metainfo.xml
[ -f "$metainfo" ] || fail "no AppStream metainfo"
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $(basename "$entry")"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli validate refuses the metainfo: $(cat "$work/appstream.log")"
fi
for page in man6/korvanel.6 man1/bax.1; do
  [ -f "$prefix/share/man/$page" ] || fail "no manual page $page"
  if command -v man >/dev/null; then
    warnings=$(man --warnings -l "$prefix/share/man/$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    man -l "$prefix/share/man/$page" 2>/dev/null | grep -q '^NAME' || fail "man -l $page shows no NAME"
  fi
done
for program in korvanel bax; do
  [ -f "$prefix/share/bash-completion/completions/$program" ] || fail "no bash completion for $program"
  [ -f "$prefix/share/zsh/site-functions/_$program" ] || fail "no zsh completion for $program"
done
echo "ok: the installed korvanel finds its pictures; bax, the desktop entry, the icons, the metainfo, the manual pages and the completions are in place"
