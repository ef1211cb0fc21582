#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the RPM package of a build tree twice, reads it back with rpm -qp and unpacks it with
rpm2cpio into a scratch root, and checks it: the two builds are byte-identical, the metadata and
the changelog entry, the list of files and their documentation and licence marks, the files
against their sources (the manual page compressed as gzip -9n makes it), the program (hardened,
stripped, statically linked, working) and, where rpmlint is installed, that it reports no error
and no warning with the package's configuration.

  check_rpm.py --cpack CPACK --build-dir DIR --source-dir DIR --page PAGE --version VERSION
               --revision N --source-date-epoch SECONDS --rpmlint-config FILE --scratch DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

import elf_hardening
import package_build
from check_package import check_gzip

# Each file of the package, with the mark rpm gives it (d documentation, l licence) and the
# source it is a copy of, relative to the source tree (None: checked on its own).
FILES = {
    "/usr/bin/flip-text": ("", None),
    "/usr/share/bash-completion/completions/flip-text": ("", "completion/flip-text.bash"),
    "/usr/share/zsh/site-functions/_flip-text": ("", "completion/_flip-text"),
    "/usr/share/fish/vendor_completions.d/flip-text.fish": ("", "completion/flip-text.fish"),
    "/usr/share/doc/flip-text": ("", None),
    "/usr/share/doc/flip-text/README.md": ("d", "README.md"),
    "/usr/share/doc/flip-text/PERFORMANCE.md": ("d", "PERFORMANCE.md"),
    "/usr/share/doc/flip-text/CHANGELOG.md": ("d", "CHANGELOG.md"),
    "/usr/share/licenses/flip-text": ("", None),
    "/usr/share/licenses/flip-text/LICENSE": ("l", "LICENSE"),
    "/usr/share/man/man1/flip-text.1.gz": ("d", None),
}


def query(rpm: str, form: str) -> str:
    return subprocess.run(["rpm", "-qp", "--qf", form, rpm], capture_output=True, text=True,
                          check=True).stdout


def check_metadata(rpm: str, args) -> list:
    expected = {"NAME": "flip-text", "VERSION": args.version, "RELEASE": args.revision,
                "ARCH": "x86_64", "LICENSE": "MIT AND Unicode-3.0",
                "BUILDTIME": args.source_date_epoch, "BUILDHOST": "reproducible"}
    failures = [f"{tag} is {query(rpm, f'%{{{tag}}}')!r}, expected {value!r}"
                for tag, value in expected.items() if query(rpm, f"%{{{tag}}}") != value]
    if not re.fullmatch(r"[A-Z].{9,78}", query(rpm, "%{SUMMARY}")):
        failures.append(f"the summary {query(rpm, '%{SUMMARY}')!r} is not one capitalised line")
    # A static program needs no library; rpm's own requirements and the loader's hash style,
    # which every glibc provides, are all that may be asked for.
    requires = query(rpm, "[%{REQUIRENAME}\n]").split()
    extra = [name for name in requires if not name.startswith("rpmlib(")
             and name != "rtld(GNU_HASH)"]
    if extra:
        failures.append(f"the package requires {extra}")
    changelog = query(rpm, "[%{CHANGELOGNAME}\n]").split("\n")[0]
    if not changelog.endswith(f" - {args.version}-{args.revision}"):
        failures.append(f"the changelog entry is by {changelog!r}")
    return failures


def check_files(rpm: str, root: str, args) -> list:
    listed = set(subprocess.run(["rpm", "-qlp", rpm], capture_output=True, text=True,
                                check=True).stdout.splitlines())
    failures = []
    if listed != set(FILES):
        failures.append(f"the package holds {sorted(listed)}, expected {sorted(FILES)}")
    marks = dict(line.rpartition(" ")[::2] for line in
                 query(rpm, "[%{FILENAMES} %{FILEFLAGS:fflags}\n]").splitlines())
    for path, (mark, source) in FILES.items():
        if path in marks and marks[path] != mark:
            failures.append(f"{path} is marked {marks[path]!r}, expected {mark!r}")
        unpacked = root + path
        if source and (not os.path.isfile(unpacked) or open(unpacked, "rb").read()
                       != open(os.path.join(args.source_dir, source), "rb").read()):
            failures.append(f"{path} is not a copy of {source}")
    page = root + "/usr/share/man/man1/flip-text.1.gz"
    failures += (check_gzip(page, open(args.page, "rb").read()) if os.path.isfile(page)
                 else ["the manual page is not unpacked"])

    binary = root + "/usr/bin/flip-text"
    if not os.access(binary, os.X_OK):
        return failures + ["the package lacks an executable /usr/bin/flip-text"]
    failures += elf_hardening.faults(binary, dynamic=False)
    done = subprocess.run([binary, "Hello, world!"], capture_output=True, check=False)
    if (done.returncode, done.stdout, done.stderr) != (0, b"!dlrow ,olleH\n", b""):
        failures.append(f"the unpacked binary gave {done}")
    return failures


def rpmlint(rpm: str, config: str) -> list:
    if not shutil.which("rpmlint"):
        print("rpmlint is not installed: the package is not checked with it")
        return []
    done = subprocess.run(["rpmlint", "-c", config, rpm], capture_output=True, text=True,
                          check=False)
    if done.returncode != 0 or " 0 errors, 0 warnings" not in done.stdout:
        return [f"rpmlint says (status {done.returncode}):\n{done.stdout}{done.stderr}"]
    return []


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--cpack", "--build-dir", "--source-dir", "--page", "--version",
                   "--revision", "--source-date-epoch", "--rpmlint-config", "--scratch"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    rpm, failures = package_build.make_twice(args.cpack, args.build_dir, "RPM", args.scratch)
    root = os.path.join(args.scratch, "root")
    os.makedirs(root)
    cpio = subprocess.run(["rpm2cpio", rpm], capture_output=True, check=True).stdout
    subprocess.run(["cpio", "-idm", "--quiet"], input=cpio, cwd=root, check=True)

    failures += check_metadata(rpm, args) + check_files(rpm, root, args) + rpmlint(
        rpm, args.rpmlint_config)
    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
