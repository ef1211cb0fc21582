#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Builds the Windows archive of a release tree twice and checks it: the two are byte-identical,
its files, its SHA256SUMS, and the program inside, read from its PE headers and resources (version information, manifest, OS
versions, no debug sections, no link time). Then builds the program twice more, in two fresh
trees at other paths, and expects the same bytes each time.

  check_windows_package.py --cpack CPACK --cmake CMAKE --build-dir DIR --source-dir DIR
                           --toolchain FILE --version VERSION --revision N --scratch DIR
"""

import argparse
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
import zipfile

RT_VERSION = 16
RT_MANIFEST = 24
IMAGE_FILE_MACHINE_AMD64 = 0x8664
IMAGE_SUBSYSTEM_WINDOWS_CUI = 3
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
WINDOWS_SETTINGS = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
DOCUMENTS = ["README.md", "PERFORMANCE.md", "LICENSE", "CHANGELOG.md"]


class PeImage:
    """The headers, sections and resources of a PE32+ image."""

    def __init__(self, data: bytes):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe, = struct.unpack_from("<I", data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        coff = pe + 4
        (self.machine, sections, self.timestamp, self.symbol_table, self.symbols, optional_size,
         _) = struct.unpack_from("<HHIIIHH", data, coff)
        optional = coff + 20
        magic, = struct.unpack_from("<H", data, optional)
        if magic != 0x20B:
            raise ValueError("not a PE32+ image")
        self.os_version = struct.unpack_from("<HH", data, optional + 40)
        self.subsystem_version = struct.unpack_from("<HH", data, optional + 48)
        self.subsystem, = struct.unpack_from("<H", data, optional + 68)
        self.resource_rva, _ = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            name, size, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((self.section_name(name), rva, max(size, raw_size), raw))

    def section_name(self, field: bytes) -> str:
        name = field.rstrip(b"\0").decode()
        if name.startswith("/"):
            # A long name, kept in the string table that follows the symbol table.
            strings = self.symbol_table + 18 * self.symbols
            start = strings + int(name[1:])
            name = self.data[start:self.data.index(b"\0", start)].decode()
        return name

    def at(self, rva: int) -> int:
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def resource(self, kind: int, ident: int) -> bytes:
        """The data of the first language of the resource with this numeric type and id."""
        root = self.at(self.resource_rva)
        offset = root
        for wanted in (kind, ident, None):
            named, numbered = struct.unpack_from("<HH", self.data, offset + 12)
            entries = [struct.unpack_from("<II", self.data, offset + 16 + 8 * i)
                       for i in range(named + numbered)]
            found = [target for name, target in entries if wanted is None or name == wanted]
            if not found:
                raise KeyError(f"no resource of type {kind} and id {ident}")
            offset = root + (found[0] & 0x7FFFFFFF)
        rva, size = struct.unpack_from("<II", self.data, offset)
        return self.data[self.at(rva):self.at(rva) + size]


def version_block(data: bytes, offset: int = 0):
    """One node of a VS_VERSIONINFO tree: (key, value, children), the value as text for a text
    node and as bytes otherwise."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:
        value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        child = value_at + 2 * value_length
    else:
        value = data[value_at:value_at + value_length]
        child = value_at + value_length
    children = []
    child = (child + 3) & ~3
    while child < end:
        node = version_block(data, child)
        children.append(node)
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, children


def check_version(image: PeImage, version: str) -> list:
    key, fixed, children = version_block(image.resource(RT_VERSION, 1))
    failures = [] if key == "VS_VERSION_INFO" else [f"the version resource is {key!r}"]
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    numbers = tuple(int(n) for n in version.split(".")) + (0,)
    for name, ms, ls in (("FILEVERSION", file_ms, file_ls),
                         ("PRODUCTVERSION", product_ms, product_ls)):
        found = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        if signature != VS_FIXEDFILEINFO_SIGNATURE or found != numbers:
            failures.append(f"{name} is {found}, expected {numbers}")
    strings = {}
    for block, _, tables in children:
        if block == "StringFileInfo":
            for _, _, entries in tables:
                strings.update({name: text for name, text, _ in entries})
    expected = {"FileVersion": version, "ProductVersion": version,
                "OriginalFilename": "flip-text.exe"}
    for name, value in expected.items():
        if strings.get(name) != value:
            failures.append(f"{name} is {strings.get(name)!r}, expected {value!r}")
    if not strings.get("FileDescription"):
        failures.append("the version information has no FileDescription")
    return failures


