#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the console examples of the README and of the manual page, and compares what each
command prints, standard output and standard error together, with the lines that follow it.

  check_examples.py --binary FLIP_TEXT --readme README.md --page PAGE --groff GROFF

An example is a `$ ` line and the output lines under it. The README's are its ```console
blocks; the page's are the indented blocks of its EXAMPLES section, as groff renders them. Each
document's examples run in order in one scratch directory, each command under bash with the
program first on PATH, no terminal and no colour variables.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

PAGE_EXAMPLE_INDENT = 14


def examples_of_lines(lines: list) -> list:
    """The (command, expected output) pairs of consecutive lines of a console transcript."""
    examples = []
    for line in lines:
        if line.startswith("$ "):
            examples.append((line[2:], ""))
        elif examples:
            command, output = examples[-1]
            examples[-1] = (command, output + line + "\n")
    return examples


def readme_examples(path: str) -> list:
    text = open(path, encoding="utf-8").read()
    examples = []
    for block in re.findall(r"^```console\n(.*?)^```$", text, re.MULTILINE | re.DOTALL):
        examples += examples_of_lines(block.rstrip("\n").split("\n"))
    return examples


def page_examples(page: str, groff: str) -> list:
    rendered = subprocess.run([groff, "-man", "-Tascii", "-P-cbou", "-rLL=200n", page],
                              capture_output=True, text=True, check=True).stdout
    lines = rendered.split("\n")
    section = lines[lines.index("EXAMPLES") + 1:]
    section = section[:next(i for i, line in enumerate(section) if re.match(r"^\S", line))]
    examples, block = [], []
    for line in section + [""]:
        if line.startswith(" " * PAGE_EXAMPLE_INDENT):
            block.append(line[PAGE_EXAMPLE_INDENT:])
        elif block:
            examples += examples_of_lines(block)
            block = []
    return examples


def run_examples(name: str, examples: list, binary: str) -> list:
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        env = {"PATH": f"{os.path.dirname(os.path.abspath(binary))}:/usr/bin:/bin",
               "HOME": scratch, "LC_ALL": "C.UTF-8"}
        for command, expected in examples:
            done = subprocess.run(["bash", "-c", command], cwd=scratch, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, check=False)
            found = done.stdout.decode("utf-8", "replace")
            if found != expected:
                failures.append(f"{name}: $ {command}\n  expected {expected!r}\n  got      "
                                f"{found!r}")
    if not examples:
        failures.append(f"{name} has no examples")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--binary", "--readme", "--page", "--groff"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    failures = (run_examples("README", readme_examples(args.readme), args.binary)
                + run_examples("manual page", page_examples(args.page, args.groff), args.binary))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
