#!/usr/bin/env bash
# The shells' completions and the manual pages keep up with the programs: every option and
# command that `korvanel --help` and `bax ... --help` name is in the bash and zsh completions
# and in the manual page, which man reads without a warning. Then the completions are used
# as a person would, in bash and zsh inside tmux: Tab after a few letters of an option, a
# command, a value.
# usage: completion_e2e.sh KORVANEL BAX DATA_DIR
set -u
korvanel=$1 bax=$2 data=$3
work=$(mktemp -d)
socket="korvanel-completion-$$"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }

# The options a help text names: --long ones, and -X short ones.
options_of() {
  grep -oE -- "(^|[[:space:],[(|])--?[a-zA-Z][a-zA-Z-]*" | grep -oE -- '--?[a-zA-Z][a-zA-Z-]*' | sort -u
}
# covers WHAT PAGE COMPLETION...: every option named on standard input is in the manual
# page; the long ones are in each completion too (which offer long forms).
covers() {
  local what=$1 page=$2 option file
  shift 2
  options_of >"$work/options"
  [ -s "$work/options" ] || fail "$what: no options read"
  while read -r option; do
    grep -qF -- "$option" "$page" || fail "$what: $option is not in its manual page"
    [[ $option == --* ]] || continue
    for file in "$@"; do
      grep -qF -- "$option" "$file" || fail "$what: $option is not in $(basename "$file")"
    done
  done <"$work/options"
}
for page in korvanel.6 bax.1; do
  warnings=$(man --warnings -l "$data/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  man -l "$data/$page" 2>/dev/null | sed 's/‐//g' >"$work/$page.txt"
done
covers "korvanel --help" "$work/korvanel.6.txt" "$data/completion/korvanel.bash" \
  "$data/completion/_korvanel" < <("$korvanel" --help)
covers "bax --help" "$work/bax.1.txt" "$data/completion/bax.bash" "$data/completion/_bax" \
  < <("$bax" --help)
commands=$("$bax" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && /^  [a-z]/ { print $1 }')
[ -n "$commands" ] || fail "bax --help names no command"
for command in $commands; do
  for file in "$data/completion/bax.bash" "$data/completion/_bax" "$work/bax.1.txt"; do
    grep -qw -- "$command" "$file" || fail "bax $command is not in $(basename "$file")"
  done
  covers "bax $command --help" "$work/bax.1.txt" "$data/completion/bax.bash" \
    "$data/completion/_bax" < <("$bax" "$command" --help)
done

command -v tmux >/dev/null || { echo "ok: the completions and manual pages name every option (no tmux to type in)"; exit 0; }
mkdir "$work/here"
touch "$work/here/mine.bax" "$work/here/photo.png"
# typed SHELL TEXT WANT: types TEXT and Tab at a fresh prompt; the line must become WANT.
typed() {
  local text=$2 want=$3 got=
  tm send-keys -t "$1" C-u
  tm send-keys -t "$1" -l -- "$text"
  tm send-keys -t "$1" Tab
  for _ in $(seq 50); do
    got=$(tm capture-pane -p -t "$1" | grep '^> ' | tail -1 | sed 's/^> //; s/[[:space:]]*$//')
    [ "$got" = "$want" ] && return 0
    sleep 0.1
  done
  fail "$1: '$text' and Tab gave '$got', not '$want'"
}
cases() {  # the same cases in each shell
  typed "$1" "korvanel --sta" "korvanel --start"
  typed "$1" "korvanel --picture hov" "korvanel --picture HOVRAT.BAX="
  typed "$1" "korvanel --picture HOVRAT.BAX=mi" "korvanel --picture HOVRAT.BAX=mine.bax"
  typed "$1" "korvanel --shots-aspect 4" "korvanel --shots-aspect 4:3"
  typed "$1" "korvanel --terminal-graphics si" "korvanel --terminal-graphics sixel"
  typed "$1" "bax fr" "bax frompng"
  typed "$1" "bax frompng ph" "bax frompng photo.png"
  typed "$1" "bax frompng photo.png x.bax --fi" "bax frompng photo.png x.bax --fits"
  typed "$1" "bax frompng photo.png x.bax --fits W" "bax frompng photo.png x.bax --fits WordClipBlock"
  typed "$1" "bax topng mine.bax out.png --out" "bax topng mine.bax out.png --out-dir"
  typed "$1" "bax put 0 mine.bax --at 1,1 --act" "bax put 0 mine.bax --at 1,1 --action"
  typed "$1" "bax put 0 mine.bax --at 1,1 --action x" "bax put 0 mine.bax --at 1,1 --action xor"
}
stubs="korvanel() { :; }; bax() { :; }"
tm new-session -d -s bash -x 200 -y 10 -c "$work/here" "bash --norc --noprofile"
tm send-keys -t bash "PS1='> '; . '$data/completion/korvanel.bash'; . '$data/completion/bax.bash'; $stubs; clear" Enter
cases bash
shells=bash
if command -v zsh >/dev/null; then
  tm new-session -d -s zsh -x 200 -y 10 -c "$work/here" "zsh -f"
  tm send-keys -t zsh "PS1='> '; fpath=('$data/completion' \$fpath); autoload -U compinit; compinit -u -D; $stubs; clear" Enter
  cases zsh
  shells="bash and zsh"
fi
echo "ok: the completions and manual pages name every option; Tab completes them in $shells"
