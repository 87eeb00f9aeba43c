#!/usr/bin/env bash
# Runs in the terminal, inside tmux, driven by send-keys and read with capture-pane. Each run
# starts from a shell line on the pane's screen, which must be there again afterwards:
#  - whole runs at 100x30 and at 80x24: at every wait the pane shows the page's text as the
#    headless shot of the same wait holds it, in the middle of the larger pane and with one
#    blank row left out of the smaller (Ctrl+C answers a wait like any key); the run is on
#    the alternate screen, and after the last key the shell's screen is back, exit code 0;
#  - mosaics at 80x25 and at 160x50, finer there: the listing's highlight box drawn in
#    box-drawing characters, the words in it text;
#  - ESC on the notice: the shell's screen back, the cursor where the shell left it, exit 0;
#  - SIGTERM on a graphics page: the terminal's settings, cursor and screen come back;
#  - a terminal smaller than 80x24, down to 1x1: a line saying so, and the page again once
#    it is large enough; keys typed meanwhile answer no wait, and ESC ends the run;
#  - a missing picture: the run-time error report on the shell's screen, exit code 255.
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
shell_line="the shell was here"
# start NAME COLUMNS ROWS ARGS...: the shell's line, then korvanel in a pane of that size; its
# exit code, standard error and the terminal's settings afterwards land in $work/NAME.rc,
# .err and .stty.
start() {
  local name=$1 columns=$2 rows=$3
  shift 3
  tm new-session -d -s "$name" -x "$columns" -y "$rows" \
    "echo '$shell_line'; TERM=xterm-256color '$korvanel' --terminal --dir '$images' $* 2>'$work/$name.err'; echo \$? >'$work/$name.rc'; stty -a >'$work/$name.stty'; sleep 600"
}
shown() { tm display -p -t "$1" "$2"; }
# page SESSION: the page's rows as the pane shows them, the margins of a larger pane left
# off, trailing blanks too.
page() {
  local columns rows
  read -r columns rows <<<"$(shown "$1" '#{pane_width} #{pane_height}')"
  local top=$((rows > 25 ? (rows - 25) / 2 : 0)) left=$(((columns - 80) / 2))
  tm capture-pane -p -t "$1" | sed -n "$((top + 1)),$((top + 25))p" |
    sed "s/^ \{$left\}//; s/[[:space:]]*\$//"
}
# same_text SESSION SHOT: until the pane shows the shot's text (30 s at most); a pane of 24
# rows may leave out one row that is blank in the shot.
same_text() {
  "$helper" text "$2" >"$work/want"
  for _ in $(seq 300); do
    page "$1" >"$work/got"
    cmp -s "$work/want" "$work/got" && return 0
    if [ "$(wc -l <"$work/got")" = 24 ]; then
      for blank in $(grep -n '^$' "$work/want" | cut -d: -f1); do
        sed "${blank}d" "$work/want" | cmp -s - "$work/got" && return 0
      done
    fi
    sleep 0.1
  done
  diff "$work/want" "$work/got" | head -20
  return 1
}
# shell_back SESSION [LINE]: the alternate screen left, the shell's screen as it was (and the
# shell's LINE after it).
shell_back() {
  [ "$(shown "$1" '#{alternate_on}')" = 0 ] || fail "$1: still on the alternate screen"
  [ "$(tm capture-pane -p -t "$1" | sed 's/[[:space:]]*$//' | grep -v '^$')" = "$(printf '%s\n' "$shell_line" "${2-}" | grep -v '^$')" ] ||
    fail "$1: the shell's screen is not back: $(tm capture-pane -p -t "$1" | head -5)"
}

