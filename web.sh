#!/usr/bin/env bash
# The tutorial as a web page: installs what the build needs (Debian packages as root, else
# it prints the apt-get line), builds the static folder build-web/site/ (index.html at its
# top) and the single file build-web/single/korvanel.html, and serves the folder at
# http://127.0.0.1:8080/ until interrupted. --build-dir DIR builds in DIR instead of
# build-web/ (the tests build the page in their own build folder).
# usage: ./web.sh [--build-only] [--port N] [--build-dir DIR]
set -euo pipefail
build_only=
port=8080
build=build-web
usage="usage: ./web.sh [--build-only] [--port N] [--build-dir DIR]"
while [ $# -gt 0 ]; do
  case $1 in
    --build-only) build_only=1 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    --build-dir) build=$(realpath -m "${2:?--build-dir needs a folder}"); shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
cd "$(dirname "$0")"
. scripts/deps.sh
need_packages "${WEB_PACKAGES[@]}"
# Debian's emscripten runs its JavaScript optimiser on Debian's node modules.
export NODE_PATH=/usr/share/nodejs
cmake -S src/front/web -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake" >/dev/null
cmake --build "$build" -j"$(nproc)"
[ -n "$build_only" ] && exit 0
echo "korvanel in a browser: http://127.0.0.1:$port/ (Ctrl+C stops it)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$build/site" "$port"
