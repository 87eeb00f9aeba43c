#!/usr/bin/env bash
# A stop and a continue, as a shell with job control does them, in tmux: korvanel started from
# an interactive bash on a graphics page is sent SIGTSTP (what the terminal sends the job for
# Ctrl+Z where it makes that a signal). It stops with the terminal given back: the shell's screen, not the
# alternate one, and the shell's settings (`stty -a` typed at its prompt). Continued with
# `fg`, it takes the terminal again: the alternate screen, raw keys, the page drawn anew; a
# second stop and `fg` do the same, and the run then goes on to its end with exit code 0.
# usage: terminal_stop_e2e.sh KORVANEL E2E_HELPER ASSETS_DIR
set -u
korvanel=$1 helper=$2 assets=$3
for tool in tmux bash stty; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
socket="korvanel-stop-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT

. "$(dirname "$0")/e2e_common.sh"
reference_shots "$assets" "$helper" "$work"

fail() { echo "FAIL: $*"; tm capture-pane -p -t stop | tail -12; ps -o pid,stat,pgid,cmd -t "${tty#/dev/}" 2>/dev/null; exit 1; }
wait_for() {  # wait_for FILE: 60 s at most
  for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
shown() { tm display -p -t stop "$1"; }
until_shown() {  # until_shown FORMAT VALUE: 30 s at most
  for _ in $(seq 300); do [ "$(shown "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
# The page's text, the pane's margins left off, against the shot's (30 s at most).
same_text() {
  "$helper" text "$1" >"$work/want"
  for _ in $(seq 300); do
    tm capture-pane -p -t stop | sed -n 3,27p | sed 's/^ \{10\}//; s/[[:space:]]*$//' >"$work/got"
    cmp -s "$work/want" "$work/got" && return 0
    sleep 0.1
  done
  diff "$work/want" "$work/got" | head -10
  return 1
}
# The settings korvanel takes: no line editing, no echo, no signals from keys.
raw() { grep -qw -- -icanon "$1" && grep -qw -- -echo "$1" && grep -qw -- -isig "$1"; }
cooked() { ! grep -qwE -- '-(icanon|echo|isig|icrnl|ixon)' "$1"; }

tm new-session -d -s stop -x 100 -y 30 "env -i PATH=$PATH HOME=$work TERM=xterm-256color PS1='$ ' bash --norc --noprofile -i"
until_shown '#{cursor_x}' 2 || fail "no shell prompt"
# In a subshell, which writes the exit code once the run has ended, not when it stops.
tm send-keys -t stop "('$korvanel' --terminal --terminal-graphics text --dir '$images' --shots '$work/shots' 2>'$work/err'; echo \$? >'$work/rc')" Enter
wait_for "$work/shots/01.png" || fail "no notice"
tm send-keys -t stop a
wait_for "$work/shots/02.png" || fail "no title page"
same_text "$work/headless/02.png" || fail "the title page is not shown"
tty=$(shown '#{pane_tty}')
pid=$(pgrep -x korvanel -t "${tty#/dev/}" | head -1)
[ -n "$pid" ] || fail "no korvanel process"
job=$(ps -o pgid= -p "$pid" | tr -d ' ')

for round in 1 2; do
  # As the terminal sends it for Ctrl+Z: to the whole job.
  kill -TSTP -- "-$job"
  until_shown '#{alternate_on}' 0 || fail "round $round: still on the alternate screen after SIGTSTP"
  for _ in $(seq 300); do [ "$(cut -d' ' -f3 "/proc/$pid/stat")" = T ] && break; sleep 0.1; done
  [ "$(cut -d' ' -f3 "/proc/$pid/stat")" = T ] || fail "round $round: korvanel did not stop"
  for _ in $(seq 300); do tm capture-pane -p -t stop | grep -q Stopped && break; sleep 0.1; done
  tm send-keys -t stop "stty -a >'$work/stopped$round'" Enter
  wait_for "$work/stopped$round" && sleep 0.2
  cooked "$work/stopped$round" || fail "round $round: the shell has raw settings while korvanel is stopped: $(cat "$work/stopped$round")"
  tm send-keys -t stop fg Enter
  until_shown '#{alternate_on}' 1 || fail "round $round: not on the alternate screen after fg"
  for _ in $(seq 300); do
    stty -a -F "$tty" >"$work/continued$round" 2>&1
    raw "$work/continued$round" && break
    sleep 0.1
  done
  raw "$work/continued$round" || fail "round $round: the keys are not raw after fg: $(cat "$work/continued$round")"
  same_text "$work/headless/02.png" || fail "round $round: the title page is not drawn again after fg"
done

# The run goes on as before: the keys answer the waits to the end.
tm send-keys -t stop b
wait_for "$work/shots/03.png" || fail "no wait after the stops"
same_text "$work/headless/03.png" || fail "the page after the title page is not shown"
for _ in $(seq 11); do tm send-keys -t stop a; sleep 0.2; done
wait_for "$work/rc" || fail "the run did not end"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc")"
[ -s "$work/err" ] && fail "standard error is: $(cat "$work/err")"
until_shown '#{alternate_on}' 0 || fail "still on the alternate screen at the end"
echo "ok: a stopped run gives the terminal back and takes it again when continued"
