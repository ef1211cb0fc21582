# SPDX-License-Identifier: MIT
# Fish completion for flip-text: the options, each at most once, and file names for the value
# of -o/--output and for INPUT once -f/--file is given. Fish itself completes the target of a
# redirection.

# The options as argparse reads them, to replay the words before the cursor.
set -g __flip_text_options f/file o/output= l/line-by-line h/help V/version

# The words before the cursor, less the command name and the redirections with their targets
# (`commandline -o` keeps the targets and drops the operators).
function __flip_text_words
    set -l line (commandline -pc | string collect)
    set -l current (commandline -ct | string collect)
    if test -n "$current"
        set line (string sub -e -(string length -- "$current") -- "$line")
    end
    set -l tokens
    printf '%s' "$line" | read -lat tokens
    set -l after_redirection 0
    for token in $tokens[2..]
        if test $after_redirection = 1
            set after_redirection 0
        else if string match -qr '^[0-9&]*(<|>|>>|>\||<>|[<>]&)$' -- $token
            set after_redirection 1
        else
            printf '%s\n' $token
        end
    end
end

# Whether the option with this short name is among the words before the cursor.
function __flip_text_given --argument-names short
    argparse --ignore-unknown $__flip_text_options -- (__flip_text_words) 2>/dev/null
    or return 1
    set -q _flag_$short
end

# Whether the word under the cursor is INPUT and names a file: -f/--file is given and no
# INPUT yet.
function __flip_text_wants_file
    argparse --ignore-unknown $__flip_text_options -- (__flip_text_words) 2>/dev/null
    or return 1
    set -q _flag_f; and test (count $argv) -eq 0
end

# A literal text is the default INPUT: no file names unless asked for below.
complete -c flip-text -f
complete -c flip-text -n '__flip_text_wants_file' -F

complete -c flip-text -s f -l file -n 'not __flip_text_given f' -d 'Specify if the input is a file'
complete -c flip-text -s o -l output -r -F -n 'not __flip_text_given o' -d 'Output file path (optional)'
complete -c flip-text -s l -l line-by-line -n 'not __flip_text_given l' -d 'Reverse by line instead of the whole content'
complete -c flip-text -s h -l help -n 'not __flip_text_given h' -d 'Print help'
complete -c flip-text -s V -l version -n 'not __flip_text_given V' -d 'Print version'
