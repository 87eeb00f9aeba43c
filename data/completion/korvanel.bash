# bash completion for korvanel: its options, and the values of those that take one.

# The words up to the cursor split at blanks only (bash itself also splits at = and :, which
# the values NAME=FILE and 4:3 contain): sets cur and prev.
_korvanel_words() {
  local line=${COMP_LINE:0:COMP_POINT} words
  read -ra words <<<"$line"
  if [[ -z $line || $line == *[[:blank:]] ]]; then
    cur= prev=${words[${#words[@]} - 1]}
  else
    cur=${words[${#words[@]} - 1]} prev=${words[${#words[@]} - 2]}
  fi
}

# Readline replaces only what follows the last = or : that bash splits words at: leave it
# out of the replies.
_korvanel_trim() {
  local breaks= c
  for c in = :; do [[ $COMP_WORDBREAKS == *"$c"* ]] && breaks+=$c; done
  [ -n "$breaks" ] || return
  local head=${cur%"${cur##*[$breaks]}"}
  [ -n "$head" ] && COMPREPLY=("${COMPREPLY[@]#"$head"}")
}

_korvanel() {
  local cur prev
  _korvanel_words
  COMPREPLY=()
  case $prev in
    --dir | --shots)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur")) ;;
    --aspect) COMPREPLY=($(compgen -W "4:3 square stretch" -- "$cur")) ;;
    --shots-aspect) COMPREPLY=($(compgen -W "square 4:3" -- "$cur")) ;;
    --terminal-graphics) COMPREPLY=($(compgen -W "text mosaic sixel kitty" -- "$cur")) ;;
    --start) COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7" -- "$cur")) ;;
    --scale) COMPREPLY=($(compgen -W "$(seq 1 16)" -- "$cur")) ;;
    --keys) ;;
    --picture)
      # NAME= first, then the file after it.
      if [[ $cur == *=* ]]; then
        compopt -o filenames 2>/dev/null
        local name=${cur%%=*} file
        while IFS= read -r file; do COMPREPLY+=("$name=$file"); done < <(compgen -f -- "${cur#*=}")
      else
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -W "KORVANEL.BAX= PNTCAN.BAX= 1PT.BAX= HOVRAT.BAX= P11.BAX=" -- "${cur^^}"))
      fi ;;
    *)
      COMPREPLY=($(compgen -W "--window --terminal --headless --keys --shots --shots-aspect
        --dir --picture --start --fullscreen --scale --aspect --terminal-graphics --help
        --version" -- "$cur")) ;;
  esac
  _korvanel_trim
}
complete -F _korvanel korvanel
