#!/usr/bin/env bash
# ./run.sh on a copy of its tree, with a cmake of the test's own on the PATH that says when
# it runs and builds a korvanel that says it started: the first call builds and says so;
# a call with nothing changed starts at once, says nothing and runs no cmake; a source
# changed since is built again.
# usage: run_script_e2e.sh SOURCE_DIR
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/src" "$tree/tools" "$tree/data" "$tree/assets" "$work/bin"
cp "$source_dir/run.sh" "$tree/"
touch "$tree/CMakeLists.txt" "$tree/src/main.cpp"
# The packages are there.
cat >"$tree/scripts/deps.sh" <<'DEPS'
need_packages() { :; }
BUILD_PACKAGES=()
DEPS
# cmake: configuring says so; building makes the program.
cat >"$work/bin/cmake" <<CMAKE
#!/usr/bin/env bash
echo "cmake \$*" >>"$work/cmake.log"
if [ "\$1" = --build ]; then
  mkdir -p "\$2"
  printf '#!/bin/sh\necho "korvanel started with \$*"\n' >"\$2/korvanel"
  chmod +x "\$2/korvanel"
fi
CMAKE
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH"

calls() { [ -e "$work/cmake.log" ] && wc -l <"$work/cmake.log" || echo 0; }

out=$("$tree/run.sh" --version 2>&1) || fail "the first call failed: $out"
[ "$(calls)" = 2 ] || fail "the first call ran cmake $(calls) times, not twice"
echo "$out" | grep -q "^building korvanel" || fail "the first call did not say it builds: $out"
echo "$out" | grep -q "^korvanel started with --dir assets --version$" || fail "korvanel did not start: $out"

out=$("$tree/run.sh" --version 2>&1) || fail "the second call failed: $out"
[ "$(calls)" = 2 ] || fail "a call with nothing changed ran cmake"
[ "$out" = "korvanel started with --dir assets --version" ] || fail "a call with nothing changed said: $out"

# Changed after the last build, even on a file system of whole seconds.
touch -d "@$(($(date +%s) + 2))" "$tree/src/main.cpp"
out=$("$tree/run.sh" 2>&1) || fail "the call after a change failed: $out"
[ "$(calls)" = 4 ] || fail "a changed source was not built"
echo "$out" | grep -q "^building korvanel" || fail "the call after a change did not say it builds"
echo "ok: ./run.sh builds when a source changed and starts at once when none did"
