#!/usr/bin/env bash
# The window's end under Xvfb gives the program's own exit code however late the X server
# handles SDL's last requests. SDL's wake-up message to the window, sent over a connection of
# its own, can reach a busy server after the window is destroyed; the server's error then
# comes back as SDL_Quit closes that connection. A preloaded library (late_wakeup) holds the
# message back until then every time: closing the window must still give 4, and the last key
# of the program 0, whichever way the window is drawn. Then the window is closed many times
# in a row as it is, with nothing preloaded.
# usage: window_close_e2e.sh KORVANEL E2E_HELPER LATE_WAKEUP_LIBRARY
set -u
korvanel=$1 helper=$2 late=$3
for tool in xvfb-run Xvfb xauth xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
images=$work/images
"$helper" images "$images"

cat >"$work/inside.sh" <<'INSIDE'
set -u
korvanel=$1 helper=$2 late=$3 images=$4 work=$5
pid=
fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
wait_for() {  # wait_for FILE: until the window's run has written it (60 s at most)
  for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
# ends NAME SHOT HOW WANT [VARIABLE=VALUE...] -- [OPTION...]: a run in the window ended at
# its first wait (shot SHOT.png), by closing the window (HOW close) or by a key (HOW key),
# gives exit code WANT.
ends() {
  local name=$1 shot=$2 how=$3 want=$4
  shift 4
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  rm -rf "$work/shots"
  env "${vars[@]}" "$korvanel" --window --scale 1 --dir "$images" --shots "$work/shots" "$@" \
    >"$work/out" 2>&1 &
  pid=$!
  wait_for "$work/shots/$shot.png" || fail "$name: no first wait: $(cat "$work/out")"
  local win
  win=$(xdotool search --sync --pid "$pid" | head -1)
  [ -n "$win" ] || fail "$name: no window"
  if [ "$how" = close ]; then
    "$helper" close "$win" || fail "$name: the close message could not be sent"
  else
    xdotool windowfocus --sync "$win" key a
  fi
  wait "$pid"
  local code=$?
  pid=
  [ "$code" = "$want" ] || fail "$name: exit code $code, not $want: $(cat "$work/out")"
}

held=0
cases=(
  # name                  shot how   exit environment and options
  "closed, surface          01  close 4    KORVANEL_WINDOW_DRAW=surface --"
  "closed, renderer         01  close 4    KORVANEL_WINDOW_DRAW=renderer --"
  "closed, --fullscreen     01  close 4    KORVANEL_WINDOW_DRAW=surface -- --fullscreen"
  "the last key, surface    13  key   0    KORVANEL_WINDOW_DRAW=surface -- --start 7"
  "the last key, renderer   13  key   0    KORVANEL_WINDOW_DRAW=renderer -- --start 7"
)
for row in "${cases[@]}"; do
  name=${row%%  *}
  read -r shot how want rest <<<"${row#"$name"}"
  rm -f "$work/held"
  # shellcheck disable=SC2086
  ends "$name (wake-up held back)" "$shot" "$how" "$want" LD_PRELOAD="$late" \
    KORVANEL_LATE_WAKEUP="$work/held" $rest
  [ -e "$work/held" ] && held=$((held + 1))
done
[ "$held" -gt 0 ] ||
  echo "note: SDL sent no wake-up message to hold back; the late answer went unchecked"

# As it is: many closes in a row, the fault the held message shows every time.
for i in $(seq 20); do
  ends "closed as it is, run $i" 01 close 4 KORVANEL_WINDOW_DRAW= --
done
echo "ok: the window's end gives the program's exit code (wake-up held back in $held runs)"
INSIDE

# No reset of the server when its last client leaves: a run that connects meanwhile would be
# cut off.
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" \
  bash "$work/inside.sh" "$korvanel" "$helper" "$late" "$images" "$work"
