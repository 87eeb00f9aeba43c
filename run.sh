#!/usr/bin/env bash
# Builds korvanel and runs the tutorial on the pictures in assets/. Options go to korvanel.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKORVANEL_TESTS=OFF -DKORVANEL_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
exec build/korvanel --dir assets "$@"
