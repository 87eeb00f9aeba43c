#!/usr/bin/env bash
# Makes the image files of assets/ from their PNG sources, as listed in pictures.txt, and
# refuses any that would not fit its buffer and place in the tutorial.
#   assets/make_assets.sh [BAX]      BAX: the tool (default: build/bax)
# The PNG sources themselves are drawn by src/draw_pictures.py.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bax="${1:-$here/../build/bax}"
cd "$here"
grep -v '^#' pictures.txt | while read -r source image buffer; do
  [ -n "$source" ] || continue
  "$bax" frompng --fits "$buffer" "$source" "$image"
done
