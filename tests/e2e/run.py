#!/usr/bin/env python3
"""Runs end-to-end cases against the built binary.

  run.py --list                          the names of all cases
  run.py --binary PATH --case NAME       one case
  run.py --binary PATH                   every case
  --launcher 'PROGRAM ARGS'              a prefix to start the binary with (an emulator)
  --sanitized                            the binary carries a sanitizer runtime: leave out the
                                         cases it cannot run (an address-space limit, which the
                                         runtime's shadow memory exceeds by far)
"""

import argparse
import importlib
import os
import pkgutil
import shlex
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


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary")
    parser.add_argument("--case")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--launcher", default="")
    parser.add_argument("--platform", default="posix", choices=("posix", "win32"))
    parser.add_argument("--sanitized", action="store_true")
    args = parser.parse_args()

    table = [c for c in all_cases() if args.platform in c.platforms]
    if args.sanitized:
        table = [c for c in table if not c.address_space_limit]
    if args.list:
        print("\n".join(c.name for c in table))
        return 0
    if args.case:
        table = [c for c in table if c.name == args.case]
        if not table:
            sys.exit(f"no case named {args.case}")
    failed = 0
    for case in table:
        problems = run_case(case, os.path.abspath(args.binary), shlex.split(args.launcher),
                            args.platform, os.strerror)
        if problems:
            failed += 1
            print(f"FAIL {case.name}\n  args: {case.args!r}\n  " + "\n  ".join(problems))
        elif not args.case:
            print(f"ok   {case.name}")
    print(f"{len(table) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
