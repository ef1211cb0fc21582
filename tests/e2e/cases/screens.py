# SPDX-License-Identifier: MIT
"""The help screen, the version line and every command-line error screen, byte for byte, as a
pipe receives them (no colour). Errors leave standard output empty, requests standard error.

The program name in usage lines is the file name of argv[0]; the version line always says
"flip-text".
"""

from e2e import BROKEN_PIPE, CLOSED, DEV_FULL, VALGRIND, Case
from screen_texts import ERRORS, HELP, POSIX_ERRORS, VERSION, render, rows

POSIX = ("posix",)
RENAMED = "/opt/tools/flip-text.exe"


def _program(ctx) -> str:
    # The binary the runner starts: flip-text, or flip-text.exe on Windows.
    return "flip-text.exe" if ctx.platform == "win32" else "flip-text"


def plain(parts, prog=None):
    return lambda ctx: render(parts, False, prog or _program(ctx))


def help_case(name, args, **kw):
    return Case(name, args, stdout=plain(HELP, kw.pop("prog", None)), **kw)


def version_case(name, args, **kw):
    return Case(name, args, stdout=plain(VERSION), **kw)


CASES = [
    help_case("help_short", ["-h"]),
    help_case("help_long", ["--help"]),
    help_case("help_after_other_arguments", ["notes.txt", "-l", "-h"]),
    help_case("help_ends_the_parse", ["-h", "extra"]),
    help_case("help_after_input", ["extra", "-h"]),
    help_case("help_in_cluster", ["-fh"]),
    help_case("help_under_another_name", ["--help"], argv0=RENAMED, prog="flip-text.exe"),
    help_case("help_argv0_without_file_name", ["-h"], argv0="/", prog="flip-text"),
    help_case("help_argv0_ends_in_dot_dot", ["-h"], argv0="/opt/..", prog="flip-text",
              platforms=POSIX),
    help_case("help_argv0_file_name_not_utf8", ["-h"], argv0=b"/opt/flip\xff", prog="flip-text"),
    version_case("version_short", ["-V"]),
    version_case("version_long", ["--version"]),
    version_case("version_in_cluster", ["-fV"]),
    version_case("version_under_another_name", ["-V"], argv0=RENAMED),

    # A screen that cannot be written is lost without a word; the status stays.
    Case("help_into_broken_pipe", ["-h"], stdout_mode=BROKEN_PIPE),
    Case("help_into_full_device", ["--help"], stdout_mode=DEV_FULL, platforms=POSIX),
    Case("version_without_stdout", ["-V"], stdout_mode=CLOSED),
    Case("error_into_broken_pipe", ["-x"], stderr_mode=BROKEN_PIPE, status=2),
    Case("error_into_full_device", ["-x"], stderr_mode=DEV_FULL, status=2, platforms=POSIX),
    Case("error_without_stderr", ["a", "b"], stderr_mode=CLOSED, status=2),
]

# The renamed cases leave the rows' labels out: a launcher such as valgrind does not pass the
# case's argv[0] on.
for _name, _args, _screen, _labels in rows(ERRORS) + rows(POSIX_ERRORS):
    CASES.append(Case(f"screen_{_name}", _args, stderr=plain(_screen), status=2, labels=_labels))
    CASES.append(Case(f"screen_{_name}_under_another_name", _args, argv0=RENAMED,
                      stderr=plain(_screen, "flip-text.exe"), status=2))

# Written out in full once, independently of the parts above.
CASES.append(Case("screen_unknown_short_flag_literal", ["-x"], status=2, platforms=POSIX, stderr=(
    "error: unexpected argument '-x' found\n"
    "\n"
    "  tip: to pass '-x' as a value, use '-- -x'\n"
    "\n"
    "Usage: flip-text [OPTIONS] <INPUT>\n"
    "\n"
    "For more information, try '--help'.\n")))
CASES.append(Case("help_literal", ["--help"], platforms=POSIX, labels=(VALGRIND,), stdout=(
    "A CLI tool to encode strings and files using Flip-Text encoding\n"
    "\n"
    "Usage: flip-text [OPTIONS] <INPUT>\n"
    "\n"
    "Arguments:\n"
    "  <INPUT>  The input text or file path to hash\n"
    "\n"
    "Options:\n"
    "  -f, --file             Specify if the input is a file\n"
    "  -o, --output <OUTPUT>  Output file path (optional)\n"
    "  -l, --line-by-line     Reverse by line instead of the whole content\n"
    "  -h, --help             Print help\n"
    "  -V, --version          Print version\n")))
