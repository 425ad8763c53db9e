# Bash completion for lohn93 and prn2pdf: their options, the values an option takes and files.
# The options come from the program's own --help, so the list is that of the program installed.

# The lines of the "Options:" part of the program's --help.
_zebri93_option_lines() {
  "$1" --help 2>/dev/null | awk '/^Options:/ { on = 1; next } on && /^$/ { exit } on && /^  -/'
}

_zebri93() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # --option=value arrives as three words: the option, "=" and the value.
  if [ "$cur" = "=" ]; then
    cur=
  elif [ "$prev" = "=" ] && [ "$COMP_CWORD" -gt 1 ]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  COMPREPLY=()
  local lines line values
  lines=$(_zebri93_option_lines "$1")
  case $prev in
    -*)
      # The help line of the option before the cursor: a value it takes, and which.
      line=$(printf '%s\n' "$lines" | grep -E -- "^  (-[A-Za-z],)?$prev( |$)" | head -n 1)
      case $line in
        *' TEXT:{'* | *' INT:{'*)
          values=$(printf '%s\n' "$line" | sed 's/^[^{]*{\([^}]*\)}.*/\1/' | tr ',' ' ')
          mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
          return
          ;;
        *' TEXT'* | *' INT'*)
          case $prev in
            --delimiter) mapfile -t COMPREPLY < <(compgen -W ", ; tab" -- "$cur") ;;
            --jobs) ;;
            *)
              compopt -o filenames 2>/dev/null
              mapfile -t COMPREPLY < <(compgen -f -- "$cur")
              ;;
          esac
          return
          ;;
      esac
      ;;
  esac
  if [[ $cur == -* ]]; then
    values=$(printf '%s\n' "$lines" | sed 's/^  \([^ ]*\).*/\1/' | tr ',' ' ')
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _zebri93 lohn93 prn2pdf
