#!/usr/bin/env bash
# The web build's PNG conversions give the native bax's bytes: bax's frompng and topng
# compiled as the page compiles them (in WEB_BUILD: the module node/png_node_module.cpp) and
# run under node, on PNGs of every colour type, depth and interlace (png_samples.py), the
# pictures' sources in assets/src, and every file of assets/ and of the shared collections
# beside the project, and back again from each PNG topng wrote. Every output file must be
# byte for byte the native one, and every refusal in the same words. Exits 77, which ctest
# counts as skipped, when Emscripten or node is missing.
# usage: png_node.sh SOURCE_DIR BAX WEB_BUILD
set -u
source_dir=$1 bax=$2 web_build=$3
for tool in em++ node; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
"$source_dir/web.sh" --build-only --build-dir "$web_build" >/dev/null ||
  { echo "FAIL: ./web.sh --build-only --build-dir $web_build"; exit 1; }
NODE_PATH=/usr/share/nodejs cmake --build "$web_build" --target korvanel_png_node >/dev/null ||
  { echo "FAIL: the node module does not build"; exit 1; }
module="$web_build/node/korvanel_png_node.js"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/png" "$scratch/native" "$scratch/wasm"
python3 "$(dirname "$0")/png_samples.py" "$scratch/png" || { echo "FAIL: png_samples.py"; exit 1; }
cp "$source_dir"/assets/src/*.png "$scratch/png/"

status=0
# Runs one conversion on every input, natively one process a file and in the module all in
# one, then compares the outputs and the refusals. Inputs are given as lines "IN<tab>OUT-NAME".
convert() {
  local command=$1 list=$2 suffix=$3 pairs=() in name
  : >"$scratch/native-$command.err"
  while IFS=$'\t' read -r in name; do
    "$bax" "$command" "$in" "$scratch/native/$name$suffix" 2>>"$scratch/native-$command.err" >/dev/null
    pairs+=("$in" "$scratch/wasm/$name$suffix")
  done <"$list"
  node "$module" "$command" "${pairs[@]}" 2>"$scratch/wasm-$command.err" >/dev/null
  # bax's warnings go to standard error too; the module has none to give.
  grep -v '^bax: warning: ' "$scratch/native-$command.err" >"$scratch/native-$command.refused"
  if ! diff "$scratch/native-$command.refused" "$scratch/wasm-$command.err" >"$scratch/diff"; then
    echo "FAIL $command: the refusals differ (native <, wasm >):"
    sed 's/^/  /' "$scratch/diff" | head -20
    status=1
  fi
  local same=0 differ=0
  while IFS=$'\t' read -r in name; do
    if [ -e "$scratch/native/$name$suffix" ] || [ -e "$scratch/wasm/$name$suffix" ]; then
      if cmp -s "$scratch/native/$name$suffix" "$scratch/wasm/$name$suffix"; then
        same=$((same + 1))
      else
        differ=$((differ + 1))
        [ $differ -le 10 ] && echo "FAIL $command $in: the wasm build's bytes differ from bax's"
      fi
    fi
  done <"$list"
  local refused
  refused=$(wc -l <"$scratch/wasm-$command.err")
  echo "$command: $same files the same bytes, $differ differ, $refused refused alike"
  [ $differ -eq 0 ] || status=1
}

n=0
for f in "$scratch"/png/*.png; do
  n=$((n + 1)); printf '%s\t%s\n' "$f" "png$n"
done >"$scratch/frompng.list"
convert frompng "$scratch/frompng.list" .BAX

n=0
{
  for f in "$source_dir"/assets/*.BAX; do n=$((n + 1)); printf '%s\t%s\n' "$f" "bsave$n"; done
  for collection in realworld-bsave realworld-bsave-modes; do
    root="$source_dir/../shared/$collection"
    [ -d "$root" ] || continue
    find "$root" -mindepth 2 -type f ! -name '*.md' | sort | while read -r f; do
      n=$((n + 1)); printf '%s\t%s\n' "$f" "$collection$n"
    done
  done
} >"$scratch/topng.list"
convert topng "$scratch/topng.list" .png

# Back again: each PNG topng wrote (the pictures of real files, in their own colours) made
# into the tutorial's block.
n=0
for f in "$scratch"/native/*.png; do n=$((n + 1)); printf '%s\t%s\n' "$f" "back$n"; done >"$scratch/back.list"
convert frompng "$scratch/back.list" .BAX
exit $status
