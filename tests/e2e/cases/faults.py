# SPDX-License-Identifier: MIT
"""Injected faults: inputs that cannot be read or are not UTF-8, FIFOs, failing outputs.

Nothing is lost: an input failure creates or changes no output file, a write failure leaves
the input alone, and a file that is its own output ends up holding its reversal.
"""

import errno
import os
import signal
import subprocess
import sys
import threading
import time

from e2e import (FILE_NOT_FOUND, INVALID_UTF8, LIMITED_ROOM, STDOUT_FILE, TO_FILE, VALGRIND,
                 Case, PrefixOf, os_failure, resolve)

KEEP = b"old output, must survive"

# Byte sequences that are not UTF-8, each placed at the start, in the middle and at the end.
MALFORMED = {
    "lone_continuation": b"\x80",
    "overlong_slash": b"\xc0\xaf",
    "overlong_three_bytes": b"\xe0\x80\xaf",
    "encoded_surrogate": b"\xed\xa0\x80",
    "above_10ffff": b"\xf4\x90\x80\x80",
    "lead_byte_ff": b"\xff",
}
PLACES = {
    "start": lambda bad: bad + b"abc\n",
    "middle": lambda bad: b"ab\xc3\xa9" + bad + b"cd\n",
    "end": lambda bad: b"abc\xc3\xa9" + bad,
}


def _invalid_utf8_cases():
    cases = []
    for what, bad in MALFORMED.items():
        for where, place in PLACES.items():
            content = place(bad)
            cases.append(Case(
                f"invalid_utf8_{what}_at_{where}", ["-f", "in.txt", "-l", "-o", "out.txt"],
                files={"in.txt": content}, stderr=INVALID_UTF8, status=1,
                files_after={"in.txt": content, "out.txt": None}))
    # A sequence cut short can only be told apart from a longer one at the very end.
    for what, cut in (("two", b"\xc3"), ("three", b"\xe2\x82"), ("four", b"\xf0\x9f\x98")):
        content = b"abc" + cut
        cases.append(Case(
            f"invalid_utf8_truncated_{what}_byte_sequence_at_end",
            ["-f", "in.txt", "-o", "out.txt"], files={"in.txt": content},
            stderr=INVALID_UTF8, status=1, files_after={"in.txt": content, "out.txt": None}))
    return cases


def _fifo(name):
    def setup(ctx):
        os.mkfifo(ctx.path(name))
    return setup


def _writer_after_the_open(name, content):
    """Once the program waits in its open of the FIFO `name` for a writer, a writer comes,
    writes `content` and goes. A program that did not wait has no reader there, and the
    writer's open fails."""
    def write(ctx, proc):
        wchan = f"/proc/{proc.pid}/wchan"
        give_up = time.monotonic() + 20  # a guard against a program that never gets there
        while proc.poll() is None and time.monotonic() < give_up:
            with open(wchan) as f:
                if f.read() in ("wait_for_partner", "fifo_open"):
                    break
        try:
            fd = os.open(ctx.path(name), os.O_WRONLY | os.O_NONBLOCK)
        except OSError:  # ENXIO: no reader; the comparison of the output shows the fault
            return
        os.write(fd, content)
        os.close(fd)
    return write


# Holds a write lease on the file named by its argument and gives it up when another process
# opens the file, as a file server does; says "ready" once the lease is held.
_LEASE_HOLDER = """
import fcntl, os, signal, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
def give_up(signum, frame):
    fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_UNLCK)
    os._exit(0)
signal.signal(signal.SIGIO, give_up)
signal.alarm(60)
fcntl.fcntl(fd, fcntl.F_SETLEASE, fcntl.F_WRLCK)
print("ready", flush=True)
while True:
    signal.pause()
"""


def _write_lease(name):
    def setup(ctx):
        holder = subprocess.Popen([sys.executable, "-c", _LEASE_HOLDER, ctx.path(name)],
                                  stdout=subprocess.PIPE)
        if holder.stdout.readline() != b"ready\n":
            raise RuntimeError("no lease")
    return setup


