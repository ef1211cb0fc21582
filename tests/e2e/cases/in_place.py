# SPDX-License-Identifier: MIT
"""A file that is its own output, rewritten in place through a copy beside it.

The file stays the same file (its inode, links, owner, mode and extended attributes; a
symbolic link to it stays a link), and no copy is left beside it after a run that completes or
fails before the file changed. Where no copy can be made, a small file whose space is reserved
is rewritten from memory; any other fails with the copy's failure and is left as it was.
"""

import errno
import os
import re

from e2e import Case, os_failure

POSIX = ("posix",)

_TEXT = "".join(f"{i}: h\u00e9llo \U0001F600\r\n" for i in range(100))
_REVERSED = _TEXT[::-1]
_LINES = "\n".join(line.removesuffix("\r")[::-1] for line in _TEXT.split("\n")[:-1])
# A name too long for a copy beside it: the copy's suffix takes it past 255 bytes.
_LONG = "n" * 240 + ".txt"
_LARGE = "ab\u00e9\n" * (2 << 20)  # 10 MiB: more than is rewritten from memory
# About 13 MiB: checked and reversed by several threads, which write the copy at its offsets.
_THREADED = _TEXT * 8000
_COPY = re.compile(r"\.flip-text-(unfinished|reversal)-")

_ATTRIBUTE, _VALUE = "user.flip-text-test", b"kept"
_OWNER = (1234, 5678)


def _no_copies(ctx, directory="") -> list:
    left = [n for n in os.listdir(ctx.path(directory)) if _COPY.search(n)]
    return [f"copies left behind: {left}"] if left else []


def _identity_of(path: str) -> dict:
    st = os.stat(path)
    try:
        attribute = os.getxattr(path, _ATTRIBUTE)
    except OSError:
        attribute = None
    return {"device": st.st_dev, "inode": st.st_ino, "links": st.st_nlink,
            "mode": oct(st.st_mode), "owner": (st.st_uid, st.st_gid), "attribute": attribute}


_seen = {}  # work directory -> the file's identity before the run


def _prepare_identity(ctx):
    path = ctx.path("notes.txt")
    os.chmod(path, 0o640)
    os.link(path, ctx.path("again.txt"))
    try:
        os.setxattr(path, _ATTRIBUTE, _VALUE)
    except OSError:
        pass  # a file system without user attributes
    if os.geteuid() == 0:
        os.chown(path, *_OWNER)
    _seen[ctx.dir] = _identity_of(path)


def _same_identity(ctx) -> list:
    before, after = _seen.pop(ctx.dir), _identity_of(ctx.path("notes.txt"))
    return [f"{key}: {before[key]!r} before, {after[key]!r} after"
            for key in before if before[key] != after[key]] + _no_copies(ctx)


def _symlink(ctx):
    os.symlink("notes.txt", ctx.path("link.txt"))


def _still_a_link(ctx) -> list:
    if not os.path.islink(ctx.path("link.txt")):
        return ["link.txt is no longer a symbolic link"]
    return _no_copies(ctx)


def _sparse(name, size):
    """A file of `size` bytes of which only the first and last three are stored."""
    def setup(ctx):
        with open(ctx.path(name), "wb") as f:
            f.write(b"abc")
            f.truncate(size - 3)
            f.seek(size - 3)
            f.write(b"xyz")
    return setup


def _sparse_bytes(size):
    return b"abc" + b"\0" * (size - 6) + b"xyz"


def _disk_full(ctx):
    return os_failure(errno.ENOSPC if ctx.platform == "posix" else 112, "StorageFull")(ctx)


def _small_disk_identity(ctx):
    _seen[ctx.dir] = os.stat(ctx.path("small/notes.txt")).st_ino


def _small_disk_same_inode(ctx) -> list:
    before, after = _seen.pop(ctx.dir), os.stat(ctx.path("small/notes.txt")).st_ino
    problems = [f"inode {before} before, {after} after"] if before != after else []
    return problems + _no_copies(ctx, "small")


