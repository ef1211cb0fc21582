# SPDX-License-Identifier: MIT
"""Failures of the input and output files: two "Error: " lines, status 1, nothing lost."""

import errno
import os

from e2e import FILE_NOT_FOUND, INVALID_UTF8, VALGRIND, Case, os_failure

CASES = [
    Case("input_missing", ["-f", "missing.txt", "-o", "out.txt"], stderr=FILE_NOT_FOUND, status=1,
         files_after={"out.txt": None}, labels=(VALGRIND,)),
    Case("input_missing_directory_on_the_way", ["-f", "no/such/in.txt"],
         stderr=lambda ctx: os_failure(2 if ctx.platform == "posix" else 3, "NotFound")(ctx),
         status=1),
    Case("input_is_directory", ["-f", "dir", "-o", "out.txt"],
         setup=lambda ctx: os.mkdir(ctx.path("dir")),
         stderr=lambda ctx: (os_failure(errno.EISDIR, "IsADirectory") if ctx.platform == "posix"
                             else os_failure(5, "PermissionDenied"))(ctx),
         status=1, files_after={"out.txt": None}),
    Case("input_invalid_utf8_leaves_output_alone", ["-f", "in.txt", "-o", "out.txt"],
         files={"in.txt": b"ab\xffcd", "out.txt": "keep me"}, stderr=INVALID_UTF8, status=1,
         files_after={"out.txt": "keep me"}, labels=(VALGRIND,)),
    Case("output_in_missing_directory", ["abc", "-o", "no/such/out.txt"],
         stderr=lambda ctx: os_failure(2 if ctx.platform == "posix" else 3, "NotFound")(ctx),
         status=1),
    Case("output_is_directory", ["abc", "-o", "dir"],
         setup=lambda ctx: os.mkdir(ctx.path("dir")),
         stderr=os_failure(errno.EISDIR, "IsADirectory"), status=1, platforms=("posix",)),
    Case("output_dev_full", ["abc", "-o", "/dev/full"],
         stderr=os_failure(errno.ENOSPC, "StorageFull"), status=1, platforms=("posix",),
         labels=(VALGRIND,)),
]
