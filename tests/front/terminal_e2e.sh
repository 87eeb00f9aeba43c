#!/usr/bin/env bash
# Runs in the terminal, inside tmux, driven by send-keys and read with capture-pane:
#  - a whole run: at every wait the pane shows the page's text as the headless shot of the
#    same wait holds it (Ctrl+C answers a wait like any key), and after the last key the
#    terminal is blank with the cursor at the top, exit code 0;
#  - ESC on the notice: the notice stays, the cursor under it, exit code 0;
#  - SIGTERM on a graphics page: the terminal's settings and cursor come back;
#  - a terminal smaller than 80x25, down to 1x1: a line saying so, and the page again once
#    it is large enough;
#  - a missing picture: the run-time error report stays on the terminal, exit code 255.
# usage: terminal_e2e.sh KORVANEL E2E_HELPER ASSETS_DIR
set -u
korvanel=$1 helper=$2 assets=$3
command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }
work=$(mktemp -d)
socket="korvanel-e2e-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/e2e_common.sh"
reference_shots "$assets" "$helper" "$work"

fail() { echo "FAIL: $*"; exit 1; }
wait_for() {  # wait_for FILE: 60 s at most
  for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
# start NAME ARGS...: korvanel in a 100x30 pane; its exit code and the terminal's settings
# afterwards land in $work/NAME.rc and $work/NAME.stty.
start() {
  local name=$1
  shift
  tm new-session -d -s "$name" -x 100 -y 30 \
    "TERM=xterm-256color '$korvanel' --terminal --dir '$images' $*; echo \$? >'$work/$name.rc'; stty -a >'$work/$name.stty'; sleep 600"
}
pane() {  # the pane's text, trailing blanks left off, the first 25 rows
  tm capture-pane -p -t "$1" | head -25 | sed 's/[[:space:]]*$//'
}
same_text() {  # same_text SESSION SHOT: until the pane shows the shot's text (30 s at most)
  "$helper" text "$2" >"$work/want"
  for _ in $(seq 300); do
    pane "$1" >"$work/got"
    cmp -s "$work/want" "$work/got" && return 0
    sleep 0.1
  done
  diff "$work/want" "$work/got" | head -20
  return 1
}

# A whole run.
start full --terminal-graphics text --shots "$work/full"
keys=(C-c a Enter F1 Up Space Escape M-x Tab DC z 5 q)
for i in "${!keys[@]}"; do
  n=$(printf %02d $((i + 1)))
  wait_for "$work/full/$n.png" || fail "wait $n never began"
  same_text full "$work/headless/$n.png" || fail "the pane differs from the shot at wait $n"
  tm send-keys -t full "${keys[$i]}"
done
wait_for "$work/full.rc" || fail "the run did not end"
[ "$(cat "$work/full.rc")" = 0 ] || fail "exit code $(cat "$work/full.rc") after the last key"
[ -z "$(pane full | tr -d '\n')" ] || fail "the terminal is not blank after the end"

# ESC on the notice.
start esc --shots "$work/esc"
wait_for "$work/esc/01.png" || fail "no notice"
tm send-keys -t esc Escape
wait_for "$work/esc.rc" || fail "ESC did not end the run"
[ "$(cat "$work/esc.rc")" = 0 ] || fail "exit code $(cat "$work/esc.rc") after ESC"
pane esc | sed -n 7p | grep -q '^                     An EGA or VGA adapter is required.$' || fail "the notice is gone after ESC"
[ "$(tm display -p -t esc '#{cursor_y} #{cursor_x}')" = "11 0" ] || fail "the cursor is not under the notice"

# SIGTERM on a graphics page.
start term --terminal-graphics mosaic --shots "$work/term"
wait_for "$work/term/01.png" || fail "no notice in the SIGTERM run"
tm send-keys -t term a
wait_for "$work/term/02.png" || fail "no title page in the SIGTERM run"
pid=$(pgrep -P "$(tm display -p -t term '#{pane_pid}')" -x korvanel)
[ -n "$pid" ] || fail "no korvanel process"
kill -TERM "$pid"
wait_for "$work/term.stty" || fail "SIGTERM did not end the run"
[ "$(cat "$work/term.rc")" = 143 ] || fail "exit code $(cat "$work/term.rc") after SIGTERM"
for flag in icanon echo isig icrnl ixon; do
  grep -qw -- "-$flag" "$work/term.stty" && fail "$flag is still off after SIGTERM"
done
[ "$(tm display -p -t term '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden after SIGTERM"
# A small terminal: the hint while it is too small, the page when it is large enough again.
start small --terminal-graphics text --shots "$work/small"
wait_for "$work/small/01.png" || fail "no notice in the small terminal"
resized() {  # resized COLUMNS ROWS TEXT: until the pane's first row is TEXT (30 s at most)
  tm resize-window -t small -x "$1" -y "$2"
  for _ in $(seq 300); do
    [ "$(pane small | head -1)" = "$3" ] && return 0
    sleep 0.1
  done
  pane small | head -3
  return 1
}
hint() { echo "The terminal is $1: it needs at least 80x25."; }
[ "$(pane small | head -1)" = "$(hint 100x30)" ] && fail "a hint in a large terminal"
resized 60 20 "$(hint 60x20)" || fail "no hint at 60x20"
resized 1 1 "1" || fail "no hint at 1x1"
resized 10 5 "10x5, need" || fail "no hint at 10x5"
resized 100 30 "" || fail "the hint stays at 100x30"
pane small | sed -n 7p | grep -q '^                     An EGA or VGA adapter is required.$' ||
  fail "the notice is not back at 100x30"
tm send-keys -t small a
wait_for "$work/small/02.png" || fail "no title page after the resizes"
resized 79 25 "$(hint 79x25)" || fail "no hint at 79x25 on a graphics page"
resized 80 25 "" || fail "the hint stays at 80x25"
same_text small "$work/headless/02.png" || fail "the title page is not back at 80x25"
tm send-keys -t small b
for _ in $(seq 11); do tm send-keys -t small a; sleep 0.2; done
wait_for "$work/small.rc" || fail "the run in the small terminal did not end"
[ "$(cat "$work/small.rc")" = 0 ] || fail "exit code $(cat "$work/small.rc") after the resizes"

# A missing picture: keys until the run ends; the report is on the terminal afterwards.
mkdir -p "$work/short"
for f in "$images"/*; do
  case "$(basename "$f" | tr a-z A-Z)" in HOVRAT.BAX) ;; *) cp "$f" "$work/short/" ;; esac
done
images=$work/short
start short
for _ in $(seq 20); do
  [ -e "$work/short.rc" ] && break
  sleep 0.5
  tm send-keys -t short a
done
wait_for "$work/short.rc" || fail "the run without HOVRAT.BAX did not end"
[ "$(cat "$work/short.rc")" = 255 ] || fail "exit code $(cat "$work/short.rc") without HOVRAT.BAX"
pane short | grep -q '^Error 53 occurred in module KORVANEL at address' || fail "no error report on the terminal"

echo "ok: the terminal shows every page's text and is given back on every way out"
