# SPDX-License-Identifier: MIT
"""Files larger than the buffer they are reversed through, and larger than the memory the
process may have.

A file on a disk is checked in one pass and reversed in a second, a piece at a time: the results
agree with a plain reversal across the pieces, a file beyond the process's address-space limit is
reversed all the same, a file that another process makes shorter between the passes is reported,
and standard output opened on the input file itself (`1<>F`) does not overwrite what is still to
be read.
"""

import errno
import os
import platform
import threading
import time

from e2e import (APPEND_TO_FILE, DEV_NULL, READ_WRITE, STDOUT_FILE, TO_FILE, VALGRIND, Case,
                 PrefixOf, fixed_failure)

POSIX = ("posix",)
MIB = 1 << 20

FILE_CHANGED = fixed_failure("UnexpectedEof", "file changed while it was read")


def reverse_text(data: bytes) -> bytes:
    return data.decode("utf-8")[::-1].encode("utf-8")


def reverse_lines(data: bytes) -> bytes:
    """Each line reversed on its own: LF or CR LF ends a line, one LF joins two, and none
    follows the last."""
    text = data.decode("utf-8")
    pieces = text.split("\n")
    if pieces[-1] == "":  # a final terminator ends the last line instead of starting one
        pieces.pop()
    lines = []
    for i, piece in enumerate(pieces):
        terminated = i < len(pieces) - 1 or text.endswith("\n")
        lines.append((piece[:-1] if terminated and piece.endswith("\r") else piece)[::-1])
    return "\n".join(lines).encode("utf-8")


def _mixed_text() -> bytes:
    """About 2.5 MiB: short lines of one- to four-byte characters, some ending in CR LF, a line
    of 1.5 MiB in the middle, and no line feed at the end."""
    words = ["ab", "h\u00e9", "\u4e2d\u6587", "\U0001F600", "x\r", "", "e\u0301"]
    short = []
    for i in range(40000):
        line = " ".join(words[(i + k) % len(words)] for k in range(i % 9))
        short.append(line + ("\r" if i % 5 == 0 else ""))
    long_line = ("\u4e2dk\U0001F601" * 200000)
    text = "\n".join(short[:20000] + [long_line] + short[20000:]) + "\u00e9nd"
    return text.encode("utf-8")


MIXED = _mixed_text()


def _sparse(ctx):
    """96 MiB, nearly all of it a hole that reads as NUL bytes (valid UTF-8): text at the start,
    a line that straddles the 48 MiB mark, and text at the end."""
    with open(ctx.path("huge.txt"), "wb") as f:
        for offset, piece in SPARSE_PIECES:
            f.seek(offset)
            f.write(piece)
        f.truncate(SPARSE_SIZE)


SPARSE_SIZE = 96 * MIB
SPARSE_PIECES = [(0, "ab\r\nc\u00e9\n".encode()), (48 * MIB - 2, "\n\U0001F600\r\n".encode()),
                 (SPARSE_SIZE - 6, b"\nyz\r\n!")]


def _sparse_bytes() -> bytes:
    data = bytearray(SPARSE_SIZE)
    for offset, piece in SPARSE_PIECES:
        data[offset:offset + len(piece)] = piece
    return bytes(data)


def _sparse_expected(reverse):
    return lambda ctx: reverse(_sparse_bytes())


def _shrunk_while_written(ctx):
    """The output is a FIFO: its reader takes the first byte, which arrives only once the
    input has been checked, cuts the input short, and then drains the rest. The program's first
    piece is larger than the FIFO holds, so it cannot read its second piece before the cut."""
    with open(ctx.path("in.txt"), "wb") as f:
        f.write(MIXED)
    os.mkfifo(ctx.path("out.fifo"))

    def reader():
        with open(ctx.path("out.fifo"), "rb") as fifo:
            fifo.read(1)
            os.truncate(ctx.path("in.txt"), 10)
            while fifo.read(65536):
                pass
    threading.Thread(target=reader, daemon=True).start()


# The first write into the output is held at its entry for this long (strace's delay_enter), which
# leaves the input checked and the first piece of the result made; another process changes the
# input meanwhile.
HELD_WRITE = ("out.txt", "inject=write:delay_enter=2000000:when=1")
_WRITE_CALL = {"x86_64": 1, "aarch64": 64}.get(platform.machine(), -1)


