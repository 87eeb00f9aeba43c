#!/usr/bin/env bash
# bax view outside a window:
#  - with neither a display nor a terminal, and with --window or --terminal where there is
#    none, one line on stderr and exit code 2;
#  - in tmux, with no display, with --terminal whatever DISPLAY says, and with a display that
#    cannot be opened: the block shows in the terminal (a block of glyphs reads as its text),
#    a key ends the view with exit code 0, and the terminal's settings and cursor come back;
#  - a file that ends inside its block: topng's one warning line on stderr, in the terminal
#    and in the window (under Xvfb), whose title names the file;
#  - kinds the EGA has not: a text screen dump reads as its text in the terminal, rows of one
#    at their place, and a 256-colour screen dump shows its own colour (pure red, no EGA
#    colour) in the terminal's mosaic and in the window;
#  - the files of one picture's planes given together show the 16-colour picture they make.
# usage: bax_view_e2e.sh BAX E2E_HELPER
set -u
bax=$1 helper=$2
work=$(mktemp -d)
socket="bax-view-e2e-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$helper" word "$work/WORD.BAX" "bax view" || fail "cannot make the fixture"

refused() {  # refused WHAT ARGS...: exit code 2 and one line on stderr
  local what=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY "$bax" view "$@" "$work/WORD.BAX" </dev/null >/dev/null 2>"$work/err"
  local rc=$?
  [ "$rc" = 2 ] || fail "$what: exit code $rc, not 2"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -q '^bax: ' "$work/err" || fail "$what: stderr is: $(cat "$work/err")"
}
refused "no display, no terminal"
refused "--window without a display" --window
refused "--terminal without a terminal" --terminal

command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }

# The block is centred, and so is the page in the 100x30 pane: its 8x14 glyphs fill columns
# 47-54 of row 15.
want="                                              bax view"
runs=("no-display|env -u DISPLAY -u WAYLAND_DISPLAY"
  "forced|env DISPLAY=:9999|--terminal"
  "fallback|env -u WAYLAND_DISPLAY DISPLAY=:9999")
for run in "${runs[@]}"; do
  IFS='|' read -r name environment options <<<"$run"
  tm new-session -d -s "$name" -x 100 -y 30 \
    "$environment TERM=xterm-256color '$bax' view $options '$work/WORD.BAX' 2>'$work/$name.err'; echo \$? >'$work/$name.rc'; stty -a >'$work/$name.stty'; sleep 600"
  shown=
  for _ in $(seq 300); do
    [ "$(tm capture-pane -p -t "$name" | sed -n 15p | sed 's/[[:space:]]*$//')" = "$want" ] && { shown=1; break; }
    [ -e "$work/$name.rc" ] && break
    sleep 0.1
  done
  [ -n "$shown" ] || fail "$name: the block is not shown: $(cat "$work/$name.err" 2>/dev/null)"
  [ "$(tm display -p -t "$name" '#{cursor_flag}')" = 0 ] || fail "$name: the cursor shows over the block"
  tm send-keys -t "$name" x
  for _ in $(seq 300); do [ -e "$work/$name.stty" ] && break; sleep 0.1; done
  [ -e "$work/$name.stty" ] || fail "$name: a key did not end the view"
  [ "$(cat "$work/$name.rc")" = 0 ] || fail "$name: exit code $(cat "$work/$name.rc")"
  for flag in icanon echo isig icrnl ixon; do
    grep -qw -- "-$flag" "$work/$name.stty" && fail "$name: $flag is still off after the view"
  done
  [ "$(tm display -p -t "$name" '#{cursor_flag}')" = 1 ] || fail "$name: the cursor is still hidden"
  [ -z "$(tm capture-pane -p -t "$name" | tr -d '[:space:]')" ] || fail "$name: the block is left on the terminal"
done
# A file 8 bytes short of its block, its BSAVE length to match.
head -c -8 "$work/WORD.BAX" >"$work/CUT.BAX"
length=$(($(od -An -tu2 -j5 -N2 "$work/CUT.BAX") - 8))
printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8)))" |
  dd of="$work/CUT.BAX" bs=1 seek=5 conv=notrunc status=none
warned() {  # warned NAME: stderr is the one warning line
  [ "$(wc -l <"$work/$1.err")" = 1 ] && grep -q "^bax: warning: .*CUT.BAX: the data end 8 bytes short" "$work/$1.err" ||
    fail "$1: stderr is: $(cat "$work/$1.err")"
}
tm new-session -d -s cut -x 100 -y 30 \
  "env -u DISPLAY TERM=xterm-256color '$bax' view '$work/CUT.BAX' 2>'$work/cut.err'; echo \$? >'$work/cut.rc'; sleep 600"
for _ in $(seq 300); do
  [ "$(tm capture-pane -p -t cut | sed -n 15p | sed 's/[[:space:]]*$//')" = "$want" ] && break
  sleep 0.1
done
tm send-keys -t cut x
for _ in $(seq 300); do [ -e "$work/cut.rc" ] && break; sleep 0.1; done
[ "$(cat "$work/cut.rc" 2>/dev/null)" = 0 ] || fail "cut: the view did not end with exit code 0"
warned cut