def check_manifest(image: PeImage) -> list:
    manifest = ElementTree.fromstring(image.resource(RT_MANIFEST, 1))
    failures = []
    levels = [e.get("level") for e in manifest.iter(f"{ASM_V3}requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        failures.append(f"the requested execution levels are {levels}, expected asInvoker")
    systems = [e.get("Id") for e in manifest.iter(f"{COMPATIBILITY}supportedOS")]
    if WINDOWS_10 not in systems:
        failures.append(f"the manifest does not declare Windows 10 and 11: {systems}")
    paths = [e.text for e in manifest.iter(f"{WINDOWS_SETTINGS}longPathAware")]
    if paths != ["true"]:
        failures.append(f"longPathAware is {paths}, expected true")
    if manifest.tag != f"{ASM_V1}assembly":
        failures.append(f"the manifest's root is {manifest.tag}")
    return failures


def check_image(data: bytes, version: str) -> list:
    image = PeImage(data)
    failures = []
    if image.machine != IMAGE_FILE_MACHINE_AMD64 or image.subsystem != IMAGE_SUBSYSTEM_WINDOWS_CUI:
        failures.append(f"machine {image.machine:#x}, subsystem {image.subsystem}: expected a "
                        "64-bit console program")
    for name, found in (("OS", image.os_version), ("subsystem", image.subsystem_version)):
        if found < (6, 0):
            failures.append(f"the {name} version is {found}, expected 6.0 or later")
    if image.timestamp != 0:
        failures.append(f"the header holds a link time ({image.timestamp})")
    debug = [name for name, *_ in image.sections if name.startswith((".debug", ".zdebug"))]
    if debug or image.symbols:
        failures.append(f"not stripped: debug sections {debug}, {image.symbols} symbols")
    return failures + check_version(image, version) + check_manifest(image)


def check_archive(directory: str, name: str, source_dir: str) -> tuple:
    """Checks the archive's files and checksums; returns the failures and the program."""
    archive = os.path.join(directory, f"{name}.zip")
    failures = []
    with zipfile.ZipFile(archive) as zip_file:
        files = {info.filename: zip_file.read(info) for info in zip_file.infolist()
                 if not info.is_dir()}
    expected = {f"{name}/{file}" for file in DOCUMENTS + ["flip-text.exe", "flip-text.ps1"]}
    if set(files) != expected:
        failures.append(f"the archive holds {sorted(files)}, expected {sorted(expected)}")
    sources = {f"{name}/{file}": os.path.join(source_dir, file) for file in DOCUMENTS}
    sources[f"{name}/flip-text.ps1"] = os.path.join(source_dir, "completion", "flip-text.ps1")
    for member, source in sources.items():
        if member in files and files[member] != open(source, "rb").read():
            failures.append(f"{member} differs from {source}")

    digest = hashlib.sha256(open(archive, "rb").read()).hexdigest()
    sums = os.path.join(directory, "SHA256SUMS")
    found = open(sums).read() if os.path.isfile(sums) else "(none)"
    if found != f"{digest}  {name}.zip\n":
        failures.append(f"SHA256SUMS is {found!r}, the archive's digest {digest}")
    return failures, files.get(f"{name}/flip-text.exe")


def make_archive(args, directory: str) -> str:
    """Makes the archive with the tree's CPack configuration; returns the directory."""
    config = os.path.join(args.build_dir, "CPackConfig.cmake")
    # The tree's own source date, not one that the caller's environment may hold.
    env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    subprocess.run([args.cpack, "--config", config, "-B", directory], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return directory


def build_program(args, tree: str) -> bytes:
    """The release program, configured and built afresh in this tree."""
    shutil.rmtree(tree, ignore_errors=True)
    quiet = {"stdout": subprocess.DEVNULL, "check": True}
    subprocess.run([args.cmake, "-S", args.source_dir, "-B", tree, "-G", "Ninja",
                    "--toolchain", args.toolchain, "-DCMAKE_BUILD_TYPE=Release",
                    "-DFLIP_STATIC=ON", "-DBUILD_TESTING=OFF"], **quiet)
    subprocess.run([args.cmake, "--build", tree, "--target", "flip-text"], **quiet)
    return open(os.path.join(tree, "flip-text.exe"), "rb").read()


def main() -> int:
    parser = argparse.ArgumentParser()
    for option in ("--cpack", "--cmake", "--build-dir", "--source-dir", "--toolchain",
                   "--version", "--revision", "--scratch"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.scratch, ignore_errors=True)
    name = f"flip-text-{args.version}-{args.revision}-x86_64-windows"
    first = make_archive(args, os.path.join(args.scratch, "first"))
    # The second archive is made on a later second, so that a time stamp taken from the clock
    # would differ.
    time.sleep(1.0 - time.time() % 1.0)
    second = make_archive(args, os.path.join(args.scratch, "second"))
    failures, program = check_archive(first, name, args.source_dir)
    if open(os.path.join(first, f"{name}.zip"), "rb").read() != \
            open(os.path.join(second, f"{name}.zip"), "rb").read():
        failures.append("two builds of the archive differ")
    if program is None:
        failures.append("the archive holds no flip-text.exe")
    else:
        failures += check_image(program, args.version)
        # Two more builds at other paths: the same sources make the same bytes.
        for tree in ("reproduced-a", "elsewhere/reproduced-b"):
            if build_program(args, os.path.join(args.scratch, tree)) != program:
                failures.append(f"the program built in {tree} differs from the archive's")

    print("\n".join(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