def _fifo_with_writer(name, content):
    """A FIFO whose writer opens it only once the program has opened it for reading (an open
    for writing waits for a reader), then writes `content` and closes it."""
    def setup(ctx):
        path = ctx.path(name)
        os.mkfifo(path)

        def write():
            fd = os.open(path, os.O_WRONLY)
            os.write(fd, content)
            os.close(fd)
        threading.Thread(target=write, daemon=True).start()
    return setup


def _first_line_length(expect):
    return lambda ctx: len(resolve(expect, ctx).split(b"\n", 1)[0]) + 1


def _symlink(target, name):
    def setup(ctx):
        os.symlink(target, ctx.path(name))
    return setup


def _mkdir(name):
    def setup(ctx):
        os.mkdir(ctx.path(name))
    return setup


EISDIR = os_failure(errno.EISDIR, "IsADirectory")
ENOSPC = os_failure(errno.ENOSPC, "StorageFull")
EFBIG = os_failure(errno.EFBIG, "FileTooLarge")
EPIPE = os_failure(errno.EPIPE, "BrokenPipe")
POSIX = ("posix",)
WIN32 = ("win32",)


def _close_cases():
    """A failed close of the output reports the write error that the file system deferred to
    it (network and user-space file systems do); one of the input is of no consequence."""
    cases = [
        Case(f"output_close_fails_with_{name.lower()}", ["-f", "in.txt", "-o", "out.txt"],
             files={"in.txt": "abc"}, strace=("out.txt", f"inject=close:error={name}"),
             stderr=os_failure(getattr(errno, name), kind), status=1,
             files_after={"out.txt": "cba"}, platforms=POSIX)
        for name, kind in (("EIO", "Uncategorized"), ("ENOSPC", "StorageFull"),
                           ("EDQUOT", "FilesystemQuotaExceeded"))]
    cases.append(Case("input_close_failure_is_ignored", ["-f", "in.txt"], files={"in.txt": "abc"},
                      strace=("in.txt", "inject=close:error=EIO"), stdout="cba\n",
                      platforms=POSIX))
    return cases


_LONG = b"0123456789" * 30 + b"\n"  # 301 bytes
_LONG_REVERSED = _LONG[::-1]


def _file_size_limit_cases():
    """Under a file-size limit of 100 bytes, a result of 301 bytes: a file output fails before
    its first byte changes; standard output takes what fits and then fails."""
    return [
        Case("file_size_limit_keeps_an_existing_output", ["-f", "in.txt", "-o", "out.txt"],
             files={"in.txt": _LONG, "out.txt": KEEP}, file_size_limit=100, stderr=EFBIG,
             status=1, files_after={"out.txt": KEEP}, platforms=POSIX),
        Case("file_size_limit_keeps_a_file_that_is_its_own_output",
             ["-f", "notes.txt", "-o", "notes.txt"], files={"notes.txt": _LONG},
             file_size_limit=100, stderr=EFBIG, status=1, files_after={"notes.txt": _LONG},
             platforms=POSIX),
        Case("file_size_limit_on_standard_output", ["-f", "in.txt"], files={"in.txt": _LONG},
             stdout_mode=TO_FILE, file_size_limit=100,
             stderr=f"failed printing to stdout: {os.strerror(errno.EFBIG)} (os error 27)\n",
             status=101, files_after={STDOUT_FILE: (_LONG_REVERSED + b"\n")[:100]},
             platforms=POSIX),
        Case("file_size_limit_not_reached", ["-f", "in.txt", "-o", "out.txt"],
             files={"in.txt": _LONG[:100]}, file_size_limit=100,
             files_after={"out.txt": _LONG[:100][::-1]}, platforms=POSIX),
        # Line by line, each CR LF becomes one LF and the last terminator goes: the limit is
        # held to the result's length, not the input's.
        Case("file_size_limit_held_to_the_result_line_by_line",
             ["-f", "in.txt", "-l", "-o", "out.txt"],
             files={"in.txt": b"abcd\r\n" * 19 + b"abcde\r\n"}, file_size_limit=100,
             files_after={"out.txt": b"dcba\n" * 19 + b"edcba"}, platforms=POSIX),
        Case("file_size_limit_exceeded_by_the_result_line_by_line",
             ["-f", "in.txt", "-l", "-o", "out.txt"],
             files={"in.txt": b"abcd\r\n" * 19 + b"abcdef\n", "out.txt": KEEP},
             file_size_limit=100, stderr=EFBIG, status=1, files_after={"out.txt": KEEP},
             platforms=POSIX),
    ]


