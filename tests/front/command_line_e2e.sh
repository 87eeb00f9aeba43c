#!/usr/bin/env bash
# The command lines as an attacker tries them: every option that takes a path, given a loop
# of links, a name too long for the system or a folder that may not be searched, ends with
# one line on standard error and exit code 2, never an abort; --help and --version into a
# full disk or a closed standard output end with one line and exit code 1, not success.
# usage: command_line_e2e.sh KORVANEL BAX ASSETS_DIR
set -u
korvanel=$1 bax=$2 assets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
[ -f "$assets/HOVRAT.BAX" ] || { echo "skipped: no pictures in $assets"; exit 77; }

cd "$work" || exit 1
ln -s loop1 loop2
ln -s loop2 loop1
long=$(printf 'x%.0s' $(seq 200))
long=$(printf "$long/%.0s" $(seq 30))x

# refused WANT_CODE WANT_START PROGRAM ARGS...: one line on stderr that begins WANT_START.
refused() {
  local want=$1 start=$2 rc err
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  rc=$?
  err=$(cat "$work/err")
  [ "$rc" = "$want" ] || fail "$*: exit code $rc, not $want: ${err:0:300}"
  [ "$(wc -l <"$work/err")" = 1 ] || fail "$*: not one line on stderr: ${err:0:300}"
  [[ $err == "$start"* ]] || fail "$*: stderr is '${err:0:300}'"
}

headless=("$korvanel" --headless --keys a --dir "$assets")
for path in loop1 loop1/sub "$long"; do
  case $path in
    loop1*) why="Too many levels of symbolic links" ;;
    *) why="File name too long" ;;
  esac
  refused 2 "korvanel: --dir $path: $why" "$korvanel" --headless --keys a --dir "$path"
  refused 2 "korvanel: --shots $path: cannot make the folder: $why" "${headless[@]}" --shots "$path"
  refused 2 "korvanel: --picture KORVANEL.BAX=$path: $why" "${headless[@]}" \
    --picture "KORVANEL.BAX=$path"
done
refused 2 "korvanel: --dir $assets/HOVRAT.BAX: not a folder" "$korvanel" --headless --dir \
  "$assets/HOVRAT.BAX"
refused 2 "korvanel: --shots $assets/HOVRAT.BAX: not a folder" "${headless[@]}" \
  --shots "$assets/HOVRAT.BAX"
refused 2 "korvanel: --picture HOVRAT.BAX=$work: not a regular file" "${headless[@]}" \
  --picture "HOVRAT.BAX=$work"

# A folder that may not be searched: root searches every folder, so the run is made as
# nobody where it can be.
mkdir -p "$work/locked"
cp "$assets/HOVRAT.BAX" "$work/locked/"
chmod 755 "$work"
chmod 644 "$work/locked"
as=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [ "$(id -u)" != 0 ] || [ ${#as[@]} -gt 0 ]; then
  refused 2 "korvanel: --picture HOVRAT.BAX=$work/locked/HOVRAT.BAX: Permission denied" \
    "${as[@]}" "${headless[@]}" --picture "HOVRAT.BAX=$work/locked/HOVRAT.BAX"
  refused 2 "korvanel: --dir $work/locked/sub: Permission denied" "${as[@]}" "$korvanel" \
    --headless --dir "$work/locked/sub"
else
  echo "note: the unsearchable folder is not tried (root, and no setpriv to run as nobody)"
fi
chmod 755 "$work/locked"

# Standard output that takes nothing: a full disk, and none at all.
for run in "$korvanel --help" "$korvanel --version" "$korvanel -h" "$bax --help" \
  "$bax --version" "$bax info --help"; do
  name=$(basename "${run%% *}")
  for into in full closed; do
    if [ $into = full ]; then
      $run >/dev/full 2>"$work/err"
      rc=$? why="No space left on device"
    else
      $run >&- 2>"$work/err"
      rc=$? why="Bad file descriptor"
    fi
    [ "$rc" = 1 ] || fail "$run, standard output $into: exit code $rc, not 1"
    [ "$(cat "$work/err")" = "$name: cannot write standard output: $why" ] ||
      fail "$run, standard output $into: stderr is '$(cat "$work/err")'"
  done
done
echo "ok: paths that cannot be used are refused in one line; a lost standard output is exit 1"
