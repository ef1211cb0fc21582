# SPDX-License-Identifier: MIT
"""Colour: the screens with the escape sequences of their style roles, into a pipe when forced
and on a real pseudo-terminal, and the environment variables that decide whether a stream
gets colour. Each standard stream is decided on its own."""

from e2e import PIPE, TERMINAL, Case
from screen_texts import ERRORS, HELP, VERSION, render, rows

POSIX = ("posix",)
FORCE = {"CLICOLOR_FORCE": "1"}

# The screens that are given in full; on a terminal as well as into a forced pipe.
ON_TERMINAL = {
    "no_arguments", "file_flag_alone", "similar_long_option", "unknown_long_option",
    "unknown_long_option_after_input", "unknown_short_flag", "surplus_value",
    "output_without_value", "flag_repeated_in_cluster", "flag_repeated", "value_for_flag",
}

SCREENS = {name: screen for name, _, screen, _ in rows(ERRORS)}

X_SCREEN = (
    "\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '\x1b[33m-x\x1b[0m' found\n\n"
    "  \x1b[32mtip:\x1b[0m to pass '\x1b[33m-x\x1b[0m' as a value, use '\x1b[32m-- -x\x1b[0m'\n\n"
    "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text\x1b[0m [OPTIONS] <INPUT>\n\n"
    "For more information, try '\x1b[1m--help\x1b[0m'.\n")


def _program(ctx) -> str:
    return "flip-text.exe" if ctx.platform == "win32" else "flip-text"


def styled(parts):
    return lambda ctx: render(parts, True, _program(ctx))


def plain(parts):
    return lambda ctx: render(parts, False, _program(ctx))


def help_on_terminal(name, env, coloured):
    return Case(f"colour_policy_{name}", ["-h"], env=env, stdout_mode=TERMINAL,
                stdout=styled(HELP) if coloured else plain(HELP), platforms=POSIX)


CASES = [
    # The "-x" screen, byte for byte.
    Case("colour_x_screen_forced_into_pipe", ["-x"], env=FORCE, stderr=X_SCREEN, status=2,
         platforms=POSIX),
    Case("colour_x_screen_on_terminal", ["-x"], stderr_mode=TERMINAL, stderr=X_SCREEN, status=2,
         platforms=POSIX),
    # Help and version.
    Case("colour_help_forced_into_pipe", ["--help"], env=FORCE, stdout=styled(HELP)),
    Case("colour_help_short_forced_into_pipe", ["-h"], env=FORCE, stdout=styled(HELP)),
    Case("colour_help_on_terminal", ["--help"], stdout_mode=TERMINAL, stdout=styled(HELP),
         platforms=POSIX),
    Case("colour_version_forced_is_unstyled", ["--version"], env=FORCE, stdout=VERSION[0]),
    Case("colour_version_on_terminal_is_unstyled", ["-V"], stdout_mode=TERMINAL,
         stdout=VERSION[0], platforms=POSIX),

    # The rules, in order, for help on a terminal.
    help_on_terminal("no_variables", {}, True),
    help_on_terminal("no_color", {"NO_COLOR": "1"}, False),
    help_on_terminal("no_color_not_utf8_is_set", {"NO_COLOR": b"\xff"}, False),
    help_on_terminal("no_color_empty_is_ignored", {"NO_COLOR": ""}, True),
    help_on_terminal("no_color_beats_force", {"NO_COLOR": "1", "CLICOLOR_FORCE": "1"}, False),
    help_on_terminal("clicolor_zero", {"CLICOLOR": "0"}, False),
    help_on_terminal("clicolor_empty_enables", {"CLICOLOR": ""}, True),
    help_on_terminal("force_beats_clicolor_zero", {"CLICOLOR_FORCE": "1", "CLICOLOR": "0"}, True),
    help_on_terminal("term_other", {"TERM": "xterm-256color"}, True),
    help_on_terminal("term_not_utf8_is_not_dumb", {"TERM": b"dumb\xff"}, True),
    help_on_terminal("term_dumb", {"TERM": "dumb"}, False),
    help_on_terminal("term_dumb_with_clicolor", {"TERM": "dumb", "CLICOLOR": "1"}, True),
    help_on_terminal("term_dumb_with_empty_clicolor", {"TERM": "dumb", "CLICOLOR": ""}, True),
    help_on_terminal("term_dumb_with_clicolor_zero", {"TERM": "dumb", "CLICOLOR": "0"}, False),
    help_on_terminal("term_dumb_with_ci", {"TERM": "dumb", "CI": "true"}, True),
    help_on_terminal("term_dumb_with_empty_ci", {"TERM": "dumb", "CI": ""}, True),

    # Into a pipe only a non-empty CLICOLOR_FORCE brings colour; "0" is non-empty.
    Case("colour_policy_force_zero_into_pipe", ["-h"], env={"CLICOLOR_FORCE": "0"},
         stdout=styled(HELP)),
    Case("colour_policy_force_empty_into_pipe", ["-h"], env={"CLICOLOR_FORCE": ""},
         stdout=plain(HELP)),
    Case("colour_policy_clicolor_into_pipe", ["-h"], env={"CLICOLOR": "1"}, stdout=plain(HELP)),
    Case("colour_policy_ci_into_pipe", ["-h"], env={"CI": "1", "TERM": "xterm"},
         stdout=plain(HELP)),

    # Each stream decides for itself.
    Case("colour_error_into_pipe_while_stdout_is_terminal", ["-x"], stdout_mode=TERMINAL,
         stderr_mode=PIPE, stderr=plain(SCREENS["unknown_short_flag"]), status=2, platforms=POSIX),
    Case("colour_error_on_terminal_while_stdout_is_pipe", ["-x"], stdout_mode=PIPE,
         stderr_mode=TERMINAL, stderr=X_SCREEN, status=2, platforms=POSIX),

    # An argument that holds an escape sequence, echoed in an error: unchanged on a terminal
    # that takes colour, removed with its sequence everywhere else.
    Case("colour_escape_in_argument_on_terminal", ["a", "\x1b[31mred"], stderr_mode=TERMINAL,
         status=2, platforms=POSIX, stderr=(
             "\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '\x1b[33m\x1b[31mred\x1b[0m' found"
             "\n\n\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text\x1b[0m [OPTIONS] <INPUT>\n\n"
             "For more information, try '\x1b[1m--help\x1b[0m'.\n")),
    Case("colour_escape_in_argument_into_pipe", ["a", "\x1b[31mred"], status=2,
         platforms=POSIX, stderr=(
             "error: unexpected argument 'red' found\n\n"
             "Usage: flip-text [OPTIONS] <INPUT>\n\n"
             "For more information, try '--help'.\n")),
    Case("colour_escape_in_argument_on_plain_terminal", ["a", "\x1b]0;title\x07red"],
         env={"NO_COLOR": "1"}, stderr_mode=TERMINAL, status=2, platforms=POSIX, stderr=(
             "error: unexpected argument 'red' found\n\n"
             "Usage: flip-text [OPTIONS] <INPUT>\n\n"
             "For more information, try '--help'.\n")),
]

for _name, _args, _screen, _labels in rows(ERRORS):
    CASES.append(Case(f"colour_screen_{_name}_forced_into_pipe", _args, env=FORCE,
                      stderr=styled(_screen), status=2, labels=_labels))
    if _name in ON_TERMINAL:
        CASES.append(Case(f"colour_screen_{_name}_on_terminal", _args, stderr_mode=TERMINAL,
                          stderr=styled(_screen), status=2, platforms=POSIX, labels=_labels))
