#!/usr/bin/env bash
# Idle CPU while a page waits and key-to-frame time, in the window (under Xvfb, drawn both
# ways; drawn its own way the goal is a median under 2 ms) and in the terminal (on a
# pseudo-terminal, with its wake-ups per second while it waits: the goal is under 1, and the
# idle CPU at most 0.05%), and the bytes and time of each wait's picture as sixels and as
# kitty's. The web page's size, load time and idle CPU in headless Chromium.
# Run from the project root after a build:
#   bench/frontend_measure.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
if command -v xvfb-run >/dev/null && [ -x "$build/bench_frontend_window" ]; then
  # The window's own drawing, then SDL's renderer that stands in where there is none.
  for drawing in surface renderer; do
    echo "window, KORVANEL_WINDOW_DRAW=$drawing"
    KORVANEL_WINDOW_DRAW=$drawing KORVANEL_ASSETS=assets \
      xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
      "$build/bench_frontend_window" --benchmark_counters_tabular=true
  done
else
  echo "window: skipped (needs xvfb-run and $build/bench_frontend_window)"
fi
for graphics in text mosaic sixel kitty; do
  python3 bench/frontend_terminal.py "$build/korvanel" assets "$graphics"
done
# What every wait's picture costs as sixels (answering as xterm) and kitty's, small and large.
for terminal in xterm kitty; do
  for size in "80 24" "200 60"; do
    # shellcheck disable=SC2086
    python3 bench/terminal_pictures.py "$build/korvanel" assets "$terminal" $size
  done
done
if [ -d build-web/site ] && /usr/bin/python3 -c "import selenium" 2>/dev/null; then
  /usr/bin/python3 bench/web_measure.py build-web/site
else
  echo "web: skipped (needs ./web.sh --build-only, chromium and python3-selenium)"
fi
