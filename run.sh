#!/usr/bin/env bash
# Builds korvanel and runs the tutorial on the pictures in assets/. Options go to korvanel.
# When nothing it is built from changed since the last build, it starts at once.
set -euo pipefail
cd "$(dirname "$0")"
built=build-run/.built
sources=(CMakeLists.txt src tools data assets)
if [ -e "$built" ] && [ -x build-run/korvanel ] &&
  [ -z "$(find "${sources[@]}" -newer "$built" -print -quit 2>/dev/null)" ]; then
  exec build-run/korvanel --dir assets "$@"
fi
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
echo "building korvanel (the first time takes a minute)..." >&2
mkdir -p build-run
# Marked before the build begins, so that a file changed while it runs is built next time.
touch build-run/.building
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DKORVANEL_TESTS=OFF -DKORVANEL_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" >/dev/null
mv build-run/.building "$built"
exec build-run/korvanel --dir assets "$@"
