#!/usr/bin/env python3
"""Sources the bash completion file and completes a table of command lines with it.

  check_completion.py --script FILE [--bash BASH]

Each case is the words of a command line, the last being the word under the cursor, and the
replies expected, in any order. The cases run in a scratch directory holding a few files.
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

OPTIONS = ["-f", "--file", "-o", "--output", "-l", "--line-by-line", "-h", "--help",
           "-V", "--version"]
NOTES = ["notes.md", "notes.txt"]

CASES = [
    # Options, leaving out those already given (each may occur once).
    (["--li"], ["--line-by-line"]),
    (["-"], OPTIONS),
    (["--"], ["--file", "--output", "--line-by-line", "--help", "--version"]),
    (["-f", "--f"], []),
    (["-fl", "--"], ["--output", "--help", "--version"]),
    (["--output=x", "-"], ["-f", "--file", "-l", "--line-by-line", "-h", "--help", "-V",
                           "--version"]),
    # The value of -o/--output is a file name, in every spelling.
    (["-o", "no"], NOTES),
    (["--output", "no"], NOTES),
    (["--output", "=", "no"], NOTES),
    (["--output", "="], NOTES + ["other"]),
    (["-o", "=", "no"], NOTES),
    (["-fo", "no"], NOTES),
    (["-o", "out.txt", "no"], []),
    # INPUT is a file name once -f is given, and plain text otherwise.
    (["-f", "no"], NOTES),
    (["--file", "no"], NOTES),
    (["-lf", "no"], NOTES),
    (["no"], []),
    (["-of", "no"], []),
    (["-f", "notes.txt", "no"], []),
    (["-f", "--", "no"], NOTES),
    (["--", "--li"], []),
    (["-f", "--", "--li"], []),
]


def run_bash(bash: str, script: str, body: str, cwd: str) -> subprocess.CompletedProcess:
    command = f"source {shlex.quote(script)}\n{body}"
    return subprocess.run([bash, "--norc", "--noprofile", "-c", command], cwd=cwd,
                          capture_output=True, text=True, check=False)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--bash", default="bash")
    args = parser.parse_args()
    script = os.path.abspath(args.script)
    failures = []

    with tempfile.TemporaryDirectory() as scratch:
        for name in NOTES + ["other"]:
            open(f"{scratch}/{name}", "w").close()

        registered = run_bash(args.bash, script, "complete -p flip-text", scratch)
        words = registered.stdout.split()
        if registered.returncode != 0 or "-F" not in words or words[-1] != "flip-text":
            print(f"flip-text has no completion function: {registered.stdout!r} "
                  f"{registered.stderr!r}")
            return 1
        function = words[words.index("-F") + 1]

        for typed, expected in CASES:
            line = ["flip-text"] + typed
            body = (f"COMP_WORDS=({' '.join(shlex.quote(w) for w in line)})\n"
                    f"COMP_CWORD={len(line) - 1}\n"
                    f"{function}\n"
                    'printf "%s\\n" "${COMPREPLY[@]}"\n')
            done = run_bash(args.bash, script, body, scratch)
            replies = [r for r in done.stdout.split("\n") if r]
            if done.returncode != 0 or done.stderr or sorted(replies) != sorted(expected):
                failures.append(f"{shlex.join(line)!r}: expected {sorted(expected)}, got "
                                f"{sorted(replies)} (status {done.returncode}, "
                                f"stderr {done.stderr!r})")

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
