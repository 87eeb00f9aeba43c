#!/usr/bin/env bash
# The Debian package as a user gets it. As root: `apt install ./korvanel_*.deb` on a fresh
# Debian 12 made with debootstrap (when it is installed; KORVANEL_FRESH_DEBIAN=0 leaves it
# out), bash-completion coming with it as it recommends, and into this machine itself
# (without what it recommends, so that nothing stays behind), removed again afterwards
# unless it was installed before. Otherwise: its dependencies resolved by apt (simulated) and
# its files unpacked into a scratch root. Each time the installed programs run from a folder
# of their own: a whole headless run, --start and --picture, bax on an installed picture,
# the frontend modules' libraries all there, the manual pages readable.
# usage: package_e2e.sh KORVANEL_DEB
set -u
deb=$(realpath "$1")
work=$(mktemp -d)
fresh= installed_here=
cleanup() {
  [ -n "$fresh" ] && umount "$fresh/proc" 2>/dev/null
  [ -n "$installed_here" ] && DEBIAN_FRONTEND=noninteractive apt-get purge -y -q korvanel >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
keys="a b c d e f g h i j k l m"

# installed_programs_run WHERE HOST_ROOT ROOT [COMMAND...]: checks the programs installed
# under ROOT as COMMAND (chroot, or nothing) sees it, HOST_ROOT being the same place seen
# from here.
installed_programs_run() {
  local where=$1 host_root=$2 root=$3
  shift 3
  local in=("$@") bin=$root/usr/bin scratch=/tmp/korvanel-package-$$
  "${in[@]}" sh -c "rm -rf $scratch && mkdir -p $scratch/elsewhere" || fail "$where: no scratch folder"
  "${in[@]}" sh -c "cd $scratch/elsewhere && $bin/korvanel --headless --keys '$keys' --shots $scratch/shots" \
    >"$work/run.out" 2>&1 || fail "$where: the installed korvanel: $(head -3 "$work/run.out")"
  [ "$("${in[@]}" sh -c "ls $scratch/shots/*.png | wc -l")" = 14 ] || fail "$where: not 14 shots"
  [ "$("${in[@]}" sh -c "ls $scratch/shots/*.txt | wc -l")" = 14 ] || fail "$where: not 14 texts of shots"
  "${in[@]}" sh -c "cd $scratch/elsewhere && cp $root/usr/share/korvanel/P11.BAX mine.bax &&
    $bin/korvanel --headless --start 6 --keys 'a b' --picture p11.bax=mine.bax" >"$work/start.out" 2>&1 ||
    fail "$where: --start and --picture: $(head -3 "$work/start.out")"
  "${in[@]}" "$bin/bax" info "$root/usr/share/korvanel/PNTCAN.BAX" >/dev/null ||
    fail "$where: bax info on an installed picture"
  "${in[@]}" "$bin/korvanel" -V | grep -q '^korvanel ' || fail "$where: korvanel -V"
  "${in[@]}" sh -c "rm -rf $scratch"
  local module found=0
  for module in "$host_root"/usr/lib/*/korvanel/*.so "$host_root"/usr/lib/korvanel/*.so; do
    [ -f "$module" ] || continue
    found=$((found + 1))
    "${in[@]}" ldd "$root${module#"$host_root"}" | grep 'not found' && fail "$where: $module lacks a library"
  done
  [ "$found" = 2 ] || fail "$where: $found frontend modules, not 2"
  for page in man6/korvanel.6 man1/bax.1; do
    [ -f "$host_root/usr/share/man/$page" ] || fail "$where: no $page"
    man -l "$host_root/usr/share/man/$page" >/dev/null 2>&1 || fail "$where: man -l $page"
  done
}

ran=
if [ "$(id -u)" = 0 ]; then
  # A fresh Debian 12, the package installed with apt as a user would.
  if [ "${KORVANEL_FRESH_DEBIAN:-1}" != 0 ] && command -v debootstrap >/dev/null; then
    fresh=$work/bookworm
    debootstrap --variant=minbase bookworm "$fresh" http://deb.debian.org/debian >"$work/debootstrap.log" 2>&1 ||
      fail "debootstrap: $(tail -3 "$work/debootstrap.log")"
    mount -t proc proc "$fresh/proc" || fail "cannot mount /proc in the fresh Debian"
    cp "$deb" "$fresh/tmp/"
    chroot "$fresh" sh -c "apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q /tmp/$(basename "$deb")" \
      >"$work/apt.log" 2>&1 || fail "apt install on a fresh Debian 12: $(tail -5 "$work/apt.log")"
    installed_programs_run "a fresh Debian 12" "$fresh" "" chroot "$fresh"
    chroot "$fresh" bash -c '. /usr/share/bash-completion/bash_completion &&
      for p in korvanel bax; do __load_completion $p && complete -p $p || exit 1; done' \
      >"$work/completion.out" 2>&1 ||
      fail "a fresh Debian 12: bash-completion does not load the completions: $(tail -3 "$work/completion.out")"
    ran="$ran, a fresh Debian 12"
  fi
  # This machine.
  was_installed=$(dpkg-query -W -f='${Status}' korvanel 2>/dev/null | grep -c "install ok installed")
  if [ "$was_installed" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
      >"$work/apt.log" 2>&1 ||
      fail "apt install on this machine: $(tail -5 "$work/apt.log")"
    installed_here=1
    installed_programs_run "this machine" "" ""
    man -w korvanel | grep -q '/usr/share/man/man6/korvanel.6' || fail "man does not find korvanel(6)"
    man -w bax | grep -q '/usr/share/man/man1/bax.1' || fail "man does not find bax(1)"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q korvanel >"$work/purge.log" 2>&1 ||
      fail "apt purge: $(tail -3 "$work/purge.log")"
    installed_here=
    [ -e /usr/bin/korvanel ] && fail "apt purge left /usr/bin/korvanel"
    ran="$ran, this machine"
  fi
fi
if [ -z "$ran" ]; then
  # Without root: apt finds every dependency, and the files run from where they unpack.
  apt-get install -s -q "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt cannot install the package's dependencies: $(grep -E '^E:|Depends' "$work/apt.log" | head -5)"
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
  installed_programs_run "a scratch root" "$work/root" "$work/root"
  ran=", a scratch root"
fi
echo "ok: the package installs and its programs run (${ran#, })"
