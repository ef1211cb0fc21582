# SPDX-License-Identifier: MIT
"""Windows terminals other than a console that reads escape sequences, made by the spawn
helper: the pipes of MSYS and Cygwin terminals, which read the sequences themselves whatever
TERM says, and consoles that do not read them, shown through their text attributes and read
back after the run. Every screen arrives, and the console's attribute word, bits beyond the
colours included, is the one it had before."""

from e2e import CONSOLE, CYGWIN_PTY, MSYS_PTY, PIPE, Case
from screen_texts import ERRORS, HELP, render, rows

WINDOWS = ("win32",)
PROG = "flip-text.exe"
X_SCREEN = {name: screen for name, _, screen, _ in rows(ERRORS)}["unknown_short_flag"]


def terminal_pipe(mode, env, args, styled):
    """The screen of `args` through a terminal pipe on the stream it goes to."""
    on_output = args == ["-h"]
    screen = render(HELP if on_output else X_SCREEN, styled, PROG)
    label = "_".join(f"{k}_{v}".lower() for k, v in env.items()) or "no_variables"
    return Case(f"win_{mode}_{'help' if on_output else 'x'}_{label}", args, env=env,
                stdout_mode=mode if on_output else PIPE, stderr_mode=PIPE if on_output else mode,
                stdout=screen if on_output else b"", stderr=b"" if on_output else screen,
                status=0 if on_output else 2, platforms=WINDOWS)


def after_run(attribute):
    return f"attribute after the run: {attribute:04x}\n"


# The "-x" screen on a console with white on blue and the given bits beyond the colours, as
# the console holds it: the label red, the offending argument yellow and the tip's values green,
# each on blue with those bits kept; bold and underline have no attribute.
def x_on_console(high):
    def word(colors):
        return "{%04x}" % (high | colors)
    back = word(0x17)
    return (f"{word(0x14)}error:{back} unexpected argument '{word(0x16)}-x{back}' found\n\n"
            f"  {word(0x12)}tip:{back} to pass '{word(0x16)}-x{back}' as a value, use "
            f"'{word(0x12)}-- -x{back}'\n\n"
            f"Usage: {PROG} [OPTIONS] <INPUT>\n\n"
            "For more information, try '--help'.\n" + after_run(high | 0x17))


CASES = [
    # MSYS and Cygwin terminal pipes: the sequences pass unchanged, TERM unset or "cygwin"
    # alike, as with any TERM that wants colour.
    terminal_pipe(MSYS_PTY, {}, ["-x"], True),
    terminal_pipe(MSYS_PTY, {"TERM": "cygwin"}, ["-x"], True),
    terminal_pipe(CYGWIN_PTY, {}, ["-x"], True),
    terminal_pipe(CYGWIN_PTY, {"TERM": "cygwin"}, ["-x"], True),
    terminal_pipe(MSYS_PTY, {"TERM": "xterm-256color"}, ["-x"], True),
    terminal_pipe(MSYS_PTY, {"TERM": "dumb", "CI": "1"}, ["-x"], True),
    terminal_pipe(MSYS_PTY, {}, ["-h"], True),
    terminal_pipe(MSYS_PTY, {"TERM": "cygwin"}, ["-h"], True),
    terminal_pipe(CYGWIN_PTY, {}, ["-h"], True),
    # Where no colour is wanted, a terminal pipe gets the plain text.
    terminal_pipe(MSYS_PTY, {"TERM": "dumb"}, ["-h"], False),
    terminal_pipe(MSYS_PTY, {"NO_COLOR": "1"}, ["-x"], False),
    terminal_pipe(CYGWIN_PTY, {"CLICOLOR": "0"}, ["-x"], False),

    # A console that cannot take escape sequences for both streams (the other one is a pipe),
    # TERM unset or "cygwin": colours as attributes, the bits beyond the colours kept.
    Case("win_console_x_underscore_white_on_blue", ["-x"], stderr_mode=CONSOLE,
         console_attribute=0x8017, stderr=x_on_console(0x8000), status=2, platforms=WINDOWS),
    Case("win_console_x_reverse_video_term_cygwin", ["-x"], env={"TERM": "cygwin"},
         stderr_mode=CONSOLE, console_attribute=0x4017, stderr=x_on_console(0x4000), status=2,
         platforms=WINDOWS),
    Case("win_console_x_white_on_blue", ["-x"], stderr_mode=CONSOLE, console_attribute=0x0017,
         stderr=x_on_console(0), status=2, platforms=WINDOWS),
    # Help has no colours: the plain text, no attribute touched.
    Case("win_console_help_underscore_white_on_blue", ["-h"], stdout_mode=CONSOLE,
         console_attribute=0x8017, stdout=render(HELP, False, PROG) + after_run(0x8017),
         platforms=WINDOWS),
    # No colour wanted: the plain text.
    Case("win_console_x_no_color", ["-x"], env={"NO_COLOR": "1"}, stderr_mode=CONSOLE,
         console_attribute=0x8017, stderr=render(X_SCREEN, False, PROG) + after_run(0x8017),
         status=2, platforms=WINDOWS),
]
