#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the Debian package of a build tree twice, unpacks it into a scratch root with dpkg -x,
and checks it: the two builds are byte-identical, every time stamp is the source date, the
metadata, the policy's files (compressed manual page and changelogs, machine-readable
copyright), the installed program (hardened and stripped) and completions, and, where lintian
is installed, that lintian -I --pedantic has nothing to say.

  check_package.py --cpack CPACK --build-dir DIR --source-dir DIR --page PAGE
                   --version VERSION --source-date-epoch SECONDS --zsh-dir DIR --scratch DIR
                   [--architecture ARCH]         the package's, when not the host's (dpkg's name)
                   [--launcher 'PROGRAM ARGS']   a prefix to start the program with (an emulator)
"""

import argparse
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tarfile

import elf_hardening
import package_build

GZIP_FNAME = 0x08
GZIP_BEST = 2
DOC = "usr/share/doc/flip-text"
# Printed on standard error by lintian whenever it runs as root; not a finding.
LINTIAN_ROOT_NOTICE = "running with root privileges is not recommended!"


def field(deb: str, name: str) -> str:
    done = subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True)
    return done.stdout.rstrip("\n")


def check_metadata(deb: str, version: str, architecture: str) -> list:
    architecture = architecture or subprocess.run(["dpkg", "--print-architecture"],
                                                  capture_output=True, text=True,
                                                  check=True).stdout.strip()
    expected = {"Package": "flip-text", "Version": version, "Architecture": architecture,
                "Pre-Depends": "", "Recommends": ""}
    failures = [f"{name} is {field(deb, name)!r}, expected {value!r}"
                for name, value in expected.items() if field(deb, name) != value]
    # The dependencies are those that dpkg-shlibdeps finds in the program, with versions.
    depends = field(deb, "Depends")
    for library in ("libc6", "libstdc++6"):
        if not re.search(rf"(^|, ){re.escape(library)} \(>= [^)]+\)", depends):
            failures.append(f"Depends {depends!r} does not name {library} with a version")
    description = field(deb, "Description").split("\n")
    if len(description) < 2 or not description[0].strip():
        failures.append(f"the description needs a short first line and a long part: "
                        f"{description!r}")
    failures += [f"description line {line!r} is not under 80 columns"
                 for line in description if len(line) >= 80]
    if "<" not in field(deb, "Maintainer"):
        failures.append(f"the maintainer has no address: {field(deb, 'Maintainer')!r}")
    return failures


def check_gzip(path: str, expected: bytes) -> list:
    """A file compressed as `gzip -9n` makes it: no name, no time, best compression."""
    data = open(path, "rb").read()
    flags, mtime, extra = struct.unpack_from("<BIB", data, 3)
    failures = []
    if flags & GZIP_FNAME or mtime != 0 or extra != GZIP_BEST:
        failures.append(f"/{os.path.basename(path)} is not compressed as gzip -9n: flags "
                        f"{flags:#x}, time {mtime}, extra flags {extra}")
    if gzip.decompress(data) != expected:
        failures.append(f"/{path} does not hold what it was made from")
    return failures


def dep5_paragraphs(text: str) -> list:
    """The paragraphs of a machine-readable copyright file, as lists of (field, value)."""
    paragraphs = []
    for block in text.strip("\n").split("\n\n"):
        fields = []
        for line in block.split("\n"):
            if line.startswith(" "):
                name, value = fields[-1]
                fields[-1] = (name, value + "\n" + ("" if line == " ." else line[1:]))
            else:
                name, _, value = line.partition(":")
                fields.append((name, value.strip()))
        paragraphs.append(fields)
    return paragraphs


def check_copyright(path: str, source_dir: str) -> list:
    paragraphs = [dict(p) for p in dep5_paragraphs(open(path, encoding="utf-8").read())]
    license_file = open(os.path.join(source_dir, "LICENSE"), encoding="utf-8").read()
    failures = []
    if not paragraphs[0].get("Format", "").startswith("https://www.debian.org/doc/"
                                                      "packaging-manuals/copyright-format/1.0"):
        failures.append("the copyright file does not declare the machine-readable format")
    files = {p["Files"]: p for p in paragraphs if "Files" in p}
    expected = {"*": "MIT", "src/text/unicode_properties.cc": "Unicode-3.0 and MIT"}
    for pattern, licence in expected.items():
        if files.get(pattern, {}).get("License") != licence:
            failures.append(f"the stanza for {pattern} is {files.get(pattern)}")
    # Each licence named has its full text, as LICENSE holds it.
    texts = {p["License"].split("\n")[0]: p["License"].partition("\n")[2]
             for p in paragraphs if "License" in p and "Files" not in p}
    for name, first_line in (("MIT", "Permission is hereby granted"),
                             ("Unicode-3.0", "UNICODE LICENSE V3")):
        text = texts.get(name, "")
        if not text.startswith(first_line) or text not in license_file:
            failures.append(f"the {name} text of the copyright file is not LICENSE's")
    return failures


def check_contents(root: str, args) -> list:
    failures = []
    copies = {f"usr/share/bash-completion/completions/flip-text": "completion/flip-text.bash",
              f"usr/{args.zsh_dir}/_flip-text": "completion/_flip-text",
              "usr/share/fish/vendor_completions.d/flip-text.fish": "completion/flip-text.fish"}
    for installed, source in copies.items():
        path = os.path.join(root, installed)
        if not os.path.isfile(path):
            failures.append(f"the package lacks /{installed}")
        elif open(path, "rb").read() != open(os.path.join(args.source_dir, source), "rb").read():
            failures.append(f"/{installed} differs from {source}")
    compressed = {"usr/share/man/man1/flip-text.1.gz": open(args.page, "rb").read(),
                  f"{DOC}/changelog.gz":
                      open(os.path.join(args.source_dir, "CHANGELOG.md"), "rb").read()}
    for installed, expected in compressed.items():
        path = os.path.join(root, installed)
        failures += (check_gzip(path, expected) if os.path.isfile(path)
                     else [f"the package lacks /{installed}"])
    debian_changelog = os.path.join(root, DOC, "changelog.Debian.gz")
    if not os.path.isfile(debian_changelog):
        failures.append(f"the package lacks /{DOC}/changelog.Debian.gz")
    else:
        entry = gzip.decompress(open(debian_changelog, "rb").read()).decode()
        failures += check_gzip(debian_changelog, entry.encode())
        if not entry.startswith(f"flip-text ({args.version}) "):
            failures.append(f"the Debian changelog starts {entry.splitlines()[0]!r}")
    copyright_file = os.path.join(root, DOC, "copyright")
    failures += (check_copyright(copyright_file, args.source_dir)
                 if os.path.isfile(copyright_file) else [f"the package lacks /{DOC}/copyright"])

    binary = os.path.join(root, "usr/bin/flip-text")
    if not os.access(binary, os.X_OK):
        return failures + ["the package lacks an executable /usr/bin/flip-text"]
    # Linked dynamically, its libraries in Depends, and hardened as Debian builds.
    failures += elf_hardening.faults(binary, dynamic=True)
    done = subprocess.run(shlex.split(args.launcher) + [binary, "Hello, world!"],
                          capture_output=True, check=False)
    if (done.returncode, done.stdout, done.stderr) != (0, b"!dlrow ,olleH\n", b""):
        failures.append(f"the unpacked binary gave {done}")
    return failures


def ar_members(deb: str) -> list:
    """The (name, time) of each member of an ar archive."""
    data = open(deb, "rb").read()
    if not data.startswith(b"!<arch>\n"):
        raise ValueError(f"{deb} is not an ar archive")
    members, offset = [], 8
    while offset < len(data):
        header = data[offset:offset + 60]
        name, mtime, size = header[:16], header[16:28], header[48:58]
        members.append((name.decode().strip().rstrip("/"), int(mtime)))
        offset += 60 + int(size)
        offset += offset % 2
    return members


def check_time_stamps(deb: str, epoch: int) -> list:
    """Every member of the package and every file in it carries the source date."""
    late = [name for name, mtime in ar_members(deb) if mtime != epoch]
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True)
    tar_path = deb + ".data.tar"
    open(tar_path, "wb").write(tar.stdout)
    with tarfile.open(tar_path) as archive:
        late += [m.name for m in archive.getmembers() if m.mtime != epoch]
    return [f"these do not carry the source date {epoch}: {late}"] if late else []


def lintian(deb: str) -> list:
    if not shutil.which("lintian"):
        print("lintian is not installed: the package is not checked with it")
        return []
    # Every tag, information included; the overrides the package ships say why.
    done = subprocess.run(["lintian", "-I", "--pedantic", deb], capture_output=True, text=True,
                          check=False)
    stderr = [line for line in done.stderr.split("\n") if line and line != LINTIAN_ROOT_NOTICE]
    if done.returncode != 0 or done.stdout or stderr:
        return [f"lintian -I --pedantic says (status {done.returncode}):\n{done.stdout}"
                + "\n".join(stderr)]
    return []


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--cpack", "--build-dir", "--source-dir", "--page", "--version",
                   "--source-date-epoch", "--zsh-dir", "--scratch"):
        parser.add_argument(option, required=True)
    parser.add_argument("--architecture", default="")
    parser.add_argument("--launcher", default="")
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    deb, failures = package_build.make_twice(args.cpack, args.build_dir, "DEB", args.scratch)
    root = os.path.join(args.scratch, "root")
    subprocess.run(["dpkg", "-x", deb, root], check=True)

    failures += (check_metadata(deb, args.version, args.architecture) + check_contents(root, args)
                 + check_time_stamps(deb, int(args.source_date_epoch)) + lintian(deb))
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
