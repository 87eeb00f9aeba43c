#!/usr/bin/env bash
# Checks the format, builds korvanel and runs every test: once in a release build, then the
# Debian package made, installed and run, the tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
jobs=$(nproc)

# ctest in a build folder, then a line for each test it skipped with the test's reason (ctest
# itself names them only).
run_tests() {
  local dir=$1 status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --output-junit "$PWD/$dir/ctest.xml" ||
    status=$?
  python3 scripts/ctest_skips.py "$dir/ctest.xml"
  return "$status"
}

echo "== format"
scripts/check_format.sh

echo "== release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
run_tests build

echo "== the Debian package: made, installed and run"
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKORVANEL_TESTS=OFF -DKORVANEL_BENCH=OFF >/dev/null
cmake --build build-deb -j"$jobs"
rm -f build-deb/korvanel_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
tests/package_e2e.sh build-deb/korvanel_*.deb

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVANEL_SANITIZE=ON -DKORVANEL_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests build-asan

if [ -x fuzz/run.sh ]; then
  echo "== fuzz targets"
  fuzz/run.sh "${KORVANEL_FUZZ_SECONDS:-60}"
fi

contract=../shared/tools/contract-check
if [ -x "$contract" ]; then
  echo "== headless command-line contract"
  "$contract"
fi
echo "== all tests passed"
