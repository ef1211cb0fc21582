#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs a command when a path exists, and reports the test skipped (status 77) otherwise.

  run_if_present.py PATH -- COMMAND...
"""

import os
import subprocess
import sys

SKIPPED = 77


def main() -> int:
    path, separator, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    if separator != "--" or not command:
        print(__doc__)
        return 2
    if not os.path.exists(path) or not command[0] or command[0].endswith("-NOTFOUND"):
        print(f"{path} or {command[0]} is missing; skipped")
        return SKIPPED
    return subprocess.run(command, check=False).returncode


if __name__ == "__main__":
    sys.exit(main())
