# bash completion for bax: its commands, each command's options, the values of those that
# take one, and file names elsewhere.
_bax() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= command= i
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      info | topng | frompng | view | put) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  COMPREPLY=()
  if [ -z "$command" ]; then
    COMPREPLY=($(compgen -W "info topng frompng view put --help --version" -- "$cur"))
    return
  fi
  case $prev in
    --dither) COMPREPLY=($(compgen -W "none ordered floyd atkinson" -- "$cur")); return ;;
    --background) COMPREPLY=($(compgen -W "$(seq 0 15)" -- "$cur")); return ;;
    --scale) COMPREPLY=($(compgen -W "$(seq 1 8)" -- "$cur")); return ;;
    --screen) COMPREPLY=($(compgen -W "$(seq 1 13)" -- "$cur")); return ;;
    --action) COMPREPLY=($(compgen -W "pset preset and or xor" -- "$cur")); return ;;
    --fits)
      COMPREPLY=($(compgen -W "HeadlineBlock PaintCanBlock OnePtBlock WordClipBlock P11Block" -- "$cur"))
      return ;;
    --out-dir | --dir)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --mask | --palette-file)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    --mode) COMPREPLY=($(compgen -W "ega16 vga256 tandy16 cga4 cga2 vga256-screen cga4-screen cga2-screen tandy160-screen tandy320-screen text80 text40 palette" -- "$cur")); return ;;
    --cga-palette) COMPREPLY=($(compgen -W "0 0-bright 1 1-bright" -- "$cur")); return ;;
    --palette | --stride | --at) return ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    case $command in
      info) options="--mode --stride" ;;
      topng) options="--palette --palette-file --cga-palette --scale --aspect --all --out-dir --mode --stride" ;;
      frompng) options="--dither --background --mask --fits --palette --palette-file --cga-palette --aspect --mode --basic" ;;
      view) options="--window --terminal --scale --mode --stride --palette --palette-file --cga-palette" ;;
      put) options="--at --action --mode --screen --dir --basic" ;;
    esac
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    return
  fi
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -F _bax bax
