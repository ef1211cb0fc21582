#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Installs a build tree into a scratch prefix and checks what lands there.

  check_install.py --cmake CMAKE --build-dir DIR --page PAGE --completion-dir DIR --scratch DIR
                   [--launcher 'PROGRAM ARGS']   a prefix to start the program with (an emulator)
"""

import argparse
import os
import shlex
import shutil
import subprocess
import sys


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--cmake", "--build-dir", "--page", "--completion-dir", "--scratch"):
        parser.add_argument(option, required=True)
    parser.add_argument("--launcher", default="")
    args = parser.parse_args()

    prefix = os.path.join(args.scratch, "prefix")
    shutil.rmtree(args.scratch, ignore_errors=True)
    subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)

    failures = []
    completion = args.completion_dir
    copies = {"share/man/man1/flip-text.1": args.page,
              "share/bash-completion/completions/flip-text": f"{completion}/flip-text.bash",
              "share/zsh/site-functions/_flip-text": f"{completion}/_flip-text",
              "share/fish/vendor_completions.d/flip-text.fish": f"{completion}/flip-text.fish"}
    top = os.path.dirname(completion)
    copies.update({f"share/doc/flip-text/{name}": os.path.join(top, name)
                   for name in ("README.md", "PERFORMANCE.md", "LICENSE", "CHANGELOG.md")})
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
        done = subprocess.run(shlex.split(args.launcher) + [binary, "Hello, world!"],
                              capture_output=True, check=False)
        if (done.returncode, done.stdout, done.stderr) != (0, b"!dlrow ,olleH\n", b""):
            failures.append(f"the installed binary gave {done}")

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
