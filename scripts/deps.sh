# Debian packages the build needs; sourced by run.sh and test.sh.
# need_packages PKG... installs the missing ones as root, or prints the apt-get line and fails.
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "korvanel needs these Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
  echo "== installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null && apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# PNGs and the kitty pictures' zlib streams are made and read by our own code.
BUILD_PACKAGES=(g++ cmake make pkg-config libsdl2-dev libchafa-dev libcli11-dev)
# libpng and zlib only for the tests and fuzz targets, which hold our PNG reader and writer and
# our zlib streams against them.
TEST_PACKAGES=(libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev python3 clang clang-format libclang-rt-14-dev xvfb xauth xdotool tmux desktop-file-utils)
# Real terminals for the terminal's pictures: xterm (sixels) and kitty (its graphics protocol,
# drawn by Mesa's software OpenGL, with a font), captured with xwd.
TEST_PACKAGES+=(xterm kitty x11-apps libgl1 libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core)
# The window measured from outside (XTest, XDamage) and its fullscreen under a window manager.
TEST_PACKAGES+=(libxtst-dev libxdamage-dev openbox)
# The install and the Debian package: their checkers, the shells the completions are typed
# in, the package's dependency finder and the fresh Debian it is installed on.
TEST_PACKAGES+=(appstream man-db zsh dpkg-dev debootstrap)
# The web pages (web.sh), the browser their tests drive, and node, which runs the page's
# conversions against bax's. terser shortens the pages' script's names (the build copies it
# as it is without).
WEB_PACKAGES=(emscripten cmake make python3 terser)
TEST_PACKAGES+=("${WEB_PACKAGES[@]}" chromium chromium-driver python3-selenium nodejs)
