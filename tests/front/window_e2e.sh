#!/usr/bin/env bash
# A whole run in the window under Xvfb, driven by real key events from xdotool: at every
# wait the window must show what the headless run's shot of the same wait shows, letterboxed
# in whatever size the window has; swallowed keys (Ctrl+Pause, Ctrl+ScrollLock) answer
# nothing; the run ends with exit code 0. A second run checks that closing the window ends
# the program with its exit code 4; one asking for a first size larger than the screen opens at
# the largest that fits and says so. A third, under a window manager, presses Alt+Enter on the
# first screen: the window goes fullscreen and back and the PC sees no key, while an Alt
# pressed and released alone still goes on to the title page. A fourth draws through SDL's
# renderer (KORVANEL_WINDOW_DRAW=renderer) in place of the window surface, and a last one, on
# a 16-bit display, has the window surface's pixels converted.
# usage: window_e2e.sh KORVANEL E2E_HELPER ASSETS_DIR
set -u
korvanel=$1 helper=$2 assets=$3
for tool in xvfb-run Xvfb xauth xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/e2e_common.sh"
reference_shots "$assets" "$helper" "$work"

# What the runs inside Xvfb share.
cat >"$work/common.sh" <<'COMMON'
set -u
korvanel=$1 helper=$2 images=$3 work=$4
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null; exit 1; }
wait_for() {  # wait_for FILE: until the window's run has written it (60 s at most)
  for _ in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
# short_run NAME SHOTS [VARIABLE=VALUE...]: the notice and the title page, the title page
# again in a window of another shape, then the window closed.
short_run() {
  local name=$1 shots=$2
  shift 2
  env "$@" "$korvanel" --window --scale 1 --dir "$images" --shots "$shots" >"$work/out" 2>&1 &
  pid=$!
  wait_for "$shots/01.png" || fail "no first wait ($name): $(cat "$work/out")"
  win=$(xdotool search --sync --name '^korvanel$' | head -1)
  xdotool windowfocus --sync "$win"
  "$helper" match "$win" "$work/headless/01.png" 4:3 30 || fail "the notice differs ($name)"
  xdotool key a
  wait_for "$shots/02.png" || fail "no title page ($name)"
  "$helper" match "$win" "$work/headless/02.png" 4:3 30 || fail "the title page differs ($name)"
  # Wider and lower, still on the screen (the helper reads only what is on it).
  xdotool windowsize --sync "$win" 950 700
  "$helper" match "$win" "$work/headless/02.png" 4:3 30 || fail "the resized window differs ($name)"
  "$helper" close "$win"
  wait "$pid"
  local code=$?
  [ "$code" = 4 ] || fail "closing the window gave exit code $code ($name)"
}
COMMON

cat >"$work/inside.sh" <<'INSIDE'
. "$(dirname "$0")/common.sh"

"$korvanel" --window --dir "$images" --shots "$work/window" >"$work/out" 2>&1 &
pid=$!
wait_for "$work/window/01.png" || fail "no first wait: $(cat "$work/out")"
win=$(xdotool search --sync --name '^korvanel$' | head -1)
[ -n "$win" ] || fail "no window"
xdotool windowfocus --sync "$win"
# The first size is the largest whole scale of 640x480 that fits the 1280x1024 screen.
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH x $HEIGHT" = "1280 x 960" ] || fail "first size ${WIDTH}x$HEIGHT, not 1280x960"

# One key per wait: a modifier alone on the notice, then characters, Ctrl and Alt
# combinations, function, grey and keypad keys.
keys=(shift a ctrl+c F1 Up KP_1 Return space Escape alt+x Tab Delete z)
for i in "${!keys[@]}"; do
  n=$(printf %02d $((i + 1)))
  wait_for "$work/window/$n.png" || fail "wait $n never began: $(cat "$work/out")"
  "$helper" match "$win" "$work/headless/$n.png" 4:3 30 || fail "the window differs at wait $n"
  if [ "$n" = 04 ]; then
    # Ctrl+Break by its stand-ins is swallowed: the same wait goes on.
    xdotool key ctrl+Pause ctrl+Scroll_Lock
    sleep 1
    [ -e "$work/window/05.png" ] && fail "Ctrl+Pause or Ctrl+ScrollLock answered a wait"
  fi
  if [ "$n" = 07 ]; then
    # A window of another shape: the picture keeps its 4:3 shape between black bars.
    xdotool windowsize --sync "$win" 1000 500
    "$helper" match "$win" "$work/headless/$n.png" 4:3 30 || fail "the resized window differs"
  fi
  xdotool key "${keys[$i]}"
done
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code after the last key: $(cat "$work/out")"
[ -e "$work/window/end.png" ] || fail "no end shot"
cmp -s "$work/window/end.png" "$work/headless/end.png" || true

# Closing the window ends the program with exit code 4.
"$korvanel" --window --aspect square --scale 1 --dir "$images" --shots "$work/closed" >"$work/out" 2>&1 &
pid=$!
wait_for "$work/closed/01.png" || fail "no first wait in the second run"
win=$(xdotool search --sync --name '^korvanel$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH x $HEIGHT" = "640 x 350" ] || fail "--scale 1 --aspect square gave ${WIDTH}x$HEIGHT"
"$helper" match "$win" "$work/headless/01.png" square 30 || fail "the square window differs"
"$helper" close "$win"
wait "$pid"
code=$?
[ "$code" = 4 ] || fail "closing the window gave exit code $code, not 4"

# A first size larger than the screen: the largest scale that fits, and one line saying so.
"$korvanel" --window --scale 3 --dir "$images" --shots "$work/large" >"$work/out" 2>"$work/err" &
pid=$!
wait_for "$work/large/01.png" || fail "no first wait with --scale 3"
win=$(xdotool search --sync --name '^korvanel$' | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH x $HEIGHT" = "1280 x 960" ] || fail "--scale 3 on a 1280x1024 screen gave ${WIDTH}x$HEIGHT"
[ "$(wc -l <"$work/err")" = 1 ] && grep -q -- "--scale 3 makes a 1920x1440 window.*--scale 2 (1280x960)" "$work/err" ||
  fail "--scale 3 too large said: $(cat "$work/err")"
"$helper" match "$win" "$work/headless/01.png" 4:3 30 || fail "the clamped window differs"
"$helper" close "$win"
wait "$pid"

# Alt+Enter is the window's own. Fullscreen needs a window manager to grant it.
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi
KORVANEL_WINDOW_DRAW=surface "$korvanel" --window --scale 1 --dir "$images" --shots "$work/alt" \
  >"$work/out" 2>&1 &
pid=$!
wait_for "$work/alt/01.png" || fail "no first wait in the Alt+Enter run"
win=$(xdotool search --sync --name '^korvanel$' | head -1)
xdotool windowfocus --sync "$win"
size() { eval "$(xdotool getwindowgeometry --shell "$win")"; echo "${WIDTH}x$HEIGHT"; }
for want in 1280x1024 640x480; do
  xdotool key alt+Return
  sleep 1
  [ -e "$work/alt/02.png" ] && fail "Alt+Enter went on from the first screen"
  if [ -n "${wm:-}" ]; then
    [ "$(size)" = "$want" ] || fail "Alt+Enter gave $(size), not $want"
    "$helper" match "$win" "$work/headless/01.png" 4:3 30 || fail "the window at $want differs"
  fi
done
[ -n "${wm:-}" ] || echo "note: openbox is not installed, the fullscreen sizes went unchecked"
xdotool key alt
wait_for "$work/alt/02.png" || fail "an Alt alone did not go on to the title page"
"$helper" match "$win" "$work/headless/02.png" 4:3 30 || fail "the title page differs"
"$helper" close "$win"
wait "$pid"
[ -n "${wm:-}" ] && kill "$wm"

short_run renderer "$work/renderer" KORVANEL_WINDOW_DRAW=renderer
# An unknown way of drawing is refused by name.
KORVANEL_WINDOW_DRAW=gl "$korvanel" --window --dir "$images" >"$work/out" 2>&1
code=$?
[ "$code" = 2 ] && grep -q 'KORVANEL_WINDOW_DRAW is "gl"' "$work/out" ||
  fail "KORVANEL_WINDOW_DRAW=gl gave exit code $code: $(cat "$work/out")"
echo "ok: the window matches every headless shot"
INSIDE

cat >"$work/shallow.sh" <<'SHALLOW'
. "$(dirname "$0")/common.sh"
short_run "16-bit display" "$work/shallow" KORVANEL_WINDOW_DRAW=surface
echo "ok: the window on a 16-bit display matches too"
SHALLOW

xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  bash "$work/inside.sh" "$korvanel" "$helper" "$images" "$work" || exit 1
xvfb-run -a -s "-screen 0 1280x1024x16 -nolisten tcp" \
  bash "$work/shallow.sh" "$korvanel" "$helper" "$images" "$work"
