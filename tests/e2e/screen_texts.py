# SPDX-License-Identifier: MIT
"""The command-line screens, each written once as a list of parts and rendered two ways: plain,
and with the escape sequences of the default role styles.

A part is a plain string, a (role, text) span, or PROG, the program name of the usage lines
(the file name of argv[0]). Renderers take the program name, so one screen serves every name.
"""

from e2e import VALGRIND

PROG = object()

# The opening sequence of each role; every styled span closes with "\x1b[0m".
OPEN = {
    "Heading": "\x1b[1m\x1b[4m",
    "UsageHeading": "\x1b[1m\x1b[4m",
    "Literal": "\x1b[1m",
    "Placeholder": "",
    "ErrorLabel": "\x1b[1m\x1b[31m",
    "Valid": "\x1b[32m",
    "Invalid": "\x1b[33m",
}


def render(parts, styled: bool, prog: str) -> str:
    out = []
    for part in parts:
        if part is PROG:
            part = ("Literal", prog)
        if isinstance(part, str):
            out.append(part)
            continue
        role, text = part
        if styled and OPEN[role]:
            out.append(OPEN[role] + text + "\x1b[0m")
        else:
            out.append(text)
    return "".join(out)


def lit(text):
    return ("Literal", text)


def valid(text):
    return ("Valid", text)


def invalid(text):
    return ("Invalid", text)


GROUP = "<INPUT|--file|--output <OUTPUT>|--line-by-line>"

HELP = [
    "A CLI tool to encode strings and files using Flip-Text encoding\n",
    "\n",
    ("UsageHeading", "Usage:"), " ", PROG, " [OPTIONS] <INPUT>\n",
    "\n",
    ("Heading", "Arguments:"), "\n",
    "  <INPUT>  The input text or file path to hash\n",
    "\n",
    ("Heading", "Options:"), "\n",
    "  ", lit("-f"), ", ", lit("--file"), "             Specify if the input is a file\n",
    "  ", lit("-o"), ", ", lit("--output"), " <OUTPUT>  Output file path (optional)\n",
    "  ", lit("-l"), ", ", lit("--line-by-line"),
    "     Reverse by line instead of the whole content\n",
    "  ", lit("-h"), ", ", lit("--help"), "             Print help\n",
    "  ", lit("-V"), ", ", lit("--version"), "          Print version\n",
]

VERSION = ["flip-text 0.1.3\n"]


def usage(*elements):
    """A usage block: the heading, the program name and the elements after it. An element that
    starts with "--" is an option name (Literal), optionally followed by its placeholder."""
    parts = ["\n\n", ("UsageHeading", "Usage:"), " ", PROG]
    for element in elements:
        if element.startswith("--"):
            name, _, value = element.partition(" ")
            parts += [" ", lit(name)] + ([" " + value] if value else [])
        else:
            parts.append(" " + element)
    return parts


PLAIN_USAGE = usage("[OPTIONS]", "<INPUT>")
GROUP_USAGE = usage(GROUP)
FOOTER = ["\n\nFor more information, try '", lit("--help"), "'.\n"]
LABEL = [("ErrorLabel", "error:"), " "]


def unexpected(arg):
    return LABEL + ["unexpected argument '", invalid(arg), "' found"]


def similar(suggestion):
    return ["\n\n  ", valid("tip:"), " a similar argument exists: '", valid(suggestion), "'"]


def escape(arg):
    return ["\n\n  ", valid("tip:"), " to pass '", invalid(arg), "' as a value, use '",
            valid("-- " + arg), "'"]


def missing_input(*stored):
    return (LABEL + ["the following required arguments were not provided:\n  ",
                     valid("<INPUT>")] + usage(*stored, "<INPUT>") + FOOTER)


def unexpected_value(value, flag):
    return LABEL + ["unexpected value '", invalid(value), "' for '", lit(flag),
                    "' found; no more were expected"]


def repeated(arg):
    return LABEL + ["the argument '", invalid(arg), "' cannot be used multiple times"]


MISSING_OUTPUT_VALUE = (LABEL + ["a value is required for '", invalid("--output <OUTPUT>"),
                                 "' but none was supplied"] + FOOTER)
INVALID_UTF8 = (LABEL + ["invalid UTF-8 was detected in one or more arguments"] + PLAIN_USAGE
                + FOOTER)



def rows(table):
    """The rows of a screen table as (name, arguments, screen, labels): a row may end with the
    CTest labels of the cases made from it (see e2e.py); a row of three has none."""
    return [row if len(row) == 4 else (*row, ()) for row in table]


