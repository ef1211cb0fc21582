#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the console probe under Wine with its standard streams on a pseudo-terminal, where Wine
provides a console, and on pipes, and checks what the console calls did; then shows an error
screen of the program itself on that console, in each of the three writer modes.

  console_probe_test.py PROBE PROGRAM WINE...

WINE... is the command that starts a Windows program (the loader, and what comes before it).

Wine's console host redraws what it is given (cursor hiding, CR LF, wrapping at 80 columns,
lines repainted from their start), so text on the console is checked on a small screen model
rather than byte for byte.
"""

import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import tty

LONG_TEXT = "a" + ("x" * 4095 + "\u00e9" + "x" * 4903)  # the probe's text, without its line feed
CSI = re.compile(r"\x1b\[([0-9;?]*)([@-~])")


def screen_text(data: bytes) -> str:
    """The characters left on a screen of unlimited lines once `data` is written to it, the
    lines joined without breaks. Knows what Wine's console host sends: text, CR, LF, erasing to
    the end of the line and moving the cursor forward; other sequences change nothing here."""
    lines, row, col = [[]], 0, 0
    text = data.decode("utf-8")
    i = 0
    while i < len(text):
        c = text[i]
        sequence = CSI.match(text, i)
        if sequence:
            params, final = sequence.groups()
            if final == "K":
                del lines[row][col:]
            elif final == "C":
                col += int(params or 1)
            i = sequence.end()
            continue
        if c == "\r":
            col = 0
        elif c == "\n":
            row += 1
            if row == len(lines):
                lines.append([])
        else:
            line = lines[row]
            line.extend(" " * (col + 1 - len(line)))
            line[col] = c
            col += 1
        i += 1
    return "".join("".join(line) for line in lines)


def read_until_closed(master: int) -> bytes:
    """What a pseudo-terminal's master side receives until its last slave is closed."""
    received = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the last slave is closed
            break
        if not chunk:
            break
        received += chunk
    return received


def run_program(wine: list, program: str, env: dict) -> bytes:
    """What the terminal on standard error receives from "PROGRAM -x" while standard output is
    a pipe, so that escape processing cannot be switched on for both streams."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR", "TERM", "CI")}
    proc = subprocess.Popen([*wine, program, "-x"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=slave, env={**environment, **env})
    os.close(slave)
    received = read_until_closed(master)
    os.close(master)
    if proc.wait(timeout=60) != 2:
        sys.exit(f"the program ended with status {proc.returncode}")
    return received


X_PLAIN = ("error: unexpected argument '-x' found\n\n"
           "  tip: to pass '-x' as a value, use '-- -x'\n\n"
           "Usage: flip-text.exe [OPTIONS] <INPUT>\n\n"
           "For more information, try '--help'.\n")
X_STYLED = ("\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '\x1b[33m-x\x1b[0m' found\n\n"
            "  \x1b[32mtip:\x1b[0m to pass '\x1b[33m-x\x1b[0m' as a value, use "
            "'\x1b[32m-- -x\x1b[0m'\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text.exe\x1b[0m [OPTIONS] <INPUT>\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n")


def wine_console_bytes(text: str) -> bytes:
    """Text as Wine's console host passes it on when it redraws nothing: framed by hiding and
    showing the cursor, each line feed as CR LF."""
    return b"\x1b[?25l" + text.replace("\n", "\r\n").encode() + b"\x1b[?25h"


def check_program(wine: list, program: str) -> list:
    problems = []
    # TERM unset: the console-attributes writer; the colours become Wine's own sequences for
    # the attributes it sets, bold has no attribute, and the text is the plain screen.
    shown = run_program(wine, program, {})
    if screen_text(shown) != X_PLAIN.replace("\n", ""):
        problems.append(f"console attributes: text {screen_text(shown)!r}")
    for run in (b"\x1b[31merror:", b"\x1b[33m-x", b"\x1b[32mtip:"):
        if run not in shown:
            problems.append(f"console attributes: no {run!r} in {shown!r}")
    if b"\x1b[1m" in shown:
        problems.append(f"console attributes: bold sequence passed on: {shown!r}")
    # TERM names a terminal that reads sequences: they pass as they are.
    for env, text in (({"TERM": "xterm"}, X_STYLED), ({"NO_COLOR": "1"}, X_PLAIN)):
        shown = run_program(wine, program, env)
        if shown != wine_console_bytes(text):
            problems.append(f"{env}: got {shown!r}")
    return problems


def run(wine: list, probe: str, on_terminal: tuple) -> tuple:
    """Runs the probe with the named streams on one pseudo-terminal and the others on pipes;
    returns its report as a dict and what the terminal and the stdout pipe received."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    received = bytearray()
    reader = threading.Thread(target=lambda: received.extend(read_until_closed(master)),
                              daemon=True)
    reader.start()
    with tempfile.TemporaryDirectory() as work:
        report = os.path.join(work, "report.txt")
        proc = subprocess.run(
            [*wine, probe, "Z:" + report.replace("/", "\\")], stdin=subprocess.DEVNULL,
            stdout=slave if "stdout" in on_terminal else subprocess.PIPE,
            stderr=slave if "stderr" in on_terminal else subprocess.PIPE, timeout=60)
        os.close(slave)
        reader.join(timeout=10)
        os.close(master)
        if proc.returncode != 0:
            sys.exit(f"probe failed with status {proc.returncode}: {proc.stderr!r}")
        with open(report, encoding="utf-8") as f:
            results = dict(line.split(": ", 1) for line in f.read().splitlines())
    return results, bytes(received), proc.stdout or b""


