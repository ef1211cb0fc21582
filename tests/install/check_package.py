#!/usr/bin/env python3
"""Builds the Debian package of a build tree, unpacks it into a scratch root with dpkg -x, and
checks its metadata and the installed program.

  check_package.py --cpack CPACK --build-dir DIR --version VERSION --scratch DIR
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys

PT_INTERP = 3


def field(deb: str, name: str) -> str:
    done = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True)
    return done.stdout.rstrip("\n")


def interpreter_requested(path: str) -> bool:
    """Whether an ELF file names a dynamic loader, that is, links shared libraries."""
    with open(path, "rb") as elf:
        header = elf.read(64)
        if header[:4] != b"\x7fELF" or header[4] != 2:
            raise ValueError(f"{path} is not a 64-bit ELF file")
        order = "<" if header[5] == 1 else ">"
        phoff, = struct.unpack_from(order + "Q", header, 32)
        phentsize, phnum = struct.unpack_from(order + "HH", header, 54)
        for i in range(phnum):
            elf.seek(phoff + i * phentsize)
            kind, = struct.unpack(order + "I", elf.read(4))
            if kind == PT_INTERP:
                return True
    return False


def check_metadata(deb: str, version: str) -> list:
    architecture = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                  text=True, check=True).stdout.strip()
    expected = {"Package": "flip-text", "Version": version, "Architecture": architecture,
                "Depends": "", "Pre-Depends": "", "Recommends": ""}
    failures = [f"{name} is {field(deb, name)!r}, expected {value!r}"
                for name, value in expected.items() if field(deb, name) != value]
    description = field(deb, "Description").split("\n")
    if len(description) < 2 or not description[0].strip() or len(description[0]) > 80:
        failures.append(f"the description needs a short first line and a long part: "
                        f"{description!r}")
    if "<" not in field(deb, "Maintainer"):
        failures.append(f"the maintainer has no address: {field(deb, 'Maintainer')!r}")
    return failures


def check_contents(root: str) -> list:
    failures = []
    for installed in ("usr/share/man/man1/flip-text.1",
                      "usr/share/bash-completion/completions/flip-text"):
        if not os.path.isfile(os.path.join(root, installed)):
            failures.append(f"the package lacks /{installed}")
    binary = os.path.join(root, "usr/bin/flip-text")
    if not os.access(binary, os.X_OK):
        return failures + ["the package lacks an executable /usr/bin/flip-text"]
    if interpreter_requested(binary):
        failures.append("/usr/bin/flip-text links shared libraries, yet the package has no "
                        "dependencies")
    done = subprocess.run([binary, "Hello, world!"], capture_output=True, check=False)
    if (done.returncode, done.stdout, done.stderr) != (0, b"!dlrow ,olleH\n", b""):
        failures.append(f"the unpacked binary gave {done}")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--cpack", "--build-dir", "--version", "--scratch"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    config = os.path.join(args.build_dir, "CPackConfig.cmake")

    shutil.rmtree(args.scratch, ignore_errors=True)
    subprocess.run([args.cpack, "-G", "DEB", "--config", config, "-B", args.scratch],
                   check=True, stdout=subprocess.DEVNULL)
    debs = glob.glob(os.path.join(args.scratch, "*.deb"))
    if len(debs) != 1:
        print(f"expected one package in {args.scratch}, found {debs}")
        return 1
    root = os.path.join(args.scratch, "root")
    subprocess.run(["dpkg", "-x", debs[0], root], check=True)

    failures = check_metadata(debs[0], args.version) + check_contents(root)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
