# SPDX-License-Identifier: MIT
"""What the packages check of the program they hold: built hardened and stripped, as
`readelf` sees it.

A packaged program is position-independent (an ELF file of type DYN, a static PIE when it names
no loader), has its relocations read-only once bound at start-up (a GNU_RELRO segment and
BIND_NOW), and keeps neither symbols, debug information nor the compiler's identification
(.comment). A dynamically linked one also shows the stack protector and _FORTIFY_SOURCE in the
functions it takes from the C library; a static one has them inside, which nothing outside it
names.
"""

import re
import subprocess


def readelf(path: str, *options: str) -> str:
    return subprocess.run(["readelf", "-W", *options, path], capture_output=True, text=True,
                          check=True).stdout


def faults(path: str, dynamic: bool) -> list:
    """What is missing from the hardened, stripped program at path, one text each."""
    header, segments = readelf(path, "-h"), readelf(path, "-l")
    sections = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", readelf(path, "-S"), re.MULTILINE))
    flags = readelf(path, "-d")
    imports = set(re.findall(r"\s(__\w+)@", readelf(path, "--dyn-syms")))
    found = {
        "not position-independent (ELF type DYN)": re.search(r"Type:\s+DYN", header),
        "not linked dynamically" if dynamic else "not linked statically":
            ("INTERP" in segments) == dynamic,
        "no read-only relocations (GNU_RELRO)": "GNU_RELRO" in segments,
        "not bound at start-up (BIND_NOW)": re.search(r"\(FLAGS\)\s+BIND_NOW", flags),
        "not stripped of symbols and debug information": not {".symtab", ".debug_info"} & sections,
        "the compiler's identification left in (.comment)": ".comment" not in sections,
    }
    if dynamic:
        found["no stack protector (__stack_chk_fail)"] = "__stack_chk_fail" in imports
        found["no _FORTIFY_SOURCE (a __*_chk function)"] = any(
            name.endswith("_chk") and name != "__stack_chk_fail" for name in imports)
    return [f"{path}: {fault}" for fault, fine in found.items() if not fine]