CASES = [
    Case("in_place_keeps_the_file_its_links_owner_mode_and_attributes",
         ["-f", "notes.txt", "-o", "notes.txt"], files={"notes.txt": _TEXT},
         setup=_prepare_identity, check=_same_identity,
         files_after={"notes.txt": _REVERSED, "again.txt": _REVERSED}),
    Case("in_place_line_by_line_through_a_hard_link", ["-f", "notes.txt", "-l", "-o", "again.txt"],
         files={"notes.txt": _TEXT}, setup=_prepare_identity, check=_same_identity,
         files_after={"notes.txt": _LINES, "again.txt": _LINES}),
    Case("in_place_of_a_file_read_by_threads", ["-f", "notes.txt", "-o", "notes.txt"],
         files={"notes.txt": _THREADED}, check=_no_copies,
         files_after={"notes.txt": _THREADED[::-1]}),
    Case("in_place_of_a_file_read_by_threads_line_by_line",
         ["-f", "notes.txt", "-l", "-o", "notes.txt"], files={"notes.txt": _THREADED},
         check=_no_copies,
         files_after={"notes.txt": "\n".join(line.removesuffix("\r")[::-1]
                                               for line in _THREADED.split("\n")[:-1])}),
    Case("in_place_through_a_symbolic_link_keeps_the_link", ["-f", "link.txt", "-o", "link.txt"],
         files={"notes.txt": _TEXT}, setup=_symlink, check=_still_a_link,
         files_after={"notes.txt": _REVERSED}, platforms=POSIX),

    # No copy can be made beside a file whose name leaves no room for the copy's suffix.
    Case("in_place_falls_back_to_memory_for_a_small_reserved_file", ["-f", _LONG, "-o", _LONG],
         files={_LONG: _TEXT}, files_after={_LONG: _REVERSED}, check=_no_copies),
    Case("in_place_without_a_copy_or_a_reservation_fails", ["-f", _LONG, "-l", "-o", _LONG],
         files={_LONG: _TEXT}, strace=(_LONG, "inject=fallocate:error=EOPNOTSUPP"),
         stderr=os_failure(errno.ENAMETOOLONG, "InvalidFilename"), status=1,
         files_after={_LONG: _TEXT}, check=_no_copies, platforms=POSIX),
    Case("in_place_without_a_copy_fails_for_a_large_file", ["-f", _LONG, "-o", _LONG],
         files={_LONG: _LARGE}, stderr=os_failure(errno.ENAMETOOLONG, "InvalidFilename"),
         status=1, files_after={_LONG: _LARGE}, check=_no_copies, platforms=POSIX),

    # A drive too full for a copy (a small tmpfs; root only): a small file is rewritten from
    # memory, a large one is left as it was.
    Case("in_place_on_a_full_drive_falls_back_to_memory",
         ["-f", "small/notes.txt", "-o", "small/notes.txt"], small_disk=1 << 20,
         files={"small/notes.txt": "x\u00e9" * (200 << 10)},
         files_after={"small/notes.txt": "\u00e9x" * (200 << 10)},
         check=lambda ctx: _no_copies(ctx, "small")),
    Case("in_place_on_a_full_drive_fails_for_a_large_file",
         ["-f", "small/notes.txt", "-o", "small/notes.txt"], small_disk=12 << 20,
         files={"small/notes.txt": _LARGE}, stderr=_disk_full, status=1,
         files_after={"small/notes.txt": _LARGE}, check=lambda ctx: _no_copies(ctx, "small")),

    # A file system that cannot reserve space (ext2 on a loop device; root only).
    Case("in_place_on_a_file_system_without_reservations",
         ["-f", "small/notes.txt", "-l", "-o", "small/notes.txt"], small_disk=16 << 20,
         small_disk_type="ext2", files={"small/notes.txt": _TEXT}, setup=_small_disk_identity,
         files_after={"small/notes.txt": _LINES}, check=_small_disk_same_inode,
         platforms=POSIX),
    Case("in_place_sparse_file_without_room_for_a_copy_is_left_whole",
         ["-f", "small/notes.txt", "-o", "small/notes.txt"], small_disk=16 << 20,
         small_disk_type="ext2", setup=_sparse("small/notes.txt", 20 << 20),
         stderr=_disk_full, status=1,
         files_after={"small/notes.txt": _sparse_bytes(20 << 20)},
         check=lambda ctx: _no_copies(ctx, "small"), platforms=POSIX),
]
