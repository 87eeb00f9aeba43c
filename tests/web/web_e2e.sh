#!/usr/bin/env bash
# Builds the web pages with ./web.sh --build-only into WEB_BUILD (a folder of the build tree),
# checks that Asyncify instruments what can be on the stack when they sleep
# (asyncify_check.py), and drives them in headless Chromium (web_e2e.py, converter_e2e.py),
# then in headless Firefox ESR through Marionette (web_firefox.py) where it is installed.
# Exits 77, which ctest counts as skipped, when the tools for Chromium are missing.
# usage: web_e2e.sh SOURCE_DIR KORVANEL BAX WEB_BUILD
set -u
source_dir=$1 korvanel=$2 bax=$3 web_build=$4
for tool in em++ wasm-dis chromium chromedriver; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
# Debian's python3-selenium is seen by Debian's own python3.
/usr/bin/python3 -c "import selenium" 2>/dev/null || { echo "skipped: python3-selenium is not installed"; exit 77; }
"$source_dir/web.sh" --build-only --build-dir "$web_build" >/dev/null ||
  { echo "FAIL: ./web.sh --build-only --build-dir $web_build"; exit 1; }
here=$(dirname "$0")
# Every function that can be on the stack when the page sleeps is instrumented for it.
/usr/bin/python3 "$here/asyncify_check.py" "$web_build" || exit 1
/usr/bin/python3 "$here/web_e2e.py" "$web_build/site" "$web_build/single/korvanel.html" \
  "$korvanel" "$bax" "$source_dir/assets" || exit 1
# The shared collections of real files lie beside the source tree.
/usr/bin/python3 "$here/converter_e2e.py" "$web_build/site" "$web_build/single/korvanel.html" \
  "$bax" "$source_dir/assets" "$source_dir/../shared" || exit 1
/usr/bin/python3 "$here/web_firefox.py" "$web_build/site" "$korvanel" "$source_dir/assets" "$bax"
status=$?
[ "$status" = 77 ] && exit 0  # no Firefox here: Chromium alone
exit "$status"