# Whole runs.
keys=(C-c a Enter F1 Up Space Escape M-x Tab DC z 5 q)
for size in 100x30 80x24; do
  name=full$size
  start "$name" "${size%x*}" "${size#*x}" --terminal-graphics text --shots "$work/$name"
  for i in "${!keys[@]}"; do
    n=$(printf %02d $((i + 1)))
    wait_for "$work/$name/$n.png" || fail "$size: wait $n never began"
    same_text "$name" "$work/headless/$n.png" || fail "$size: the pane differs from the shot at wait $n"
    [ "$(shown "$name" '#{alternate_on}')" = 1 ] || fail "$size: not on the alternate screen at wait $n"
    tm send-keys -t "$name" "${keys[$i]}"
  done
  wait_for "$work/$name.rc" || fail "$size: the run did not end"
  [ "$(cat "$work/$name.rc")" = 0 ] || fail "$size: exit code $(cat "$work/$name.rc") after the last key"
  shell_back "$name"
  [ -s "$work/$name.err" ] && fail "$size: standard error is: $(cat "$work/$name.err")"
done

# Mosaics on the listing's first highlight: its box in box-drawing characters around words
# that stay text; in a pane with room for the page twice over each way, in cells twice as
# fine, each letter of a word in the first of its two cells.
for size in 80x25 160x50; do
  name=mosaic$size
  start "$name" "${size%x*}" "${size#*x}" --terminal-graphics mosaic --shots "$work/$name"
  for n in 01 02 03 04 05 06 07 08; do
    wait_for "$work/$name/$n.png" || fail "$size: mosaic wait $n never began"
    [ "$n" = 08 ] || tm send-keys -t "$name" a
  done
  if [ "$size" = 80x25 ]; then
    words="│  The program uses the array name    "
  else
    words="│    T h e   p r o g r a m   u s e s   t h e   a r r a y   n a m e"
  fi
  for _ in $(seq 300); do
    tm capture-pane -p -t "$name" >"$work/pane"
    grep -q "┌──────────" "$work/pane" && grep -qF "$words" "$work/pane" && break
    sleep 0.1
  done
  grep -q "┌──────────" "$work/pane" || fail "$size: no box drawn around the highlight: $(head -12 "$work/pane")"
  grep -qF "$words" "$work/pane" || fail "$size: the words in the box are not text: $(sed -n 14,20p "$work/pane")"
  pid=$(pgrep -P "$(shown "$name" '#{pane_pid}')" -x korvanel)
  kill -TERM "$pid"
  wait_for "$work/$name.rc" || fail "$size: the mosaic run did not end"
done

# ESC on the notice, in the middle of the pane while it shows.
start esc 100 30 --shots "$work/esc"
wait_for "$work/esc/01.png" || fail "no notice"
tm capture-pane -p -t esc | sed -n 9p | grep -q '^                               An EGA or VGA adapter is required.$' ||
  fail "the notice is not in the middle of the pane"
tm send-keys -t esc Escape
wait_for "$work/esc.rc" || fail "ESC did not end the run"
[ "$(cat "$work/esc.rc")" = 0 ] || fail "exit code $(cat "$work/esc.rc") after ESC"
shell_back esc
[ "$(shown esc '#{cursor_y} #{cursor_x}')" = "1 0" ] || fail "the cursor is not where the shell left it"

# SIGTERM on a graphics page.
start term 100 30 --terminal-graphics mosaic --shots "$work/term"
wait_for "$work/term/01.png" || fail "no notice in the SIGTERM run"
tm send-keys -t term a
wait_for "$work/term/02.png" || fail "no title page in the SIGTERM run"
pid=$(pgrep -P "$(shown term '#{pane_pid}')" -x korvanel)
[ -n "$pid" ] || fail "no korvanel process"
kill -TERM "$pid"
wait_for "$work/term.stty" || fail "SIGTERM did not end the run"
[ "$(cat "$work/term.rc")" = 143 ] || fail "exit code $(cat "$work/term.rc") after SIGTERM"
for flag in icanon echo isig icrnl ixon; do
  grep -qw -- "-$flag" "$work/term.stty" && fail "$flag is still off after SIGTERM"
