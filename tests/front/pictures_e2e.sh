#!/usr/bin/env bash
# The pictures as a user meets them: a picture missing or unusable gives the PC's report on
# standard output, its bytes as ever, then one line on standard error naming the file, the
# folder and the options that choose another; --picture NAME=FILE puts one file of the
# user's in place of one picture and takes the rest from where they are found.
# usage: pictures_e2e.sh KORVANEL ASSETS_DIR
set -u
korvanel=$1 assets=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
keys="a b c d e f g h i j k l m"
hint="--dir DIR or --picture NAME=FILE"
report_re=$'^\r\nError (05|53|54) occurred in module KORVANEL at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$'

# pictures DIR [LEAVE_OUT]: the five pictures in DIR, one left out if named.
pictures() {
  mkdir -p "$1"
  for f in KORVANEL.BAX PNTCAN.BAX 1PT.BAX HOVRAT.BAX P11.BAX; do
    [ "$f" = "${2:-}" ] || cp "$assets/$f" "$1/$f"
  done
}
[ -f "$assets/HOVRAT.BAX" ] || { echo "skipped: no pictures in $assets"; exit 77; }

# run NAME DIR ARGS...: the headless run from DIR; sets $rc, $out, $err.
run() {
  local name=$1 dir=$2
  shift 2
  (cd "$dir" && "$korvanel" --headless --keys "$keys" "$@" >"$work/$name.out" 2>"$work/$name.err")
  rc=$?
  out=$(cat -v "$work/$name.out")
  err=$(cat "$work/$name.err")
}
expect_report() {  # expect_report NAME LINE: exit 255, the report alone on stdout, LINE on stderr
  [ "$rc" = 255 ] || fail "$1: exit code $rc, not 255"
  local said
  said=$(cat "$work/$1.out"; printf x)
  [[ "${said%x}" =~ $report_re ]] || fail "$1: stdout is not the report alone: $out"
  [ "$err" = "$2" ] || fail "$1: stderr is '$err', not '$2'"
}

# A picture missing from the current directory.
pictures "$work/cwd" HOVRAT.BAX
run missing "$work/cwd"
expect_report missing "korvanel: HOVRAT.BAX not found in $work/cwd; $hint"

# --dir is the PC's disk: a file missing there is missing, even though others exist elsewhere.
pictures "$work/disk" P11.BAX
run strict "$work/cwd" --dir "$work/disk"
expect_report strict "korvanel: P11.BAX not found in $work/disk; $hint"

# A picture that is there but is no image file, and one too large for its array.
pictures "$work/bad"
echo "not a picture" >"$work/bad/PNTCAN.BAX"
run bad "$work/bad"
expect_report bad "korvanel: PNTCAN.BAX in $work/bad cannot be used: it is not an image file (its first byte is not FDh); $hint"
pictures "$work/large"
cp "$assets/HOVRAT.BAX" "$work/large/PNTCAN.BAX"
run large "$work/large"
expect_report large "korvanel: PNTCAN.BAX in $work/large cannot be used: it holds 1732 bytes, more than the 854 of the array it is loaded into; $hint"

# --picture fills the gap: the run goes to its end, and the one picture shows on its page.
cp "$assets/P11.BAX" "$work/mine.bax"
run chosen "$work/cwd" --picture hovrat.bax=../mine.bax --shots "$work/chosen"
[ "$rc" = 0 ] || fail "--picture: exit code $rc: $err"
[ -z "$err" ] || fail "--picture: stderr says '$err'"
run whole "$work/disk" --dir "$assets" --shots "$work/whole"
cmp -s "$work/chosen/03.png" "$work/whole/03.png" || fail "--picture changed page 2"
cmp -s "$work/chosen/04.png" "$work/whole/04.png" && fail "--picture did not change page 3"

# --picture given a file that cannot be used: the line names that file.
run chosen_bad "$work/cwd" --picture HOVRAT.BAX=/dev/null/x
[ "$rc" = 2 ] || fail "--picture of a file that is not there: exit code $rc, not 2"
[[ "$err" == "korvanel: --picture HOVRAT.BAX=/dev/null/x: no such file"* ]] || fail "--picture of no file says '$err'"
echo "short" >"$work/short.bax"
run chosen_short "$work/cwd" --picture HOVRAT.BAX="$work/short.bax"
expect_report chosen_short "korvanel: HOVRAT.BAX (--picture $work/short.bax) cannot be used: it is shorter than an image file's 7-byte header; $hint"
# A picture that loads but holds nothing PUT can draw: the PC's report, then the same line.
printf '\xfd\x00\x90\x00\x00\x00\x00' >"$work/len0.bax"
run chosen_empty "$work/cwd" --picture KORVANEL.BAX="$work/len0.bax"
expect_report chosen_empty "korvanel: KORVANEL.BAX (--picture $work/len0.bax) cannot be used: it holds 0 bytes, fewer than the 4 of a block's width and height; $hint"
pictures "$work/empty"
printf '\xfd\x00\x90\x00\x00\x04\x00\x00\x00\x00\x00' >"$work/empty/PNTCAN.BAX"
run empty "$work/empty"
expect_report empty "korvanel: PNTCAN.BAX in $work/empty cannot be used: its block is 0x0 pixels: nothing to draw; $hint"
echo "ok: a picture that cannot be loaded is named on standard error; --picture stands in for one"