_SMALL_DISK = 1 << 20
_TWO_MIB = b"ab\xc3\xa9\n" * ((2 << 20) // 5)


def _sparse(name, size):
    """A file of `size` bytes of which only the first and last three are stored."""
    def setup(ctx):
        with open(ctx.path(name), "wb") as f:
            f.write(b"abc")
            f.seek(size - 3)
            f.write(b"xyz")
    return setup


def _sparse_bytes(size):
    return b"abc" + b"\0" * (size - 6) + b"xyz"


def _full_disk_cases():
    """An output on a file system of 1 MiB (a tmpfs, root only) that cannot take the result."""
    return [
        Case("full_disk_keeps_a_sparse_file_that_is_its_own_output",
             ["-f", "small/notes.txt", "-o", "small/notes.txt"], small_disk=_SMALL_DISK,
             setup=_sparse("small/notes.txt", 4 << 20), stderr=ENOSPC, status=1,
             files_after={"small/notes.txt": _sparse_bytes(4 << 20)}, platforms=POSIX),
        Case("full_disk_keeps_an_existing_output", ["-f", "in.txt", "-l", "-o", "small/out.txt"],
             small_disk=_SMALL_DISK, setup=_put("small/out.txt", KEEP),
             files={"in.txt": _TWO_MIB}, stderr=ENOSPC, status=1,
             files_after={"small/out.txt": KEEP}, platforms=POSIX),
        # Where space cannot be reserved, the writes run into the full disk: the file holds
        # the first part of the result and nothing of its old contents.
        Case("full_disk_without_reservation_holds_the_first_part",
             ["-f", "in.txt", "-o", "small/out.txt"], small_disk=_SMALL_DISK,
             setup=_put("small/out.txt", KEEP),
             strace=("small/out.txt", "inject=fallocate:error=EOPNOTSUPP"),
             files={"in.txt": _TWO_MIB}, stderr=ENOSPC, status=1,
             files_after={"small/out.txt": PrefixOf(_TWO_MIB.decode()[::-1].encode(),
                                                    least=len(KEEP) + 1)},
             platforms=POSIX),
    ]


def _put(name, content):
    def setup(ctx):
        with open(ctx.path(name), "wb") as f:
            f.write(content)
    return setup


def _hard_link(target, name):
    def setup(ctx):
        os.link(ctx.path(target), ctx.path(name))
    return setup


def _interrupted_rewrite_cases():
    """A signal that would end the process arrives while a file that is its own output is
    rewritten (at the reservation, or at the write, whose result is shorter than the old
    contents): the file is completed first, then the signal ends the process."""
    old, reversal = b"ab\r\ncd\r\n", b"ba\ndc"
    cases = []
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        for call in ("fallocate", "write"):
            cases.append(Case(
                f"own_output_completed_before_{sig.name.lower()}_at_{call}",
                ["-f", "same.txt", "-l", "-o", "same.txt"], files={"same.txt": old},
                strace=("same.txt", f"inject={call}:signal={sig.name}"), status=-sig,
                files_after={"same.txt": reversal}, platforms=POSIX))
    cases.append(Case(
        "own_output_through_a_hard_link_completed_before_sigint",
        ["-f", "same.txt", "-l", "-o", "link.txt"], files={"same.txt": old},
        setup=_hard_link("same.txt", "link.txt"), strace=("link.txt", "inject=write:signal=SIGINT"),
        status=-signal.SIGINT, files_after={"same.txt": reversal, "link.txt": reversal},
        platforms=POSIX))
    return cases

CASES = _invalid_utf8_cases() + [
    # Valid UTF-8 at the edges of the ranges the malformed cases probe is accepted.
    Case("valid_utf8_boundary_scalars", ["-f", "in.txt"],
         files={"in.txt": b"\xc2\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
         stdout=b"\xf4\x8f\xbf\xbf\xef\xbf\xbf\xee\x80\x80\xed\x9f\xbf\xc2\x80\n"),
    Case("valid_utf8_nul_bytes_line_by_line", ["-f", "in.txt", "-l", "-o", "out.txt"],
         files={"in.txt": b"a\0b\r\n\0\xc3\xa9\n\0"},
         files_after={"out.txt": b"b\0a\n\xc3\xa9\0\n\0"}),

    # The input is opened as the system opens files by default: the program waits for a FIFO's
    # writer, and for another process to give up its lease, and then reads to the end.
    Case("fifo_writer_comes_after_the_open", ["-f", "fifo"], setup=_fifo("fifo"),
         while_running=_writer_after_the_open("fifo", b"ab\ncd\n"), stdout="\ndc\nba\n",
         platforms=POSIX),
    Case("fifo_writer_comes_after_the_open_line_by_line_to_output",
         ["-f", "fifo", "-l", "-o", "out.txt"], setup=_fifo("fifo"),
         while_running=_writer_after_the_open("fifo", b"ab\ncd"), files_after={"out.txt": "ba\ndc"},
         platforms=POSIX),
    Case("input_under_a_write_lease_waits_for_its_break", ["-f", "in.txt"],
         files={"in.txt": "abc"}, setup=_write_lease("in.txt"), stdout="cba\n", platforms=POSIX),
    # A FIFO with a writer is read to its end.
    Case("fifo_with_writer_is_read_whole", ["-f", "fifo"],
         setup=_fifo_with_writer("fifo", b"ab\ncd\n"), stdout="\ndc\nba\n", timeout=10,
         platforms=POSIX),
    Case("standard_input_pipe_as_file", ["-f", "/dev/stdin", "-l"], stdin=b"ab\ncd",
         stdout="ba\ndc\n", platforms=POSIX),

    # Input failures leave an existing output file exactly as it was.
    Case("input_missing_keeps_existing_output", ["-f", "missing.txt", "-o", "out.txt"],
         files={"out.txt": KEEP}, stderr=FILE_NOT_FOUND, status=1, files_after={"out.txt": KEEP},
         platforms=POSIX),
    Case("input_directory_keeps_existing_output", ["-f", "dir", "-o", "out.txt"],
         setup=_mkdir("dir"), files={"out.txt": KEEP}, stderr=EISDIR, status=1,
         files_after={"out.txt": KEEP}, platforms=POSIX),
    Case("input_invalid_utf8_keeps_existing_output_line_by_line",
         ["-f", "in.txt", "-l", "-o", "out.txt"], files={"in.txt": b"ok\n\xed\xbf\xbf\n",
                                                         "out.txt": KEEP},
         stderr=INVALID_UTF8, status=1,
         files_after={"in.txt": b"ok\n\xed\xbf\xbf\n", "out.txt": KEEP}),
    Case("input_invalid_utf8_that_is_its_own_output_is_unchanged",
         ["-f", "same.txt", "-o", "same.txt"], files={"same.txt": b"ab\xffcd"},
         stderr=INVALID_UTF8, status=1, files_after={"same.txt": b"ab\xffcd"}),

    # Standard error takes the first error line and then fails: the exit stage's line is lost
    # without changing the status.
    Case("exit_stage_line_lost_keeps_status", ["-f", "missing.txt", "-o", "out.txt"],
         stderr_mode=LIMITED_ROOM, room=_first_line_length(FILE_NOT_FOUND), status=1,
         files_after={"out.txt": None}, platforms=POSIX),
    Case("exit_stage_line_lost_after_invalid_utf8", ["-f", "in.txt"], files={"in.txt": b"\xc0"},
         stderr_mode=LIMITED_ROOM, room=_first_line_length(INVALID_UTF8), status=1,
         platforms=POSIX),

    # Output failures leave the input file alone.
    Case("output_dev_full_keeps_input", ["-f", "in.txt", "-o", "/dev/full"],
         files={"in.txt": "abc\n"}, stderr=ENOSPC, status=1,
         files_after={"in.txt": "abc\n"}, platforms=POSIX),
    Case("output_directory_keeps_input", ["-f", "in.txt", "-o", "dir"], setup=_mkdir("dir"),
         files={"in.txt": "abc\n"}, stderr=EISDIR, status=1,
         files_after={"in.txt": "abc\n"}, platforms=POSIX),
    Case("output_in_missing_directory_keeps_input", ["-f", "in.txt", "-o", "no/out.txt"],
         files={"in.txt": "abc\n"}, stderr=FILE_NOT_FOUND, status=1,
         files_after={"in.txt": "abc\n", "no": None}, platforms=POSIX),

    # A file that is its own output, under any name, ends up holding its reversal.
    Case("own_output_line_by_line", ["-f", "same.txt", "-l", "-o", "same.txt"],
         files={"same.txt": "ab\r\ncd\r\n"}, files_after={"same.txt": "ba\ndc"},
         labels=(VALGRIND,)),
    Case("own_output_under_another_spelling", ["-f", "same.txt", "-o", "./same.txt"],
         files={"same.txt": "h\u00e9llo\n"}, files_after={"same.txt": "\noll\u00e9h"}),
    Case("own_output_through_a_symbolic_link", ["-f", "same.txt", "-o", "link.txt"],
         setup=_symlink("same.txt", "link.txt"), files={"same.txt": "abc"},
         files_after={"same.txt": "cba"}, platforms=POSIX),
    Case("own_output_empty_file_stays_empty", ["-f", "same.txt", "-o", "same.txt"],
         files={"same.txt": ""}, files_after={"same.txt": ""}),

    # Reading stops at the first byte that rules UTF-8 out, also in an endless input.
    Case("input_endless_and_invalid_fails_at_once", ["-f", "/dev/urandom", "-o", "out.txt"],
         stderr=INVALID_UTF8, status=1, files_after={"out.txt": None}, platforms=POSIX,
         labels=(VALGRIND,)),
    # On POSIX the end of a pipe is a read of no bytes; a read that fails with EPIPE is a
    # failure like any other. (A file on a disk may be mapped rather than read: every read of
    # it fails here, whichever comes.)
    Case("input_read_fails_with_broken_pipe", ["-f", "in.txt", "-o", "out.txt"],
         files={"in.txt": "abc"}, strace=("in.txt", "inject=read,pread64:error=EPIPE"),
         stderr=EPIPE, status=1, files_after={"out.txt": None}, platforms=POSIX),
    Case("input_fifo_read_fails_with_broken_pipe_after_its_first_bytes",
         ["-f", "fifo", "-o", "out.txt"], setup=_fifo_with_writer("fifo", b"abc"),
         strace=("fifo", "inject=read:error=EPIPE:when=2"), stderr=EPIPE, status=1,
         files_after={"out.txt": None}, platforms=POSIX),
    # A device or pipe as output receives the bytes and is never cut.
    Case("output_to_the_null_device", ["hello", "-o", "NUL"], platforms=WIN32),
    Case("output_file_to_the_null_device", ["-f", "in.txt", "-o", "NUL"],
         files={"in.txt": "abc"}, platforms=WIN32),
    Case("output_to_dev_null_is_not_cut", ["hello", "-o", "/dev/null"], platforms=POSIX),
] + _close_cases() + _file_size_limit_cases() + _full_disk_cases() + _interrupted_rewrite_cases()