def _held_at_write_into(pid: str, name: str) -> bool:
    """Whether the process is in a write into the file `name`: not any write, since a sanitizer's
    runtime makes writes of its own while the input is still being checked."""
    with open(f"/proc/{pid}/syscall") as f:
        call = f.read().split()
    if call[0] != str(_WRITE_CALL):
        return False
    return os.readlink(f"/proc/{pid}/fd/{int(call[1], 16)}").endswith("/" + name)


def _while_the_write_is_held(change):
    """Runs `change` once the program (traced by strace, `proc`) is held at its first write into
    the output."""
    def run(ctx, proc):
        give_up = time.monotonic() + 20  # a guard against a program that never gets there
        children = f"/proc/{proc.pid}/task/{proc.pid}/children"
        while proc.poll() is None and time.monotonic() < give_up:
            try:
                with open(children) as f:
                    pid = f.read().split()[0]
                if _held_at_write_into(pid, HELD_WRITE[0]):
                    break
            except (OSError, IndexError, ValueError):
                pass
            time.sleep(0.005)
        change(ctx)
    return run


def _overwrite(offset, byte):
    """Puts `byte` at `offset` (from the end when negative) of in.txt, keeping its size."""
    def change(ctx):
        with open(ctx.path("in.txt"), "r+b") as f:
            f.seek(offset, os.SEEK_SET if offset >= 0 else os.SEEK_END)
            f.write(byte)
    return change


def _cut(size):
    return lambda ctx: os.truncate(ctx.path("in.txt"), size)


def _renamed_over(ctx):
    with open(ctx.path("other.txt"), "wb") as f:
        f.write(b"other")
    os.rename(ctx.path("other.txt"), ctx.path("in.txt"))


def _grown(ctx):
    with open(ctx.path("in.txt"), "ab") as f:
        f.write(b"grown\n")


def _second_piece_end(data: bytes) -> int:
    """Where the second of the 1 MiB pieces of a whole reversal ends: at the start of the first,
    the file's last MiB, past the continuation bytes it starts with."""
    end = len(data) - MIB
    while data[end] & 0xC0 == 0x80:
        end += 1
    return end


def _held_write_case(name, args, change, **expect):
    return Case(name, args, files={"in.txt": MIXED}, strace=HELD_WRITE,
                while_running=_while_the_write_is_held(change), platforms=POSIX, timeout=30,
                **expect)


def _changed_while_written(name, args, change, reverse):
    return _held_write_case(name, args, change, stderr=FILE_CHANGED, status=1,
                            files_after={"out.txt": PrefixOf(reverse(MIXED))})


CHANGED_WHILE_WRITTEN = [
    _changed_while_written("file_turned_invalid_while_written_whole",
                           ["-f", "in.txt", "-o", "out.txt"], _overwrite(0, b"\xff"),
                           reverse_text),
    _changed_while_written("file_turned_invalid_while_written_lines",
                           ["-f", "in.txt", "-l", "-o", "out.txt"], _overwrite(-1, b"\xff"),
                           reverse_lines),
    # A mapped page that holds the file's new end reads as zeros past it, without a fault.
    _changed_while_written("file_cut_inside_a_page_while_written_whole",
                           ["-f", "in.txt", "-o", "out.txt"],
                           _cut(_second_piece_end(MIXED) - 1), reverse_text),
    _changed_while_written("file_cut_inside_a_page_while_written_lines",
                           ["-f", "in.txt", "-l", "-o", "out.txt"], _cut(MIB + 3999),
                           reverse_lines),
    # The open file is what is reversed: a name moved over it, or bytes added after what was
    # checked, change nothing.
    _held_write_case("file_renamed_over_while_written", ["-f", "in.txt", "-o", "out.txt"],
                     _renamed_over, files_after={"out.txt": reverse_text(MIXED)}),
    _held_write_case("file_grown_while_written", ["-f", "in.txt", "-l", "-o", "out.txt"], _grown,
                     files_after={"out.txt": reverse_lines(MIXED)}),
]

def _sparse_in_memory(ctx):
    """200 MiB on a file system in memory of 32 MiB, all of it a hole but 4 KiB of text."""
    with open(ctx.path("small/sparse.txt"), "wb") as f:
        f.seek(100 * MIB)
        f.write("ab\r\n\u00e9\n".encode() * 682)
        f.truncate(200 * MIB)
    _BLOCKS[ctx.dir] = os.stat(ctx.path("small/sparse.txt")).st_blocks