def failed_with(code: int):
    return lambda value: value.startswith("failed, ") and value.endswith(f"(os error {code})")


def equals(expected: str):
    return lambda value: value == expected


def is_word(value: str) -> bool:
    return re.fullmatch(r"0x[0-9a-f]{4}", value) is not None


# What each report line must show, per arrangement of the streams.
CASES = [
    (("stdout", "stderr"), {
        "terminal": equals("console"),
        "escape processing": equals("ok"),
        "attributes": is_word,
        "set attribute": equals("ok"),
        "attributes after set": equals("0x001e"),
        "long text": equals("ok"),
        "colour writer": equals("ok"),
    }),
    # The switch covers both streams: the pipe on standard error makes it fail.
    (("stdout",), {
        "terminal": equals("console"),
        "escape processing": failed_with(6),
        "attributes": is_word,
        "long text": equals("ok"),
        "colour writer": equals("ok"),
    }),
    ((), {
        "terminal": equals("none"),
        "escape processing": failed_with(6),
        "attributes": failed_with(6),
        "set attribute": failed_with(6),
        "long text": equals("ok"),
        "colour writer": failed_with(6),
    }),
]


def main() -> int:
    probe, program, wine = sys.argv[1], sys.argv[2], sys.argv[3:]
    problems = check_program(wine, program)
    for on_terminal, expected in CASES:
        where = "terminal: " + (", ".join(on_terminal) or "none")
        results, terminal, piped = run(wine, probe, on_terminal)
        for name, check in expected.items():
            if not check(results.get(name, "<missing>")):
                problems.append(f"{where}: {name}: got {results.get(name)!r}")
        if "stdout" in on_terminal:
            # The long text arrives whole, its characters intact across the console chunks;
            # the colour writer's red run comes out as Wine's own colour sequence.
            shown = screen_text(terminal)
            if LONG_TEXT not in shown:
                problems.append(f"{where}: long text not shown intact")
            if b"\x1b[31merror:" not in terminal:
                problems.append(f"{where}: no red run before 'error:': {terminal[-200:]!r}")
        elif piped != (LONG_TEXT + "\n").encode():  # bytes unchanged; the colour writer wrote none
            problems.append(f"{where}: pipe received {piped[:40]!r}...{piped[-40:]!r}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
