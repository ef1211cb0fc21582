#!/usr/bin/env python3
"""Installs a build tree into a scratch prefix and checks what lands there.

  check_install.py --cmake CMAKE --build-dir DIR --page PAGE --completion FILE --scratch DIR
"""

import argparse
import os
import shutil
import subprocess
import sys


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--cmake", "--build-dir", "--page", "--completion", "--scratch"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    prefix = os.path.join(args.scratch, "prefix")
    shutil.rmtree(args.scratch, ignore_errors=True)
    subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)

    failures = []
    copies = {"share/man/man1/flip-text.1": args.page,
              "share/bash-completion/completions/flip-text": args.completion}
    for installed, source in copies.items():
        path = os.path.join(prefix, installed)
        if not os.path.isfile(path):
            failures.append(f"{installed} is not installed")
        elif open(path, "rb").read() != open(source, "rb").read():
            failures.append(f"{installed} differs from {source}")

    binary = os.path.join(prefix, "bin", "flip-text")
    if not os.access(binary, os.X_OK):
        failures.append("bin/flip-text is not installed as an executable")
    else:
        done = subprocess.run([binary, "Hello, world!"], capture_output=True, check=False)
        if (done.returncode, done.stdout, done.stderr) != (0, b"!dlrow ,olleH\n", b""):
            failures.append(f"the installed binary gave {done}")

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