if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  cat >"$work/window.sh" <<'WINDOW'
bax=$1 work=$2
"$bax" view --window "$work/CUT.BAX" 2>"$work/window.err" &
pid=$!
win=$(timeout 60 xdotool search --sync --name "^bax view $work/CUT.BAX\$" | head -1)
[ -n "$win" ] || { echo "no window titled bax view $work/CUT.BAX"; kill $pid; exit 1; }
xdotool windowfocus --sync "$win" key x
wait $pid
WINDOW
  xvfb-run -a bash "$work/window.sh" "$bax" "$work" || fail "window: the view failed"
  warned window
fi
# A text screen dump: "HELLO" in yellow on blue at the top left, the rest blank.
{
  printf '\xFD\x00\xB8\x00\x00\xA0\x0F'
  for c in H E L L O; do printf '%s\x1E' "$c"; done
  head -c 3990 /dev/zero | tr '\0' ' '
} >"$work/TEXT.SCR"
# A 256-colour screen dump all of colour 40, pure red in the power-on palette.
{
  printf '\xFD\x00\xA0\x00\x00\x00\xFA'
  head -c 64000 /dev/zero | tr '\0' '\050'
} >"$work/RED.BIN"
# Two rows of a text screen saved from B800:0320, row 5 and 6: "HELLO" starts the first.
{
  printf '\xFD\x00\xB8\x20\x03\x40\x01'
  for c in H E L L O; do printf '%s\x1E' "$c"; done
  head -c 310 /dev/zero | tr '\0' ' '
} >"$work/PART.SCR"
# A 640x350 picture a plane a file: planes 0, 1 and 3 empty and plane 2 full, colour 4 (the
# EGA's red) wherever it is joined.
for p in 0 1 2 3; do
  {
    printf '\xFD\x00\xA0\x00\x00\x60\x6D'
    if [ "$p" = 2 ]; then head -c 28000 /dev/zero | tr '\0' '\377'; else head -c 28000 /dev/zero; fi
  } >"$work/PIC.BP$p"
done
shows() {  # shows NAME FILES TEST: TEST (a command on the captured pane) holds within 30 s
  local name=$1 files=$2 test=$3
  tm new-session -d -s "$name" -x 100 -y 30 \
    "env -u DISPLAY TERM=xterm-256color COLORTERM=truecolor '$bax' view $files 2>'$work/$name.err'; echo \$? >'$work/$name.rc'; sleep 600"
  local seen=
  for _ in $(seq 300); do
    tm capture-pane -p -e -t "$name" >"$work/$name.pane"
    eval "$test" && { seen=1; break; }
    [ -e "$work/$name.rc" ] && break
    sleep 0.1
  done
  [ -n "$seen" ] || fail "$name: not shown: $(cat "$work/$name.err" 2>/dev/null)"
  tm send-keys -t "$name" x
  for _ in $(seq 300); do [ -e "$work/$name.rc" ] && break; sleep 0.1; done
  [ "$(cat "$work/$name.rc" 2>/dev/null)" = 0 ] || fail "$name: a key did not end the view with 0"
}
# The page's first row (the terminal centres the page) reads HELLO and nothing else.
shows text "$work/TEXT.SCR" 'sed "s/\x1b\[[0-9;]*m//g" "$work/text.pane" | grep -m1 -v "^ *\$" | grep -q "^ *HELLO *\$"'
# Rows of a page stand where they were saved from: HELLO five rows lower.
line=$(sed "s/\x1b\[[0-9;]*m//g" "$work/text.pane" | grep -n -m1 "HELLO" | cut -d: -f1)
shows part "$work/PART.SCR" '[ "$(sed "s/\x1b\[[0-9;]*m//g" "$work/part.pane" | grep -n -m1 "HELLO" | cut -d: -f1)" = $((line + 5)) ]'
shows red "$work/RED.BIN" 'grep -q "48;2;255;0;0m" "$work/red.pane"'
shows planes "$work/PIC.BP0 $work/PIC.BP1 $work/PIC.BP2 $work/PIC.BP3" 'grep -q "48;2;170;0;0m" "$work/planes.pane"'


if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  cat >"$work/red.sh" <<'WINDOW'
bax=$1 helper=$2 work=$3
"$bax" view --window --scale 1 "$work/RED.BIN" &
pid=$!
win=$(timeout 60 xdotool search --sync --name "^bax view $work/RED.BIN\$" | head -1)
[ -n "$win" ] || { echo "no window for RED.BIN"; kill $pid; exit 1; }
for _ in $(seq 100); do
  "$helper" grab "$win" "$work/red.png" && [ "$("$helper" pixel "$work/red.png" 320 240)" = "255 0 0" ] && break
  sleep 0.1
done
colour=$("$helper" pixel "$work/red.png" 320 240)
xdotool windowfocus --sync "$win" key x
wait $pid
[ "$colour" = "255 0 0" ] || { echo "the window shows $colour, not 255 0 0"; exit 1; }
WINDOW
  xvfb-run -a bash "$work/red.sh" "$bax" "$helper" "$work" || fail "window: the 256-colour screen is not shown"
fi
echo "ok: bax view shows the block in the terminal and gives it back"
