# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Bash completion for flip-text: the options, and file names where a path is expected
# (the value of -o/--output, INPUT once -f/--file is given, and the target of a redirection).

# Without bash-completion: sets words and cword as COMP_WORDS and COMP_CWORD less the
# redirections, or completes the target of a redirection under the cursor and fails.
_flip_text_words() {
  words=() cword=0
  local i word skip=0
  for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
    word=${COMP_WORDS[i]}
    if ((skip)); then
      skip=0
    elif [[ $word == [\<\>]* ]]; then
      # Bash hands ">", ">>" or "<" over as a word of its own and the target as the next one.
      if ((i >= COMP_CWORD - 1)); then
        local target=${COMP_WORDS[COMP_CWORD]}
        [[ $target == [\<\>]* ]] && target=
        mapfile -t COMPREPLY < <(compgen -f -- "$target")
        return 1
      fi
      skip=1
      # The descriptor in "2>" arrives as a word before the operator.
      [[ ${words[-1]-} =~ ^[0-9]+$ ]] && unset 'words[-1]'
    else
      ((i == COMP_CWORD)) && cword=${#words[@]}
      words+=("$word")
    fi
  done
}

_flip_text() {
  # bash-completion's _init_completion sets all four in its caller's scope, prev included,
  # which this function does not read: local, so that none of them leaks into the shell.
  # shellcheck disable=SC2034
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    # bash-completion completes the target of a redirection itself and takes the
    # redirections out of the words.
    _init_completion || return
  else
    _flip_text_words || return
  fi
  cur=${words[cword]}

  local file=0 input=0 separator=0 awaiting=0
  local -A used=()

  # Replay the words before the cursor to learn which options are given and whether the
  # word under the cursor is an option's value, INPUT, or a further option.
  local i word rest c
  for ((i = 1; i < cword; i++)); do
    word=${words[i]}
    if ((awaiting)); then
      # Bash splits "--output=x" and "-o=x" into the option, "=" and "x": an "=" right after
      # the option still leaves the value to come.
      if [[ $word == "=" ]] && ((awaiting == 1)); then awaiting=2; else awaiting=0; fi
      continue
    fi
    if ((separator)) || [[ $word != -?* ]]; then
      input=1
      continue
    fi
    case $word in
      --) separator=1 ;;
      --output) used[o]=1 awaiting=1 ;;
      --output=*) used[o]=1 ;;
      --file) used[f]=1 file=1 ;;
      --line-by-line) used[l]=1 ;;
      --*) ;;
      *)
        # A cluster of short flags; an "o" takes the rest of the word, or the next word.
        rest=${word#-}
        while [[ -n $rest ]]; do
          c=${rest:0:1} rest=${rest:1}
          used[$c]=1
          if [[ $c == o ]]; then
            [[ -z $rest ]] && awaiting=1
            break
          fi
          [[ $c == f ]] && file=1
        done
        ;;
    esac
  done

  if ((awaiting)); then
    [[ $cur == "=" ]] && cur=
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif ((!separator)) && [[ $cur == -* ]]; then
    local options=() pair
    for pair in f:--file o:--output l:--line-by-line h:--help V:--version; do
      [[ -n ${used[${pair%%:*}]-} ]] || options+=("-${pair%%:*}" "${pair#*:}")
    done
    mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
  elif ((file && !input)); then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  else
    # A literal text: nothing to offer.
    COMPREPLY=()
  fi
}

complete -o filenames -F _flip_text flip-text
