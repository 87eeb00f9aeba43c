#!/usr/bin/env bash
# --start N in the window (under Xvfb) and in the terminal (in tmux): the first thing shown
# is screen N at its first wait, as the headless run of the whole tutorial shows that wait;
# no shot is taken of the screens passed unseen; the run goes on from there to its end.
# usage: start_e2e.sh KORVANEL E2E_HELPER ASSETS_DIR
set -u
korvanel=$1 helper=$2 assets=$3
work=$(mktemp -d)
socket="korvanel-start-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
wait_for() {  # wait_for FILE: 60 s at most
  for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
only_shots() {  # only_shots DIR NAMES...: DIR holds these shots, each with its text, and no others
  local want got name
  want=$(for name in "${@:2}"; do echo "$name"; echo "${name%.png}.txt"; done | sort)
  got=$(ls "$1" | grep -v '\.part$' | sort)
  [ "$want" = "$got" ] || fail "shots in $1: $(echo $got), not $(echo $want)"
}

. "$(dirname "$0")/e2e_common.sh"
reference_shots "$assets" "$helper" "$work"
ran=0

# The terminal: --start 6 begins on the further-images page (wait 12).
if command -v tmux >/dev/null; then
  tm new-session -d -s start -x 80 -y 25 \
    "TERM=xterm-256color '$korvanel' --terminal --terminal-graphics text --start 6 --dir '$images' --shots '$work/terminal'; echo \$? >'$work/terminal.rc'; sleep 600"
  wait_for "$work/terminal/12.png" || fail "the terminal never reached wait 12"
  cmp -s "$work/terminal/12.png" "$work/headless/12.png" || fail "the terminal's wait 12 differs"
  "$helper" text "$work/headless/12.png" >"$work/want"
  for _ in $(seq 300); do
    tm capture-pane -p -t start | head -25 | sed 's/[[:space:]]*$//' >"$work/got"
    cmp -s "$work/want" "$work/got" && break
    sleep 0.1
  done
  cmp -s "$work/want" "$work/got" || fail "the pane does not show page 6: $(diff "$work/want" "$work/got" | head -5)"
  tm send-keys -t start a
  wait_for "$work/terminal/13.png" || fail "the terminal's run did not go on to wait 13"
  tm send-keys -t start b
  wait_for "$work/terminal.rc" || fail "the terminal's run did not end"
  [ "$(cat "$work/terminal.rc")" = 0 ] || fail "the terminal's run ended with $(cat "$work/terminal.rc")"
  only_shots "$work/terminal" 12.png 13.png end.png
  ran=$((ran + 1))
fi

# The window: --start 5 begins on the listing page (wait 7).
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null && command -v xauth >/dev/null; then
  cat >"$work/inside.sh" <<'INSIDE'
set -u
korvanel=$1 helper=$2 images=$3 work=$4
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
wait_for() { for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done; return 1; }
"$korvanel" --window --start 5 --dir "$images" --shots "$work/window" >"$work/window.out" 2>&1 &
pid=$!
wait_for "$work/window/07.png" || fail "the window never reached wait 7: $(cat "$work/window.out")"
win=$(xdotool search --sync --name '^korvanel$' | head -1)
[ -n "$win" ] || fail "no window"
"$helper" match "$win" "$work/headless/07.png" 4:3 30 || fail "the window does not show the listing"
xdotool windowfocus --sync "$win"
xdotool key a
wait_for "$work/window/08.png" || fail "the window's run did not go on to wait 8"
"$helper" close "$win"
wait "$pid"
code=$?
[ "$code" = 4 ] || fail "closing the window gave exit code $code"
INSIDE
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$work/inside.sh" "$korvanel" "$helper" "$images" "$work" ||
    exit 1
  only_shots "$work/window" 07.png 08.png
  ran=$((ran + 1))
fi

[ "$ran" -gt 0 ] || { echo "skipped: neither tmux nor Xvfb with xdotool is installed"; exit 77; }
echo "ok: --start begins at its screen in the terminal and the window"
