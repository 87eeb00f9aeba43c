#!/usr/bin/env bash
# bax view outside a window:
#  - with neither a display nor a terminal, and with --window or --terminal where there is
#    none, one line on stderr and exit code 2;
#  - in tmux, with no display, with --terminal whatever DISPLAY says, and with a display that
#    cannot be opened: the block shows in the terminal (a block of glyphs reads as its text),
#    a key ends the view with exit code 0, and the terminal's settings and cursor come back.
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

# The block is centred: its 8x14 glyphs fill columns 37-44 of row 13.
want="                                    bax view"
runs=("no-display|env -u DISPLAY -u WAYLAND_DISPLAY"
  "forced|env DISPLAY=:9999|--terminal"
  "fallback|env -u WAYLAND_DISPLAY DISPLAY=:9999")
for run in "${runs[@]}"; do
  IFS='|' read -r name environment options <<<"$run"
  tm new-session -d -s "$name" -x 100 -y 30 \
    "$environment TERM=xterm-256color '$bax' view $options '$work/WORD.BAX' 2>'$work/$name.err'; echo \$? >'$work/$name.rc'; stty -a >'$work/$name.stty'; sleep 600"
  shown=
  for _ in $(seq 300); do
    [ "$(tm capture-pane -p -t "$name" | sed -n 13p | sed 's/[[:space:]]*$//')" = "$want" ] && { shown=1; break; }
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
echo "ok: bax view shows the block in the terminal and gives it back"
