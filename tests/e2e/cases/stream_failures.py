# SPDX-License-Identifier: MIT
"""Standard streams that fail or are missing.

A failed print of the result or of the first error line stops the process with status 101 and
one message line; a stream the process does not have swallows what is written to it.
"""

import errno

from e2e import (BROKEN_PIPE, CLOSED, DEV_FULL, INVALID_HANDLE, READ_ONLY, VALGRIND, Case,
                 os_failure)


def _failed_printing(stream: str, code: int):
    return lambda ctx: f"failed printing to {stream}: {ctx.system_text(code)} (os error {code})\n"


POSIX = ("posix",)
WIN32 = ("win32",)

# The code of a write into a pipe whose reader has gone.
_BROKEN_PIPE = {"posix": errno.EPIPE, "win32": 232}

CASES = [
    Case("stdout_reader_gone", ["hello"], stdout_mode=BROKEN_PIPE,
         stderr=lambda ctx: _failed_printing("stdout", _BROKEN_PIPE[ctx.platform])(ctx),
         status=101, labels=(VALGRIND,)),
    Case("stdout_full", ["hello"], stdout_mode=DEV_FULL,
         stderr=_failed_printing("stdout", errno.ENOSPC), status=101, platforms=POSIX),
    Case("stdout_full_empty_result", [""], stdout_mode=DEV_FULL,
         stderr=_failed_printing("stdout", errno.ENOSPC), status=101, platforms=POSIX),
    Case("stdout_closed_swallows_the_result", ["hello"], stdout_mode=CLOSED),
    # Open but not writable is a stream that fails, not one the process lacks.
    Case("stdout_read_only", ["hello"], stdout_mode=READ_ONLY,
         stderr=_failed_printing("stdout", errno.EBADF), status=101, platforms=POSIX),
    Case("stderr_read_only_during_error_report", ["-f", "missing.txt"], stderr_mode=READ_ONLY,
         status=101, platforms=POSIX),
    Case("stdout_closed_file_result", ["-f", "in.txt"], files={"in.txt": "abc"},
         stdout_mode=CLOSED),
    Case("stdout_closed_output_file_still_written", ["abc", "-o", "out.txt"], stdout_mode=CLOSED,
         files_after={"out.txt": "cba"}),
    # The first error line fails: a fatal stop; its report is lost on the same full stream.
    Case("stderr_full_during_error_report", ["-f", "missing.txt"], stderr_mode=DEV_FULL,
         status=101, platforms=POSIX),
    # The same stop when the error stream's reader has gone, on every platform.
    Case("stderr_reader_gone_during_error_report", ["-f", "missing.txt"], stderr_mode=BROKEN_PIPE,
         status=101),
    Case("stderr_closed_error_report_swallowed", ["-f", "missing.txt"], stderr_mode=CLOSED,
         status=1),
    Case("stderr_closed_result_printed", ["hello"], stderr_mode=CLOSED, stdout="olleh\n"),
    Case("both_streams_closed_error_status_kept", ["-f", "missing.txt"], stdout_mode=CLOSED,
         stderr_mode=CLOSED, status=1),
    Case("stdout_closed_input_missing", ["-f", "missing.txt"], stdout_mode=CLOSED,
         stderr=os_failure(errno.ENOENT, "NotFound"), status=1),
    # A handle that names no open file is a stream the process does not have, as no handle is.
    Case("stdout_invalid_handle_swallows_the_result", ["hello"], stdout_mode=INVALID_HANDLE,
         platforms=WIN32),
    Case("stdout_invalid_handle_file_result", ["-f", "in.txt"], files={"in.txt": "abc"},
         stdout_mode=INVALID_HANDLE, platforms=WIN32),
    Case("stderr_invalid_handle_error_report_swallowed", ["-f", "missing.txt"],
         stderr_mode=INVALID_HANDLE, status=1, platforms=WIN32),
]