# Every error screen: (name, arguments after the program name, the screen[, labels]).
ERRORS = [
    ("no_arguments", [], missing_input()),
    ("file_flag_alone", ["-f"], missing_input("--file")),
    ("two_flags_without_input", ["-l", "-f"], missing_input("--line-by-line", "--file")),
    ("output_without_input", ["-o", "out.txt"], missing_input("--output <OUTPUT>")),
    ("separator_alone", ["--"], missing_input()),
    ("similar_long_option", ["--fil", "notes.txt"],
     unexpected("--fil") + similar("--file") + GROUP_USAGE + FOOTER, (VALGRIND,)),
    ("similar_long_option_attached_value", ["--fil=x"],
     unexpected("--fil") + similar("--file") + GROUP_USAGE + FOOTER),
    ("similar_long_option_after_input", ["x", "--fil"],
     unexpected("--fil") + similar("--file") + GROUP_USAGE + FOOTER),
    # 7/10 in exact arithmetic, just above it as computed: suggested.
    ("similar_long_option_borderline", ["--outzz", "x"],
     unexpected("--outzz") + similar("--output") + GROUP_USAGE + FOOTER),
    ("similar_tie_goes_to_help", ["--fel", "x"],
     unexpected("--fel") + similar("--help") + usage("--help", "<INPUT>") + FOOTER),
    ("similar_help_nothing_stored", ["--hlep"],
     unexpected("--hlep") + similar("--help") + usage("--help", "<INPUT>") + FOOTER),
    ("similar_help_after_member", ["-f", "--hlep"],
     unexpected("--hlep") + similar("--help") + usage("--help", GROUP) + FOOTER),
    ("unknown_long_option", ["--zzz"],
     unexpected("--zzz") + escape("--zzz") + PLAIN_USAGE + FOOTER),
    ("unknown_long_option_after_input", ["notes.txt", "--zzz"],
     unexpected("--zzz") + escape("--zzz") + GROUP_USAGE + FOOTER),
    ("unknown_long_option_case", ["--FILE", "x"],
     unexpected("--FILE") + escape("--FILE") + PLAIN_USAGE + FOOTER),
    ("unknown_long_option_before_help", ["--bogus", "--help"],
     unexpected("--bogus") + escape("--bogus") + PLAIN_USAGE + FOOTER),
    ("unknown_short_flag", ["-x"], unexpected("-x") + escape("-x") + PLAIN_USAGE + FOOTER),
    ("unknown_short_capital", ["-F"], unexpected("-F") + escape("-F") + PLAIN_USAGE + FOOTER),
    ("unknown_short_after_flag", ["-f=x"], unexpected("-=") + escape("-=") + PLAIN_USAGE + FOOTER),
    ("unknown_short_drops_pending_output", ["-o", "-x"],
     unexpected("-x") + escape("-x") + PLAIN_USAGE + FOOTER),
    ("unknown_long_drops_pending_output", ["-o", "--zzz"],
     unexpected("--zzz") + escape("--zzz") + PLAIN_USAGE + FOOTER),
    ("surplus_value", ["a", "b"], unexpected("b") + PLAIN_USAGE + FOOTER),
    ("surplus_value_after_separator", ["--", "a", "b"], unexpected("b") + PLAIN_USAGE + FOOTER),
    ("output_without_value", ["-o"], MISSING_OUTPUT_VALUE),
    ("output_empty_value", ["-o", ""], MISSING_OUTPUT_VALUE),
    ("output_value_attached_empty", ["--output="], MISSING_OUTPUT_VALUE),
    ("output_before_help", ["-o", "-h"], MISSING_OUTPUT_VALUE),
    ("flag_repeated_in_cluster", ["-ff", "notes.txt"], repeated("--file") + PLAIN_USAGE + FOOTER),
    ("flag_repeated", ["-f", "-f", "notes.txt"], repeated("--file") + PLAIN_USAGE + FOOTER),
    ("output_repeated", ["-o", "a", "-o", "b", "x"],
     repeated("--output <OUTPUT>") + PLAIN_USAGE + FOOTER),
    ("value_for_flag", ["--file=yes", "notes.txt"],
     unexpected_value("yes", "--file") + usage("--file", "<INPUT>") + FOOTER),
    ("value_for_flag_after_input", ["x", "--file=yes"],
     unexpected_value("yes", "--file") + usage("--file", "<INPUT>") + FOOTER),
    ("empty_value_for_flag", ["--file=", "x"],
     unexpected_value("", "--file") + usage("--file", "<INPUT>") + FOOTER),
    ("value_for_flag_after_member", ["-l", "--file=yes", "x"],
     unexpected_value("yes", "--file") + GROUP_USAGE + FOOTER),
    ("value_for_help", ["--help=x"],
     unexpected_value("x", "--help") + usage("--help", "<INPUT>") + FOOTER),
    ("value_for_help_after_member", ["-f", "--help=x"],
     unexpected_value("x", "--help") + usage("--help", GROUP) + FOOTER),
]

# Arguments that are not valid UTF-8 cannot be passed on every platform.
POSIX_ERRORS = [
    ("input_not_utf8", [b"\xff"], INVALID_UTF8, (VALGRIND,)),
    ("long_option_not_utf8", [b"--fi\xff", "x"],
     unexpected("--fi\ufffd") + similar("--file") + GROUP_USAGE + FOOTER),
    ("short_cluster_not_utf8", [b"-f\xff"],
     unexpected("-\ufffd") + escape("-\ufffd") + PLAIN_USAGE + FOOTER),
    ("unknown_long_drops_pending_input_not_utf8", [b"\xff", "--zzz"],
     unexpected("--zzz") + escape("--zzz") + PLAIN_USAGE + FOOTER),
]