_BLOCKS = {}


def _blocks_kept(ctx):
    now = os.stat(ctx.path("small/sparse.txt")).st_blocks
    before = _BLOCKS.pop(ctx.dir)
    return [] if now == before else [f"sparse.txt: {before} blocks before the run, {now} after"]


# Reading a file changes nothing: a hole read through a mapping of a file in memory would fill.
SPARSE_IN_MEMORY = [
    Case(f"sparse_file_in_memory_keeps_its_blocks_{mode}", ["-f", "small/sparse.txt", *args],
         small_disk=32 * MIB, setup=_sparse_in_memory, check=_blocks_kept, stdout_mode=DEV_NULL,
         stdout=None, platforms=POSIX, timeout=60)
    for mode, args in (("whole", []), ("lines", ["-l"]))
]

# Large texts, each made and reversed once per run of the cases: {name: {"text", "whole",
# "lines"}}.
_LARGE = {}


def _large(name, make, key):
    if name not in _LARGE:
        text = make()
        _LARGE[name] = {"text": text, "whole": reverse_text(text), "lines": reverse_lines(text)}
    return _LARGE[name][key]


# A file large enough for every processor the run may use (up to eight of them), a few dozen
# pieces long.
def _big(key):
    return _large("big", lambda: MIXED * 11, key)


def _write_big_alone(ctx):
    with open(ctx.path("big.txt"), "wb") as f:
        f.write(_big("text"))


def _write_big(ctx):
    """big.txt, and the file standard output appends to, which holds a line already."""
    _write_big_alone(ctx)
    with open(ctx.path(STDOUT_FILE), "wb") as f:
        f.write(b"before\n")


def _write_big_and_longer(ctx):
    """big.txt, and long.txt: a file longer than its printed reversal."""
    _write_big_alone(ctx)
    with open(ctx.path("long.txt"), "wb") as f:
        f.write(b"o" * (len(_big("whole")) + 1000))


_NO_SPACE = f"failed printing to stdout: {os.strerror(errno.ENOSPC)} (os error 28)\n".encode()


def _printed_into_files_cases():
    """Standard output on a file of its own (`> OUT`) takes the pieces at their offsets, and is
    left standing after them: the next command of a shell group writes after the result, and the
    report of a failure, on a standard error that shares the file, after the result's first part,
    which the file then holds and nothing past it. A file that holds bytes already takes the
    result in order from where it stands (`1<>` from its start; `>>` in _threads_cases)."""
    return [
        Case("every_processor_printed_into_a_fresh_file", ["-f", "big.txt"],
             setup=_write_big_alone, stdout_mode=TO_FILE, stdout=None,
             files_after={STDOUT_FILE: lambda ctx: _big("whole") + b"\n"}, platforms=POSIX,
             timeout=60),
        Case("every_processor_printed_into_a_fresh_file_then_more", ["-f", "big.txt", "-l"],
             shell='{ "$@"; echo x; }', setup=_write_big_alone, stdout_mode=TO_FILE, stdout=None,
             files_after={STDOUT_FILE: lambda ctx: _big("lines") + b"\nx\n"}, platforms=POSIX,
             timeout=60),
        Case("every_processor_printed_over_a_longer_file", ["-f", "big.txt"],
             setup=_write_big_and_longer, stdout_mode=READ_WRITE + "long.txt", stdout=None,
             files_after={"long.txt": lambda ctx: _big("whole") + b"\n" + b"o" * 999},
             platforms=POSIX, timeout=60),
        # The main thread's fifth positioned write fails (strace follows no other thread).
        Case("every_processor_printed_into_a_fresh_file_fails", ["-f", "big.txt", "-l"],
             shell='exec "$@" 2>&1', setup=_write_big_alone, stdout_mode=TO_FILE, stdout=None,
             strace=(STDOUT_FILE, "inject=pwrite64:error=ENOSPC:when=5"), status=101,
             files_after={STDOUT_FILE: lambda ctx: PrefixOf(_big("lines"), then=_NO_SPACE)},
             platforms=POSIX, timeout=60),
    ]


