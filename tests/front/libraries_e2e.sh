#!/usr/bin/env bash
# A headless run and bax's commands other than view load neither SDL2 nor libchafa, nor
# libpng or zlib (PNGs are read and written by our own code): the dynamic loader's own
# account (LD_DEBUG=libs) of what each process loads.
# Usage: libraries_e2e.sh KORVANEL BAX ASSETS
set -euo pipefail
korvanel=$1 bax=$2 assets=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
check() {
  local name=$1
  shift
  LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/$name" "$@" >/dev/null 2>&1 || true
  if cat "$scratch/$name".* | grep -E 'calling init: .*(libSDL2|libchafa|libX11|libasound|libpulse|libpng|libz\.so)' >"$scratch/$name.bad"; then
    echo "FAIL $name loads a frontend's libraries or a PNG library:"
    sed 's/^/  /' "$scratch/$name.bad"
    status=1
  else
    echo "ok   $name"
  fi
}
check headless "$korvanel" --dir "$assets" --headless --keys "a b c d e f g h i j k l m"
check version "$korvanel" --version
check bax_info "$bax" info "$assets/KORVANEL.BAX"
check bax_topng "$bax" topng "$assets/KORVANEL.BAX" "$scratch/k.png"
check bax_frompng "$bax" frompng "$scratch/k.png" "$scratch/k.bax"
# The check itself sees a module's libraries when one is loaded: --terminal loads the
# terminal module before it finds that standard input is no terminal.
LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/terminal" "$korvanel" --terminal </dev/null >/dev/null 2>&1 || true
if cat "$scratch/terminal".* | grep -q 'calling init: .*libchafa'; then
  echo "ok   --terminal loads libchafa"
else
  echo "FAIL --terminal: the loader's account shows no libchafa (the check sees nothing)"
  status=1
fi
exit $status
