#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them side by side, each for a bounded time
# from its committed seeds. Usage: fuzz/run.sh [seconds per target, default 60]
# The build goes to build-fuzz/ (or $KORVANEL_FUZZ_BUILD). Each target's libFuzzer output
# goes to fuzz-out/NAME.log there and new inputs to a scratch corpus beside it, so the log of
# the test command holds one line a target and the committed seeds stay as they are. At most
# $KORVANEL_FUZZ_JOBS targets (default: one a core) run at once. Exits non-zero when any
# target finds a fault, naming its input and how to run it again.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVANEL_FUZZ_BUILD:-$root/build-fuzz}
jobs=${KORVANEL_FUZZ_JOBS:-$(nproc)}
out=$build/fuzz-out

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKORVANEL_FUZZ=ON -DKORVANEL_TESTS=OFF -DKORVANEL_BENCH=OFF >/dev/null
mkdir -p "$out"
# The build's output is shown only when it fails.
if ! cmake --build "$build" -j"$(nproc)" --target korvanel_fuzz >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "the fuzz build failed; its output is in $out/build.log"
  exit 1
fi

names=()
for source in "$root"/fuzz/*_fuzz.cpp; do names+=("$(basename "$source" _fuzz.cpp)"); done

# One target's run: its log and findings of an earlier run are cleared first, so what is
# there afterwards is this run's.
fuzz() {
  local name=$1 seeds=$root/fuzz/corpus/$1 work=$out/corpus/$1 status
  rm -f "$out/$name.log" "$out/$name.status" "$out/$name"-crash-* "$out/$name"-leak-* \
    "$out/$name"-timeout-* "$out/$name"-oom-*
  mkdir -p "$work" "$seeds"
  "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$name-" "$work" "$seeds" \
    >"$out/$name.log" 2>&1 && status=0 || status=$?
  echo "$status" >"$out/$name.status"
}

# The line a target's log comes to: runs, coverage (edges and features of the last status
# line), inputs added to the corpus, and the finding, if any, with its input.
summary() {
  local name=$1 log=$out/$1.log status
  status=$(cat "$out/$name.status" 2>/dev/null || echo "none")
  local runs cov ft added finding
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  added=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -n1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2 || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n1 | cut -d' ' -f2 || true)
  local line
  line=$(printf 'fuzz_%-15s %9s runs  coverage %5s edges %6s features  %4s new inputs' \
    "$name" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${added:-?}")
  if [ "$status" = 0 ]; then
    echo "$line  no findings"
    return 0
  fi
  finding=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n1)
  echo "$line  FINDING (exit $status)"
  grep -m1 -E '^SUMMARY: |ERROR: libFuzzer: |^==[0-9]+==ERROR' "$log" | sed 's/^/    /' || true
  echo "    log:       $log"
  if [ -n "$finding" ]; then
    echo "    input:     $finding"
    echo "    reproduce: $build/fuzz_$name $finding"
  else
    echo "    (no input was written; the log ends:)"
    tail -n 5 "$log" | sed 's/^/    /'
  fi
  return 1
}

echo "fuzzing ${#names[@]} targets for ${seconds}s each, $jobs at a time; logs in $out/"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz "$name" &
done
wait
failed=0
for name in "${names[@]}"; do summary "$name" || failed=1; done
exit "$failed"
