#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs end-to-end cases against the built binary.

  run.py --list                          the names of all cases, one a line, each followed by
                                         its labels (separated by spaces)
  run.py --binary PATH --case NAME       one case
  run.py --binary PATH                   every case
  --platform posix|win32                 the cases of that platform (default posix)
  --launcher 'PROGRAM ARGS'              a prefix to start the binary with (an emulator)
  --launcher-argv0 OPTION                the prefix's option that sets the binary's argv[0],
                                         such as qemu-user's -0
  --spawn PATH                           a Windows program that starts the binary the way a
                                         Windows parent does (see win32/spawn.cc)
  --system-text PATH                     a Windows program that prints the system's text for an
                                         error code, for the expected texts of the cases
  --sanitized                            the binary carries a sanitizer runtime: leave out the
                                         cases it cannot run (an address-space limit, which the
                                         runtime's shadow memory exceeds by far)
  --under-qemu                           the binary runs under qemu-user: leave out the cases
                                         it cannot run (an address-space limit, which the
                                         emulator's own 128 MiB code buffer exceeds)
"""

import argparse
import importlib
import os
import pkgutil
import functools
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
from e2e import run_case  # noqa: E402


def all_cases() -> list:
    table = []
    for module in sorted(m.name for m in pkgutil.iter_modules(cases.__path__)):
        table += importlib.import_module(f"cases.{module}").CASES
    names = [c.name for c in table]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        sys.exit(f"duplicate case names: {sorted(duplicates)}")
    return table


def program_system_text(launcher: list, helper: str):
    """The system's text for a code, as the program under test shows it."""
    @functools.cache
    def text(code: int) -> str:
        out = subprocess.run(launcher + [helper, str(code)], stdin=subprocess.DEVNULL,
                             capture_output=True, check=True).stdout
        return out.decode("utf-8")
    return text


def loop_devices_usable() -> bool:
    if not shutil.which("mkfs.ext2") or not shutil.which("losetup"):
        return False
    return subprocess.run(["losetup", "-f"], capture_output=True).returncode == 0


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--launcher", default="")
    parser.add_argument("--launcher-argv0", default="")
    parser.add_argument("--platform", default="posix", choices=("posix", "win32"))
    parser.add_argument("--sanitized", action="store_true")
    parser.add_argument("--under-qemu", action="store_true")
    parser.add_argument("--spawn")
    parser.add_argument("--system-text")
    args = parser.parse_args()

    table = [c for c in all_cases() if args.platform in c.platforms]
    if args.sanitized or args.under_qemu:
        table = [c for c in table if not c.address_space_limit]
    # Mounting a small file system takes the rights of root, and an image of one a free loop
    # device and its mkfs.
    if os.geteuid() != 0:
        table = [c for c in table if not c.small_disk]
    if not loop_devices_usable():
        table = [c for c in table if c.small_disk_type == "tmpfs"]
    if args.list:
        print("\n".join(" ".join((c.name,) + c.labels) for c in table))
        return 0
    if args.case:
        table = [c for c in table if c.name == args.case]
        if not table:
            sys.exit(f"no case named {args.case}")
    launcher = shlex.split(args.launcher)
    system_text = (program_system_text(launcher, args.system_text) if args.system_text
                   else os.strerror)
    failed = 0
    for case in table:
        problems = run_case(case, os.path.abspath(args.binary), launcher, args.platform,
                            system_text, spawn=args.spawn, launcher_argv0=args.launcher_argv0)
        if problems:
            failed += 1
            print(f"FAIL {case.name}\n  args: {case.args!r}\n  " + "\n  ".join(problems))
        elif not args.case:
            print(f"ok   {case.name}")
    print(f"{len(table) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
