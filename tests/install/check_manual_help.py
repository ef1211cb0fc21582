#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares the manual page, as groff renders it, with the built program's help screen and
version line: the same options in the same order, each with its one-line help text as the
first line of its paragraph, every positional argument described, and the same version.

  check_manual_help.py --binary FLIP_TEXT --page PAGE --groff GROFF
"""

import argparse
import re
import subprocess
import sys

HELP_OPTION = re.compile(r"^  (?:(-\S), )?(--\S+)(?: <(\S+)>)?  +(\S.*)$")
HELP_POSITIONAL = re.compile(r"^  <(\S+)>  +\S")
PAGE_TAG = re.compile(r"^ {7}(\S.*)$")


def run(command: list) -> str:
    done = subprocess.run(command, capture_output=True, text=True, check=True,
                          env={"NO_COLOR": "1", "PATH": "/usr/bin:/bin"})
    return done.stdout


def help_screen(binary: str):
    options, positionals = [], []
    for line in run([binary, "--help"]).split("\n"):
        if match := HELP_OPTION.match(line):
            short, long, value, text = match.groups()
            tag = ", ".join(name for name in (short, long) if name)
            options.append((tag + (f" {value}" if value else ""), text))
        elif match := HELP_POSITIONAL.match(line):
            positionals.append(match.group(1))
    return options, positionals


def page_options(lines: list):
    """The entries of the OPTIONS section: each tag with the first line of its paragraph."""
    start, end = lines.index("OPTIONS"), lines.index("EXIT STATUS")
    section = lines[start + 1:end]
    entries = []
    for i, line in enumerate(section):
        match = PAGE_TAG.match(line)
        if match and i + 1 < len(section):
            entries.append((match.group(1), section[i + 1].strip()))
    return entries, section


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--binary", "--page", "--groff"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    rendered = run([args.groff, "-man", "-Tascii", "-P-cbou", "-rLL=200n", args.page])
    lines = rendered.split("\n")
    entries, section = page_options(lines)
    options, positionals = help_screen(args.binary)
    failures = []

    listed = [entry for entry in entries if entry[0].startswith("-")]
    if listed != options:
        failures.append(f"the page lists {listed},\nthe help screen {options}")
    if not options:
        failures.append("the help screen lists no options")
    for name in positionals:
        if not any(line.startswith(f"       {name} ") for line in section):
            failures.append(f"the page does not describe {name}")

    version = run([args.binary, "--version"]).strip()
    footer = [line for line in lines if line.strip()][-1]
    if not footer.startswith(version + " "):
        failures.append(f"the page's footer {footer!r} does not name {version!r}")

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
