#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Completes a table of command lines with a completion script, in the shell it is written for.

  check_completion.py --shell bash|zsh|fish --program PATH --script FILE [--bash-completion FILE]

bash and zsh run interactively on a pseudo-terminal: each line is typed, Tab pressed, and a
probe bound in place of the completion prints the candidates that the script produced. fish
completes each line with `complete -C`. With --bash-completion, bash loads that library first,
so the script runs on its helpers. The lines run in a scratch directory holding a few files.
"""

import argparse
import os
import pty
import select
import shlex
import subprocess
import sys
import tempfile
import time

OPTIONS = ["-f", "--file", "-o", "--output", "-l", "--line-by-line", "-h", "--help",
           "-V", "--version"]
NOTES = ["notes.md", "notes.txt"]
FILES = NOTES + ["other"]

# Each case: the line as typed before Tab, and the candidates expected, in any order; a dict
# where the shells differ, keyed by shell.
CASES = [
    # Options, leaving out those already given (each may occur once).
    ("--li", ["--line-by-line"]),
    ("-", OPTIONS),
    ("--", ["--file", "--output", "--line-by-line", "--help", "--version"]),
    ("-f --f", []),
    ("-fl --", ["--output", "--help", "--version"]),
    ("--output=x -", [o for o in OPTIONS if o not in ("-o", "--output")]),
    ("-onotes.txt -", [o for o in OPTIONS if o not in ("-o", "--output")]),
    # The value of -o/--output is a file name, in every spelling.
    ("-o no", NOTES),
    ("--output no", NOTES),
    ("--output=no", {"bash": NOTES, "zsh": NOTES,
                     "fish": ["--output=notes.md", "--output=notes.txt"]}),
    ("--output=", {"bash": FILES, "zsh": FILES,
                   "fish": ["--output=notes.md", "--output=notes.txt", "--output=other"]}),
    ("-fo no", NOTES),
    ("-o out.txt no", []),
    # INPUT is a file name once -f is given, and plain text otherwise.
    ("-f no", NOTES),
    ("--file no", NOTES),
    ("-lf no", NOTES),
    ("no", []),
    ("-of no", []),
    ("-f notes.txt no", []),
    ("-f 'a b' no", []),
    ("-f -- no", NOTES),
    ("-- --li", []),
    ("-f -- --li", []),
    # The target of a redirection is a file name; a redirection is neither INPUT nor an option.
    ("hello > no", NOTES),
    ("hello >no", NOTES),
    ("hello >> no", NOTES),
    ("hello 2> no", NOTES),
    ("-f notes.txt > no", NOTES),
    ("-f 2>/dev/null no", NOTES),
    ("-f 2> errors.txt no", NOTES),
    ("-f < notes.txt no", NOTES),
    ("> out.txt -f no", NOTES),
    ("-o out.txt 2>/dev/null no", []),
]

# With bash-completion loaded, its helpers also complete the names of variables.
LIBRARY_CASES = [
    ("$HOM", ["$HOME"]),
    ("-f $HOM", ["$HOME"]),
]


class Terminal:
    """An interactive shell on a pseudo-terminal, answering each Tab through a probe that
    prints the candidates between STX and ETX, separated by US."""

    def __init__(self, argv: list, cwd: str, env: dict):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        self.pending = b""

    def send(self, text: str):
        os.write(self.fd, text.encode())

    def read_until(self, marker: bytes, timeout: float = 20) -> bytes:
        deadline = time.monotonic() + timeout
        while marker not in self.pending and time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    self.pending += os.read(self.fd, 4096)
                except OSError:
                    break
        if marker not in self.pending:
            raise TimeoutError(f"no {marker!r} from the shell; it wrote {self.pending!r}")
        head, _, self.pending = self.pending.partition(marker)
        return head

    def complete(self, line: str) -> list:
        self.send(line + "\t")
        head = self.read_until(b"\x03")
        replies = head.rpartition(b"\x02")[2].decode()
        # Ctrl-U empties the line for the next case.
        self.send("\x15")
        return [r for r in replies.split("\x1f") if r]

    def close(self):
        self.send("\x15exit\n")
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def bash_terminal(program: str, script: str, library: str, cwd: str, env: dict) -> Terminal:
    terminal = Terminal([program, "--norc", "--noprofile", "-i"], cwd, env)
    load = f"source {shlex.quote(library)}; " if library else ""
    terminal.send(
        "PS1= PS2=; bind 'set enable-bracketed-paste off'\n"
        f"{load}source {shlex.quote(script)}\n"
        "_probe_function=$(complete -p flip-text | sed -n 's/.*-F \\([^ ]*\\) .*/\\1/p')\n"
        "_probe() { \"$_probe_function\" \"$@\"; local IFS=$'\\x1f';"
        " printf '\\x02%s\\x03' \"${COMPREPLY[*]}\" >/dev/tty; COMPREPLY=(); }\n"
        "complete -F _probe flip-text; echo $'\\x04'\"$_probe_function\"$'\\x04'\n")
    terminal.read_until(b"\x04")
    function = terminal.read_until(b"\x04").decode()
    if not function.startswith("_"):
        raise RuntimeError(f"flip-text has no completion function: {function!r}")
    return terminal


def zsh_terminal(program: str, script: str, cwd: str, env: dict) -> Terminal:
    terminal = Terminal([program, "-f", "-i"], cwd, env)
    # compadd is wrapped to collect what the completion adds, except where the caller itself
    # asks for the matches only (-O, -A, -D).
    terminal.send(
        "PS1= PS2= RPS1=; unset zle_bracketed_paste\n"
        f"fpath=({shlex.quote(os.path.dirname(script))} $fpath)\n"
        "autoload -Uz compinit && compinit -u -D\n"
        "typeset -ga _probe_found\n"
        "compadd() {\n"
        "  if (( ${@[(I)-[OAD]*]} )); then builtin compadd \"$@\"; return; fi\n"
        "  local -a found; builtin compadd -O found \"$@\"; _probe_found+=(\"${found[@]}\")\n"
        "  (( $#found ))\n"
        "}\n"
        "_probe() { _probe_found=(); _main_complete;"
        " print -rn -- $'\\x02'${(pj:\\x1f:)_probe_found}$'\\x03' >/dev/tty; }\n"
        "zle -C probe complete-word _probe; bindkey '^I' probe\n"
        "print -r -- $'\\x04'${_comps[flip-text]}$'\\x04'\n")
    terminal.read_until(b"\x04")
    function = terminal.read_until(b"\x04").decode()
    if function != "_flip-text":
        raise RuntimeError(f"flip-text completes with {function!r}, not _flip-text")
    return terminal


class Fish:
    def __init__(self, program: str, script: str, cwd: str, env: dict):
        self.program, self.script, self.cwd, self.env = program, script, cwd, env

    def complete(self, line: str) -> list:
        command = f"source {shlex.quote(self.script)}; complete -C {shlex.quote(line)}"
        done = subprocess.run([self.program, "--no-config", "-c", command], cwd=self.cwd,
                              env=self.env, capture_output=True, text=True, check=False)
        if done.returncode != 0 or done.stderr:
            raise RuntimeError(f"fish failed on {line!r}: {done.returncode} {done.stderr!r}")
        return [reply.split("\t")[0] for reply in done.stdout.split("\n") if reply]

    def close(self):
        pass


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True, choices=["bash", "zsh", "fish"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--bash-completion", default="")
    args = parser.parse_args()
    script = os.path.abspath(args.script)
    failures = []

    with tempfile.TemporaryDirectory() as scratch:
        for name in FILES:
            open(os.path.join(scratch, name), "w").close()
        env = {"PATH": "/usr/bin:/bin", "HOME": scratch, "TERM": "dumb", "LC_ALL": "C.UTF-8",
               "INPUTRC": "/dev/null"}
        if args.shell == "bash":
            shell = bash_terminal(args.program, script, args.bash_completion, scratch, env)
        elif args.shell == "zsh":
            shell = zsh_terminal(args.program, script, scratch, env)
        else:
            shell = Fish(args.program, script, scratch, env)

        cases = CASES + (LIBRARY_CASES if args.bash_completion else [])
        for typed, expected in cases:
            if isinstance(expected, dict):
                expected = expected[args.shell]
            line = f"flip-text {typed}"
            replies = shell.complete(line)
            if sorted(replies) != sorted(expected):
                failures.append(f"{line!r}: expected {sorted(expected)}, got {sorted(replies)}")
        shell.close()

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
