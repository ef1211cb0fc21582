#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the gathered release: its folder holds every package and archive of it and
SHA256SUMS, which lists each of them once and nothing else, and `sha256sum -c` accepts it; each name carries the release (version and
revision), which CHANGELOG.md names; each Linux archive holds the installed tree under a folder
of its own name, with the program hardened, stripped and statically linked (and working, run
natively or, for another processor, under qemu-user where it is installed).

  check_release.py --dir DIR --release VERSION-REVISION --changelog CHANGELOG.md
                   --scratch DIR FILE...
"""

import argparse
import os
import platform
import re
import shutil
import subprocess
import sys
import tarfile

import elf_hardening

# The files every Linux archive holds under its folder, besides the program.
ARCHIVE_FILES = ["share/man/man1/flip-text.1", "share/bash-completion/completions/flip-text",
                 "share/zsh/site-functions/_flip-text",
                 "share/fish/vendor_completions.d/flip-text.fish",
                 "share/doc/flip-text/README.md", "share/doc/flip-text/PERFORMANCE.md",
                 "share/doc/flip-text/LICENSE", "share/doc/flip-text/CHANGELOG.md"]
ELF_MACHINES = {0x3e: "x86_64", 0xb7: "aarch64"}


def check_sums(directory: str, files: list) -> list:
    path = os.path.join(directory, "SHA256SUMS")
    if not os.path.isfile(path):
        return ["there is no SHA256SUMS"]
    listed = [line.partition("  ")[2] for line in open(path).read().splitlines()]
    failures = [] if listed == files else [f"SHA256SUMS lists {listed}, expected {files}"]
    held = sorted(os.listdir(directory))
    if held != sorted(files + ["SHA256SUMS"]):
        failures.append(f"{directory} holds {held}, expected the files and SHA256SUMS")
    done = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=directory,
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        failures.append(f"sha256sum -c SHA256SUMS fails:\n{done.stdout}{done.stderr}")
    return failures


def check_changelog(path: str, release: str) -> list:
    """The release is one CHANGELOG.md names: released, or the one its [Unreleased] becomes."""
    text = open(path, encoding="utf-8").read()
    named = re.search(rf"^## \[{re.escape(release)}\] - \d{{4}}-\d\d-\d\d$", text, re.MULTILINE)
    coming = re.search(rf"^## \[Unreleased\]\n\nTo be released as {re.escape(release)}\.$",
                       text, re.MULTILINE)
    return [] if named or coming else [f"CHANGELOG.md does not name the release {release}"]


def check_archive(path: str, scratch: str) -> list:
    folder = os.path.basename(path)[:-len(".tar.gz")]
    root = os.path.join(scratch, folder)
    with tarfile.open(path) as archive:
        tops = {name.split("/")[0] for name in archive.getnames()}
        if tops != {folder}:
            return [f"{path} holds {sorted(tops)}, not the one folder {folder}"]
        archive.extractall(scratch)
    failures = [f"{path} lacks {name}" for name in ARCHIVE_FILES
                if not os.path.isfile(os.path.join(root, name))]
    binary = os.path.join(root, "bin", "flip-text")
    if not os.access(binary, os.X_OK):
        return failures + [f"{path} lacks an executable bin/flip-text"]
    failures += elf_hardening.faults(binary, dynamic=False)
    machine = ELF_MACHINES.get(int.from_bytes(open(binary, "rb").read(20)[18:20], "little"))
    # Run where this machine can: natively, or under qemu-user for another processor.
    launcher = [] if machine == platform.machine() else [f"qemu-{machine}"]
    if not launcher or shutil.which(launcher[0]):
        done = subprocess.run(launcher + [binary, "Hello, world!"], capture_output=True,
                              check=False)
        if (done.returncode, done.stdout, done.stderr) != (0, b"!dlrow ,olleH\n", b""):
            failures.append(f"the program of {path} gave {done}")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--dir", "--release", "--changelog", "--scratch"):
        parser.add_argument(option, required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    os.makedirs(args.scratch)
    failures = check_sums(args.dir, args.files) + check_changelog(args.changelog, args.release)
    failures += [f"{name} does not carry the release {args.release}" for name in args.files
                 if args.release not in name]
    for name in args.files:
        if name.endswith(".tar.gz"):
            failures += check_archive(os.path.join(args.dir, name), args.scratch)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
