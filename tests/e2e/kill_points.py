#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Stops a rewrite of a file in place at each of its file-changing system calls and checks that
the user's text survived.

  kill_points.py --binary PATH [--scenario NAME] [--list]

For each scenario of the table, one run under strace lists the calls that change files (opens
that may create or write, writes, reservations, cuts, flushes, renames, removals). Then the
same run is repeated once per listed call with, injected at that call:

  - SIGKILL, which nothing can catch: afterwards one of three things holds: the file holds its
    old text; it holds its whole reversal; or the copy beside it, under its complete name, holds
    the whole reversal. An unfinished copy holds at most a part of it: bytes of the reversal at
    their places, and holes where threads had yet to write.
  - SIGINT, SIGTERM, SIGHUP and SIGQUIT: the process ends by that signal and leaves no copy;
    the file holds its old text when the signal came before the interrupts were held for the
    copy back, and its whole reversal after.
  - EIO and ENOSPC: the run fails with status 1 (or succeeds, when it could still make the
    result another way); a failed run that leaves a copy names it on standard error, and one
    that leaves none has not touched the file.

A last table kills a rewrite of a large file at moments spread over its run, and of a file
large enough for threads at moments alone (strace counts the calls of each thread apart, so the
listing's numbers name no moment of a threaded run). And one run is
stopped (SIGSTOP) where the interrupts are held for the copy back, just before its look at the
file and the file is written over, while another process appends a line to it; then it is
continued: the run fails, the file keeps what it holds, and the copy goes.
"""

import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NAME = "notes.txt"
COPY = re.compile(re.escape(NAME) + r"\.flip-text-(unfinished|reversal)-\d+(-\d+)?$")

# The calls that change a file or a directory.
CHANGING = ("openat", "write", "pwrite64", "fallocate", "ftruncate", "fsync", "fdatasync",
            "rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat",
            "copy_file_range")
# The calls that look at an open file.
LOOKING = ("fstat", "newfstatat", "statx")
# The calls whose first argument is a descriptor.
FD_CALLS = ("write", "pwrite64", "fallocate", "ftruncate", "fsync", "fdatasync",
            "copy_file_range") + LOOKING
# Open flags that may create or change a file.
WRITING_OPEN = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")
SKIPPED = 77  # CTest's skip code

TEXT = "".join(f"line {i}: h\u00e9llo w\u00f6rld \U0001F600\r\n" for i in range(200)).encode()
LARGE = b"".join(f"{i:07d} the quick brown fox jumps over the lazy dog\n".encode()
                 for i in range(60000))  # about 3 MiB: several pieces of the copy
# About 13 MiB: checked and reversed by several threads, which write the copy at its offsets.
THREADED = LARGE * 4 + LARGE[: len(LARGE) // 3]


def reversal(data: bytes, lines: bool) -> bytes:
    text = data.decode()
    if not lines:
        return text[::-1].encode()
    parts = text.split("\n")
    if parts and parts[-1] == "":
        parts.pop()
    return "\n".join(p.removesuffix("\r")[::-1] for p in parts).encode()


# name -> (arguments between the file and the output, contents, injections for every run)
SCENARIOS = {
    "whole": ([], TEXT, []),
    "lines": (["-l"], TEXT, []),
    # No space can be reserved, so no copy failure falls back to a rewrite from memory.
    "lines_without_reservation": (["-l"], TEXT, ["inject=fallocate:error=EOPNOTSUPP"]),
    "whole_large": ([], LARGE, []),
    "whole_threaded": ([], THREADED, []),
}


class Run:
    """One run of the rewrite in a fresh directory, with strace in front of it."""

    def __init__(self, binary: str, scenario: str):
        self.binary, self.scenario = binary, scenario
        self.args, self.old, self.injections = SCENARIOS[scenario]
        self.new = reversal(self.old, "-l" in self.args)

    def start(self, work: str, strace: list):
        with open(os.path.join(work, NAME), "wb") as f:
            f.write(self.old)
        argv = strace + [self.binary, "-f", NAME] + self.args + ["-o", NAME]
        return subprocess.Popen(argv, cwd=work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                preexec_fn=no_core)

    def strace(self, options: list, injections: list = ()) -> list:
        argv = ["strace", "-f", "-qq"] + options
        for injection in self.injections + list(injections):
            argv += ["-e", injection]
        return argv

    def listing(self) -> list:
        """The calls of one undisturbed run, in order: (name, its occurrence, the whole line)."""
        with tempfile.TemporaryDirectory(prefix="flip-kill-") as work:
            log = os.path.join(work, "strace.log")
            trace = "trace=" + ",".join(CHANGING + LOOKING + ("rt_sigprocmask", "close"))
            proc = self.start(work, self.strace(["-o", log, "-e", trace]))
            out, err = proc.communicate(timeout=60)
            if proc.returncode != 0 or read(work, NAME) != self.new:
                sys.exit(f"{self.scenario}: the undisturbed run failed: {err!r}")
            with open(log, encoding="utf-8", errors="replace") as f:
                lines = f.read().splitlines()
        return ours(lines)

    def outcome(self, injections: list, timeout: float = 60):
        with tempfile.TemporaryDirectory(prefix="flip-kill-") as work:
            proc = self.start(work, self.strace(["-o", os.devnull], injections))
            out, err = proc.communicate(timeout=timeout)
            return proc.returncode, err, files(work)


def ours(lines: list) -> list:
    """The calls of a listing on the file, its copies and their directory, in order, each with
    its occurrence among all calls of its name (which an injection counts): calls on other
    descriptors (a sanitizer's own pipes, say) are left out."""
    calls, seen, files_of = [], {}, set()
    for line in lines:
        line = re.sub(r"^\d+ +", "", line)  # the process number of -f
        match = re.match(r"(\w+)\((\w+)?", line)
        if not match or "resumed>" in line:
            continue
        name, first = match.group(1), match.group(2)
        seen[name] = seen.get(name, 0) + 1
        result = re.search(r"= (-?\d+)", line)
        if name == "openat":
            path = re.search(r'"([^"]*)"', line)
            mine = path and (NAME in path.group(1) or path.group(1) == ".")
            if mine and result and int(result.group(1)) >= 0:
                files_of.add(int(result.group(1)))
            if not mine:
                continue
        elif name == "close":
            if first and first.isdigit():
                files_of.discard(int(first))
            continue
        elif name == "rt_sigprocmask":
            if "INT" not in line or "TERM" not in line:
                continue
        elif name in FD_CALLS and not (first and first.isdigit() and int(first) in files_of):
            continue
        calls.append((name, seen[name], line))
    return calls


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def read(work: str, name: str) -> bytes:
    with open(os.path.join(work, name), "rb") as f:
        return f.read()


def files(work: str) -> dict:
    return {name: read(work, name) for name in os.listdir(work)}


def changing(calls: list) -> list:
    """The calls that may change a file: every one of CHANGING but the opens that only read."""
    return [(name, n, line) for name, n, line in calls
            if name in CHANGING and (name != "openat" or WRITING_OPEN.search(line))]


def copies(left: dict) -> dict:
    return {name: data for name, data in left.items() if COPY.match(name)}


def shown(data: bytes) -> str:
    return repr(data[:60]) + (f"... ({len(data)} bytes)" if len(data) > 60 else "")


def is_part(data: bytes, whole: bytes) -> bool:
    """Whether `data` holds bytes of `whole` at their places and nothing else: the threads that
    write a copy at its offsets leave holes, read as NUL bytes, where they had not written."""
    if len(data) > len(whole):
        return False
    block = 1 << 16
    for at in range(0, len(data), block):
        mine = data[at:at + block]
        theirs = whole[at:at + len(mine)]
        if mine != theirs and any(a != b and a != 0 for a, b in zip(mine, theirs)):
            return False
    return True


def outcome_problems(run: Run, left: dict) -> list:
    """What breaks the rule that the text survives, in what a run left behind."""
    problems = []
    now = left.get(NAME)
    for name, data in copies(left).items():
        if "unfinished" in name and not is_part(data, run.new):
            problems.append(f"unfinished copy {name} is not a part of the reversal: {shown(data)}")
        if "reversal" in name and data != run.new:
            problems.append(f"complete copy {name} is not the reversal: {shown(data)}")
    complete = [d for n, d in copies(left).items() if "reversal" in n]
    if now not in (run.old, run.new) and not complete:
        problems.append(f"the file holds neither text and no copy holds the reversal: "
                        f"{shown(now or b'')}")
    return problems


def kill_problems(run: Run, calls: list) -> list:
    problems = []
    for name, n, line in changing(calls):
        status, err, left = run.outcome([f"inject={name}:signal=KILL:when={n}"])
        where = f"SIGKILL at {name} #{n} ({line[:70]})"
        if status != -signal.SIGKILL:
            problems.append(f"{where}: status {status}, stderr {err!r}")
        problems += [f"{where}: {p}" for p in outcome_problems(run, left)]
    return problems


def held_from(calls: list) -> int:
    """The index of the call that holds the interrupts for the copy back: the last block."""
    holds = [i for i, (name, _, line) in enumerate(calls)
             if name == "rt_sigprocmask" and "SIG_BLOCK" in line]
    return holds[-1] if holds else len(calls)


def interrupt_problems(run: Run, calls: list) -> list:
    """Catchable signals stop the run at once before the hold, and wait for the file after."""
    held_from_index = held_from(calls)
    problems = []
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        for index, (name, n, line) in enumerate(calls):
            if (name, n, line) not in changing(calls):
                continue
            status, err, left = run.outcome([f"inject={name}:signal={sig.name}:when={n}"])
            where = f"{sig.name} at {name} #{n} ({line[:70]})"
            want = run.old if index < held_from_index else run.new
            if status != -sig:
                problems.append(f"{where}: status {status}, stderr {err!r}")
            if left.get(NAME) != want:
                problems.append(f"{where}: the file holds {shown(left.get(NAME, b''))}, "
                                f"expected {shown(want)}")
            if copies(left):
                problems.append(f"{where}: left {sorted(copies(left))}")
    return problems


def failure_problems(run: Run, calls: list) -> list:
    problems = []
    for name, n, line in changing(calls):
        if name == "openat":
            continue  # an open that fails is a failure of the run's start, not of a write
        for error in ("EIO", "ENOSPC"):
            status, err, left = run.outcome([f"inject={name}:error={error}:when={n}"])
            where = f"{error} at {name} #{n} ({line[:70]})"
            problems += [f"{where}: {p}" for p in outcome_problems(run, left)]
            kept = copies(left)
            if status == 0:
                if left.get(NAME) != run.new or kept:
                    problems.append(f"{where}: status 0, but the file holds "
                                    f"{shown(left.get(NAME, b''))} beside {sorted(kept)}")
            elif status == 1:
                lines = err.decode(errors="replace").splitlines()
                if len(lines) < 2 or not all(x.startswith("Error: ") for x in lines):
                    problems.append(f"{where}: report {err!r}")
                if not kept and left.get(NAME) != run.old:
                    problems.append(f"{where}: no copy left, but the file changed")
                for copy in kept:
                    if len(lines) != 3 or copy not in lines[2]:
                        problems.append(f"{where}: the report does not name {copy}: {err!r}")
            else:
                problems.append(f"{where}: status {status}, stderr {err!r}")
    return problems


def stopped_process(log: str, proc) -> int:
    """The process number of the traced run once strace's log shows it stopped by SIGSTOP;
    0 if the run ends first (or not within a minute)."""
    deadline = time.monotonic() + 60
    while proc.poll() is None and time.monotonic() < deadline:
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                match = re.search(r"^(\d+) +--- stopped by SIGSTOP ---$", f.read(), re.M)
            if match:
                return int(match.group(1))
        time.sleep(0.01)
    return 0


def changed_meanwhile_problems(run: Run, calls: list) -> list:
    """Another process appends to the file while the run is stopped at the hold of the
    interrupts for the copy back, which comes after the copy is complete and before the run's
    last look at the file."""
    start = held_from(calls)
    if not any(name in LOOKING for name, _, _ in calls[start:]):
        return ["no look at the file after the interrupts are held"]
    name, n, _ = calls[start]
    added = b"appended meanwhile\n"
    with tempfile.TemporaryDirectory(prefix="flip-kill-") as work:
        log = os.path.join(work, "strace.log")
        proc = run.start(work, run.strace(["-o", log],
                                          [f"inject={name}:signal=SIGSTOP:when={n}"]))
        # The run stays stopped until it is continued, however long the append takes.
        stopped = stopped_process(log, proc)
        if stopped:
            with open(os.path.join(work, NAME), "ab") as f:
                f.write(added)
            os.kill(stopped, signal.SIGCONT)
        out, err = proc.communicate(timeout=60)
        left = files(work)
    if not stopped:
        return [f"stopped at {name} #{n}: the run did not stop, status {proc.returncode}"]
    problems = []
    changed = (b"Error: file changed while it was read\nError: Error { kind: UnexpectedEof, "
               b"message: \"file changed while it was read\" }\n")
    if proc.returncode != 1 or err != changed:
        problems.append(f"status {proc.returncode}, stderr {err!r}")
    if left.get(NAME) != run.old + added:
        problems.append(f"the file holds {shown(left.get(NAME, b''))}")
    if copies(left):
        problems.append(f"left {sorted(copies(left))}")
    return [f"appended while stopped at {name} #{n}: {p}" for p in problems]


def moment_problems(run: Run) -> list:
    """SIGKILL at moments spread over one run: the rule holds at any instant."""
    with tempfile.TemporaryDirectory(prefix="flip-kill-") as work:
        began = time.monotonic()
        run.start(work, []).communicate(timeout=120)
        took = time.monotonic() - began
    problems = []
    for fraction in (0.1, 0.3, 0.5, 0.7, 0.9):
        with tempfile.TemporaryDirectory(prefix="flip-kill-") as work:
            proc = run.start(work, [])
            try:
                proc.wait(timeout=took * fraction)
            except subprocess.TimeoutExpired:
                proc.kill()
            proc.communicate()
            problems += [f"SIGKILL after {fraction:.0%} of the run: {p}"
                         for p in outcome_problems(run, files(work))]
    return problems


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--scenario")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    if args.list:
        print("\n".join(SCENARIOS))
        return 0
    if not shutil.which("strace"):
        print("strace is not installed")
        return SKIPPED
    problems = []
    for scenario in [args.scenario] if args.scenario else list(SCENARIOS):
        run = Run(os.path.abspath(args.binary), scenario)
        calls = run.listing()
        if scenario.endswith("_threaded"):
            # strace counts the calls to inject into for each thread apart, so a call's number
            # in the listing names no moment of a threaded run: it is killed at moments instead.
            found = moment_problems(run)
        elif scenario.endswith("_large"):
            found = kill_problems(run, calls) + moment_problems(run)
        else:
            found = (kill_problems(run, calls) + interrupt_problems(run, calls)
                     + failure_problems(run, calls) + changed_meanwhile_problems(run, calls))
        print(f"{scenario}: {len(changing(calls))} file-changing calls, "
              f"{len(found)} problems")
        problems += [f"{scenario}: {p}" for p in found]
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
