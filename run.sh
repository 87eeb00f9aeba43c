#!/usr/bin/env bash
# Builds korvanel and runs the tutorial on the pictures in assets/. Options go to korvanel.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
echo "building korvanel (the first time takes a minute)..." >&2
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DKORVANEL_TESTS=OFF -DKORVANEL_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" >/dev/null
exec build-run/korvanel --dir assets "$@"
