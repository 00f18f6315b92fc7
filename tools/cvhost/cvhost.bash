# bash completion for cvhost: its commands, each command's options, the words an option takes,
# and the character-set names that `cvhost charsets --json` lists. Installed as
# share/bash-completion/completions/cvhost, where bash-completion loads it when cvhost is first
# completed; it needs nothing of bash-completion and may also be sourced directly.

# The catalogue's names and the other names they accept, one a line, from the cvhost that is
# being completed (or the one on PATH), followed by "auto".
_cvhost_charset_names() {
  local program="$1" line
  [[ "$program" == */* && -x "$program" ]] || program=cvhost
  while IFS= read -r line; do
    [[ "$line" =~ \"name\":\"([^\"]*)\" ]] && printf '%s\n' "${BASH_REMATCH[1]}"
    if [[ "$line" =~ \"aliases\":\[([^]]*)\] ]]; then
      local aliases="${BASH_REMATCH[1]}" alias
      aliases="${aliases//\"/}"
      local IFS=,
      for alias in $aliases; do printf '%s\n' "$alias"; done
    fi
    # Names that say more than their entry (a byte order, a decoding), but for those refused.
    local rest="${line#*\"variants\":}"
    [[ "$rest" == "$line" ]] && continue
    while [[ "$rest" =~ \"name\":\"([^\"]*)\",\"effect\":\"([^\"]*) ]]; do
      [[ "${BASH_REMATCH[2]}" == refused* ]] || printf '%s\n' "${BASH_REMATCH[1]}"
      rest="${rest#*\"effect\":}"
    done
  done < <("$program" charsets --json 2>/dev/null)
  printf '%s\n' auto
}

# COMPREPLY from the lines of standard input that start with the word being completed (ignoring
# case, as cvhost does for charset names), each quoted for the shell.
_cvhost_reply_quoted() {
  local typed="${1//\\/}" candidate
  typed="${typed#[\"\']}"
  while IFS= read -r candidate; do
    [[ "${candidate,,}" == "${typed,,}"* ]] && COMPREPLY+=("$(printf '%q' "$candidate")")
  done
}

_cvhost() {
  local cur="${COMP_WORDS[COMP_CWORD]}" prev="" i
  ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD - 1]}"
  # "--charset=NAME": bash splits the word at "=".
  if [[ "$cur" == "=" ]]; then
    cur=""
  elif [[ "$prev" == "=" ]] && ((COMP_CWORD > 1)); then
    prev="${COMP_WORDS[COMP_CWORD - 2]}"
  fi
  COMPREPLY=()

  local commands="check options import charsets help"
  local value_options=" --module --charset --platform --spaces-to-tab --dictionary --positions \
--format --line-ends -o --output --output-dir -j "

  # The command: the first word that is neither an option nor an option's value (options may
  # also come before it).
  local command="" words_after=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    local word="${COMP_WORDS[i]}"
    if [[ -n "$command" ]]; then
      [[ "$word" != -* ]] && ((words_after++))
      continue
    fi
    if [[ "$value_options" == *" $word "* ]]; then
      ((i++))
      [[ "${COMP_WORDS[i]}" == "=" ]] && ((i++))
      continue
    fi
    [[ "$word" == -* || "$word" == "=" ]] && continue
    command="$word"
  done

  case "$prev" in
    --module | -o | --output)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --output-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --charset)
      _cvhost_reply_quoted "$cur" < <(_cvhost_charset_names "${COMP_WORDS[0]}")
      return
      ;;
    --platform)
      mapfile -t COMPREPLY < <(compgen -W "PC Macintosh MACTEL" -- "$cur")
      return
      ;;
    --positions)
      mapfile -t COMPREPLY < <(compgen -W "bytes units" -- "$cur")
      return
      ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W "text trace summary" -- "$cur")
      return
      ;;
    --line-ends)
      mapfile -t COMPREPLY < <(compgen -W "lf cr crlf" -- "$cur")
      return
      ;;
    --spaces-to-tab | --dictionary | -j | --jobs)
      return
      ;;
  esac

  local options
  case "$command" in
    "")
      if [[ "$cur" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help -h --version -V" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      fi
      return
      ;;
    help)
      ((words_after == 0)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      return
      ;;
    check) options="--help --module --json" ;;
    options) options="--help --module --json" ;;
    charsets) options="--help --json" ;;
    import)
      options="--help --module --charset --platform --remove-line-end-returns
        --remove-paragraph-returns --no-typographers-quotes --spaces-to-tab --dictionary
        --no-options --positions --force --strict --format --json --line-ends --raw -o --output
        --output-dir -i --in-place -j --jobs"
      ;;
    *) return ;;
  esac
  if [[ "$cur" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif [[ "$command" != charsets ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

complete -F _cvhost cvhost
