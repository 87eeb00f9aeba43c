#!/bin/sh
# Builds the libFuzzer targets with clang and runs each for a bounded time, starting from its
# committed seeds. Usage: fuzz/run.sh [seconds per target, default 60]
# The build goes to build-fuzz/ (or $KORVANEL_FUZZ_BUILD); new inputs found go to a scratch
# corpus there, so the committed seeds stay as they are. Exits non-zero on the first crash.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANEL_FUZZ_BUILD:-$root/build-fuzz}

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANEL_FUZZ=ON -DKORVANEL_TESTS=OFF -DKORVANEL_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target korvanel_fuzz

for source in "$root"/fuzz/*_fuzz.cpp; do
  name=$(basename "$source" _fuzz.cpp)
  seeds="$root/fuzz/corpus/$name"
  work="$build/fuzz-corpus/$name"
  mkdir -p "$work" "$seeds"
  echo "== fuzz_$name for ${seconds}s"
  "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz_$name-" "$work" "$seeds"
done