def _threads_cases():
    """Each way the result leaves: into a file at the pieces' offsets, into a pipe in order, and
    appended to a file that standard output was opened on with `>>`."""
    cases = []
    for mode, args in (("whole", []), ("lines", ["-l"])):
        cases += [
            Case(f"every_processor_{mode}_to_output", ["-f", "big.txt", *args, "-o", "out.txt"],
                 setup=_write_big, files_after={"out.txt": lambda ctx, m=mode: _big(m)},
                 platforms=POSIX, timeout=60),
            Case(f"every_processor_{mode}_printed", ["-f", "big.txt", *args],
                 setup=_write_big, stdout=lambda ctx, m=mode: _big(m) + b"\n", platforms=POSIX,
                 timeout=60),
            Case(f"every_processor_{mode}_appended", ["-f", "big.txt", *args], setup=_write_big,
                 stdout_mode=APPEND_TO_FILE, stdout=None,
                 files_after={STDOUT_FILE: lambda ctx, m=mode: b"before\n" + _big(m) + b"\n"},
                 platforms=POSIX, timeout=60),
        ]
    return cases


# A file read backwards over more than the window asked for ahead of the reader (four pieces:
# 4 MiB on POSIX, 16 MiB on Windows): a line longer than a piece, ended by CR LF, so that a
# rewrite in place of its lines leaves a shorter file, then more than a window of short lines.
def _beyond(key):
    return _large("beyond", lambda: ("\u4e2dk\U0001F601" * 700000 + "\r\n").encode() + MIXED * 8,
                  key)


def _write_beyond(ctx):
    with open(ctx.path("long.txt"), "wb") as f:
        f.write(_beyond("text"))


BEYOND_THE_WINDOW = [
    Case("beyond_the_window_asked_ahead_whole", ["-f", "long.txt", "-o", "out.txt"],
         setup=_write_beyond, files_after={"out.txt": lambda ctx: _beyond("whole")}, timeout=60),
    Case("beyond_the_window_asked_ahead_lines_in_place", ["-f", "long.txt", "-l", "-o", "long.txt"],
         setup=_write_beyond, files_after={"long.txt": lambda ctx: _beyond("lines")}, timeout=60),
]

CASES = CHANGED_WHILE_WRITTEN + SPARSE_IN_MEMORY + _threads_cases() + BEYOND_THE_WINDOW + [
    Case("large_file_whole", ["-f", "in.txt"], files={"in.txt": MIXED},
         stdout=reverse_text(MIXED) + b"\n"),
    Case("large_file_lines", ["-f", "in.txt", "-l"], files={"in.txt": MIXED},
         stdout=reverse_lines(MIXED) + b"\n"),
    Case("large_file_whole_to_output", ["-f", "in.txt", "-o", "out.txt"], files={"in.txt": MIXED},
         files_after={"out.txt": reverse_text(MIXED)}),
    Case("large_file_lines_to_output", ["-f", "in.txt", "-l", "-o", "out.txt"],
         files={"in.txt": MIXED, "out.txt": b"old bytes " * 400000},
         files_after={"out.txt": reverse_lines(MIXED)}, labels=(VALGRIND,)),
    Case("large_file_same_as_output", ["-f", "in.txt", "-l", "-o", "in.txt"],
         files={"in.txt": MIXED}, files_after={"in.txt": reverse_lines(MIXED)}),
    # Standard output writes into the input itself, from its start, without cutting it.
    Case("large_file_printed_into_itself", ["-f", "in.txt"], files={"in.txt": MIXED},
         stdout_mode=READ_WRITE + "in.txt", stdout=None,
         files_after={"in.txt": reverse_text(MIXED) + b"\n"}, platforms=POSIX),
    Case("sparse_file_beyond_address_space_whole", ["-f", "huge.txt", "-o", "out.txt"],
         setup=_sparse, address_space_limit=64 * MIB,
         files_after={"out.txt": _sparse_expected(reverse_text)}, platforms=POSIX, timeout=60),
    Case("sparse_file_beyond_address_space_lines", ["-f", "huge.txt", "-l", "-o", "out.txt"],
         setup=_sparse, address_space_limit=64 * MIB,
         files_after={"out.txt": _sparse_expected(reverse_lines)}, platforms=POSIX, timeout=60),
    Case("file_shrunk_between_the_passes", ["-f", "in.txt", "-o", "out.fifo"],
         setup=_shrunk_while_written, stderr=FILE_CHANGED, status=1, platforms=POSIX),
] + _printed_into_files_cases()