done
[ "$(shown term '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden after SIGTERM"
shell_back term Terminated

# A small terminal: the hint while it is too small, the page when it is large enough again.
start small 100 30 --terminal-graphics text --shots "$work/small"
wait_for "$work/small/01.png" || fail "no notice in the small terminal"
resized() {  # resized COLUMNS ROWS TEXT: until the pane's first row is TEXT (30 s at most)
  tm resize-window -t small -x "$1" -y "$2"
  for _ in $(seq 300); do
    [ "$(tm capture-pane -p -t small | head -1 | sed 's/[[:space:]]*$//')" = "$3" ] && return 0
    sleep 0.1
  done
  tm capture-pane -p -t small | head -3
  return 1
}
hint() { echo "The terminal is $1: it needs at least 80x24 (ESC quits)."; }
[ "$(tm capture-pane -p -t small | head -1)" = "$(hint 100x30)" ] && fail "a hint in a large terminal"
resized 60 20 "$(hint 60x20)" || fail "no hint at 60x20"
resized 1 1 "1" || fail "no hint at 1x1"
resized 10 5 "10x5, need" || fail "no hint at 10x5"
resized 80 23 "$(hint 80x23)" || fail "no hint at 80x23"
resized 100 30 "" || fail "the hint stays at 100x30"
same_text small "$work/headless/01.png" || fail "the notice is not back at 100x30"
tm send-keys -t small a
wait_for "$work/small/02.png" || fail "no title page after the resizes"
resized 79 25 "$(hint 79x25)" || fail "no hint at 79x25 on a graphics page"
# Keys typed while the page cannot be seen reach no wait, then or later.
tm send-keys -t small x y
resized 80 24 "" || fail "the hint stays at 80x24"
same_text small "$work/headless/02.png" || fail "the title page is not back at 80x24"
resized 80 25 "" || fail "the hint is back at 80x25"
same_text small "$work/headless/02.png" || fail "the title page is not whole at 80x25"
tm send-keys -t small b
wait_for "$work/small/03.png" || fail "no wait after the title page"
same_text small "$work/headless/03.png" || fail "the page after the title page is not shown"
[ -e "$work/small/04.png" ] && fail "keys typed while the terminal was too small answered waits"
for _ in $(seq 11); do tm send-keys -t small a; sleep 0.2; done
wait_for "$work/small.rc" || fail "the run in the small terminal did not end"
[ "$(cat "$work/small.rc")" = 0 ] || fail "exit code $(cat "$work/small.rc") after the resizes"

# ESC ends the run while the terminal is too small, as the hint says, on any page.
start tiny 100 30 --terminal-graphics mosaic --shots "$work/tiny"
wait_for "$work/tiny/01.png" || fail "no notice in the tiny terminal"
tm send-keys -t tiny a
wait_for "$work/tiny/02.png" || fail "no title page in the tiny terminal"
tm resize-window -t tiny -x 79 -y 24
for _ in $(seq 300); do
  [ "$(tm capture-pane -p -t tiny | head -1 | sed 's/[[:space:]]*$//')" = "$(hint 79x24)" ] && break
  sleep 0.1
done
tm send-keys -t tiny Escape
wait_for "$work/tiny.rc" || fail "ESC did not end the run in a terminal too small"
[ "$(cat "$work/tiny.rc")" = 0 ] || fail "exit code $(cat "$work/tiny.rc") after ESC in a terminal too small"
[ -e "$work/tiny/03.png" ] && fail "ESC in a terminal too small answered a wait"
shell_back tiny

# A missing picture: keys until the run ends; the report is on the shell's screen afterwards.
mkdir -p "$work/short"
for f in "$images"/*; do
  case "$(basename "$f" | tr a-z A-Z)" in HOVRAT.BAX) ;; *) cp "$f" "$work/short/" ;; esac
done
images=$work/short
start short 100 30
for _ in $(seq 20); do
  [ -e "$work/short.rc" ] && break
  sleep 0.5
  tm send-keys -t short a
done
wait_for "$work/short.rc" || fail "the run without HOVRAT.BAX did not end"
[ "$(cat "$work/short.rc")" = 255 ] || fail "exit code $(cat "$work/short.rc") without HOVRAT.BAX"
[ "$(shown short '#{alternate_on}')" = 0 ] || fail "still on the alternate screen after the report"
tm capture-pane -p -t short | sed -n 1p | grep -qx "$shell_line" || fail "the shell's screen is not back under the report"
tm capture-pane -p -t short | grep -q '^Error 53 occurred in module KORVANEL at address' || fail "no error report on the terminal"

echo "ok: the terminal shows every page's text and is given back on every way out"
