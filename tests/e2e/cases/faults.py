"""Injected faults: inputs that cannot be read or are not UTF-8, FIFOs, failing outputs.

Nothing is lost: an input failure creates or changes no output file, a write failure leaves
the input alone, and a file that is its own output ends up holding its reversal.
"""

import errno
import os
import threading

from e2e import FILE_NOT_FOUND, INVALID_UTF8, LIMITED_ROOM, Case, os_failure, resolve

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
POSIX = ("posix",)

CASES = _invalid_utf8_cases() + [
    # Valid UTF-8 at the edges of the ranges the malformed cases probe is accepted.
    Case("valid_utf8_boundary_scalars", ["-f", "in.txt"],
         files={"in.txt": b"\xc2\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf4\x8f\xbf\xbf"},
         stdout=b"\xf4\x8f\xbf\xbf\xef\xbf\xbf\xee\x80\x80\xed\x9f\xbf\xc2\x80\n"),
    Case("valid_utf8_nul_bytes_line_by_line", ["-f", "in.txt", "-l", "-o", "out.txt"],
         files={"in.txt": b"a\0b\r\n\0\xc3\xa9\n\0"},
         files_after={"out.txt": b"b\0a\n\xc3\xa9\0\n\0"}),

    # A FIFO that nobody writes to reads as an empty input instead of waiting forever.
    Case("fifo_without_writer_reads_empty", ["-f", "fifo"], setup=_fifo("fifo"),
         stdout="\n", timeout=10, platforms=POSIX),
    Case("fifo_without_writer_line_by_line_to_output", ["-f", "fifo", "-l", "-o", "out.txt"],
         setup=_fifo("fifo"), files_after={"out.txt": ""}, timeout=10, platforms=POSIX),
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
         files={"same.txt": "ab\r\ncd\r\n"}, files_after={"same.txt": "ba\ndc"}),
    Case("own_output_under_another_spelling", ["-f", "same.txt", "-o", "./same.txt"],
         files={"same.txt": "h\u00e9llo\n"}, files_after={"same.txt": "\noll\u00e9h"}),
    Case("own_output_through_a_symbolic_link", ["-f", "same.txt", "-o", "link.txt"],
         setup=_symlink("same.txt", "link.txt"), files={"same.txt": "abc"},
         files_after={"same.txt": "cba"}, platforms=POSIX),
    Case("own_output_empty_file_stays_empty", ["-f", "same.txt", "-o", "same.txt"],
         files={"same.txt": ""}, files_after={"same.txt": ""}),
]
