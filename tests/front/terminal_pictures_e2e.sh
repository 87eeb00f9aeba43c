#!/usr/bin/env bash
# The terminal's pictures in a real terminal under Xvfb: xterm as a VT340 (sixels) or kitty
# (its graphics protocol, drawn by Mesa's software OpenGL), each at its smallest size and a
# large one (in xterm after a first run in the same window, whose pictures xterm keeps). A
# whole run, and at every wait of a graphics page the terminal's window, captured
# with xwd, holds the headless run's shot scaled as the terminal frontend scales it: not one
# pixel differs (in xterm each channel to within the 2 of 255 that a sixel colour register's
# steps of 0-100 allow; in kitty exactly). The run ends with exit code 0 and nothing on
# standard error.
# usage: terminal_pictures_e2e.sh KORVANEL E2E_HELPER ASSETS_DIR xterm|kitty
set -u
korvanel=$1 helper=$2 assets=$3 terminal=$4
for tool in xvfb-run Xvfb xauth xdotool xwd "$terminal"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$(dirname "$0")/e2e_common.sh"
reference_shots "$assets" "$helper" "$work"

cat >"$work/inside.sh" <<'INSIDE'
set -u
korvanel=$1 helper=$2 images=$3 work=$4 terminal=$5
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
wait_for() {  # wait_for FILE: 120 s at most
  for _ in $(seq 1200); do [ -e "$1" ] && return 0; sleep 0.1; done
  return 1
}
# run COLUMNS ROWS [after]: a whole run in a terminal of that size; with `after`, in the same
# terminal after a first run that showed a few pages and was ended by SIGTERM, whose pictures
# the terminal may still keep.
run() {
  local columns=$1 rows=$2 name=$terminal-$1x$2${3:+-$3}
  local shots=$work/$name command korvanel_command
  korvanel_command="'$korvanel' --terminal --terminal-graphics"
  korvanel_command+=" $([ "$terminal" = xterm ] && echo sixel || echo kitty) --dir '$images'"
  command="$korvanel_command --shots '$shots' 2>'$work/$name.err'; echo \$? >'$work/$name.rc'"
  [ -n "${3:-}" ] && command="$korvanel_command --shots '$shots-first' 2>/dev/null; $command"
  # The room the picture has, as the terminal frontend leaves it: in xterm the last row and
  # the first are kept free and its largest sixel image bounds it; in kitty every row is its.
  local room tolerance
  if [ "$terminal" = xterm ]; then
    xterm -ti vt340 -b 0 -geometry "${columns}x$rows+0+0" -title "$name" \
      -xrm 'XTerm*numColorRegisters: 256' -xrm 'XTerm*maxGraphicSize: 1000x1000' \
      -e bash -c "$command" 2>"$work/$name.terminal" &
    room="1 1 1000 1000" tolerance=2
  else
    LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o remember_window_size=no \
      -o initial_window_width="${columns}c" -o initial_window_height="${rows}c" \
      -o window_padding_width=0 -o placement_strategy=top-left --title "$name" \
      bash -c "$command" 2>"$work/$name.terminal" &
    room="0 0 0 0" tolerance=0
  fi
  pid=$!
  local window
  if [ -n "${3:-}" ]; then
    wait_for "$shots-first/01.png" || fail "$name: the first run had no first wait"
    window=$(xdotool search --sync --name "^$name\$" | head -1)
    xdotool windowfocus --sync "$window"
    for n in 02 03 04 05 06 07 08; do
      xdotool key a
      wait_for "$shots-first/$n.png" || fail "$name: the first run's wait $n never began"
    done
    pkill -TERM -f -- "--shots $shots-first" || fail "$name: the first run is not there"
  fi
  wait_for "$shots/01.png" || fail "$name: no first wait: $(cat "$work/$name.err" "$work/$name.terminal")"
  window=$(xdotool search --sync --name "^$name\$" | head -1)
  [ -n "$window" ] || fail "$name: no window"
  xdotool windowfocus --sync "$window"
  for n in $(seq -w 1 13); do
    wait_for "$shots/$n.png" || fail "$name: wait $n never began"
    if [ "$n" != 01 ]; then  # the notice is text
      local same=0
      for _ in $(seq 300); do
        xwd -id "$window" -nobdrs -silent >"$work/capture.xwd"
        if "$helper" picture "$work/capture.xwd" "$work/headless/$n.png" "$columns" "$rows" \
          $room "$tolerance" 2>"$work/difference"; then
          same=1
          break
        fi
        sleep 0.2
      done
      [ "$same" = 1 ] || fail "$name: the picture differs from the shot at wait $n: $(cat "$work/difference")"
    fi
    xdotool key a
  done
  wait_for "$work/$name.rc" || fail "$name: the run did not end"
  [ "$(cat "$work/$name.rc")" = 0 ] || fail "$name: exit code $(cat "$work/$name.rc")"
  [ -s "$work/$name.err" ] && fail "$name: standard error is: $(cat "$work/$name.err")"
  wait "$pid"
  pid=
}
if [ "$terminal" = xterm ]; then
  run 80 24
  run 200 60 after
else
  run 80 24
  run 160 50
fi
echo "ok: $terminal shows every graphics page as the headless shot, pixel for pixel"
INSIDE

xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" \
  bash "$work/inside.sh" "$korvanel" "$helper" "$images" "$work" "$terminal"
