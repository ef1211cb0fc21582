# SPDX-License-Identifier: MIT
"""How a result takes the place of what an output file held.

An existing output that is not the input is cut once the room for the result is there, so a
run killed part-way leaves only bytes of the result in it, never new bytes followed by old
ones. A file that is its own output reports a failure before a signal held meanwhile ends
the process. One name given for both must lead, when the output is opened, to the very file
that was checked: the injected rename of the second open stands for a name re-pointed in
between.
"""

import errno
import signal

from e2e import Case, PrefixOf, fixed_failure, os_failure

POSIX = ("posix",)

_OLD = b"old output, longer than the result " * (128 * 1024)  # 4.5 MB
_TEXT = "ab\u00e9\n" * (640 * 1024) + "end"  # 3.1 MB: several pieces of the output's writes
_REVERSED = {
    (): _TEXT[::-1].encode(),
    ("-l",): "\n".join(line[::-1] for line in _TEXT.split("\n")).encode(),
}
_SMALL = b"ab\r\ncd\r\n"
_FILE_CHANGED = fixed_failure("UnexpectedEof", "file changed while it was read")


def _killed_over_an_existing_output():
    """SIGKILL at the first and the second write into an earlier, longer result."""
    return [
        Case(f"killed_at_write_{when}_over_an_existing_output{'_by_line' if mode else ''}",
             ["-f", "in.txt", *mode, "-o", "out.txt"], files={"in.txt": _TEXT, "out.txt": _OLD},
             strace=("out.txt", f"inject=write:signal=KILL:when={when}"), status=-signal.SIGKILL,
             files_after={"in.txt": _TEXT, "out.txt": PrefixOf(whole, least=0)},
             platforms=POSIX)
        for mode, whole in _REVERSED.items() for when in (1, 2)]


def _interrupted_failing_rewrites():
    """A file that is its own output fails to be rewritten while a signal that would end the
    process arrives: the report is written first, then the signal ends the process."""
    return [
        Case(f"own_output_failure_reported_before_{sig.name.lower()}_at_{call}",
             ["-f", "same.txt", "-l", "-o", "same.txt"], files={"same.txt": _SMALL},
             strace=("same.txt", f"inject={call}:error={code}:signal={sig.name}"),
             stderr=os_failure(getattr(errno, code), kind), status=-sig,
             files_after={"same.txt": _SMALL}, platforms=POSIX)
        for call, code, kind, sig in (("write", "EIO", "Uncategorized", signal.SIGINT),
                                      ("fallocate", "ENOSPC", "StorageFull", signal.SIGTERM))]


def _repointed_name():
    """The second open of the one name opens another file, as after a rename over it, or finds
    nothing, as after a rename away: nothing is written or made anywhere. The name is given in
    full, as the injection sees it."""
    def same(ctx):
        return ctx.path("same.txt")

    def opened_as(name):
        return lambda ctx: f"inject=openat:poke_enter=@arg2={ctx.path(name).encode().hex()}:when=2"
    return [
        Case("one_name_repointed_to_another_file_fails_before_writing",
             ["-f", same, "-o", same], files={"same.txt": _SMALL, "othr.txt": _OLD},
             strace=("same.txt", opened_as("othr.txt")), stderr=_FILE_CHANGED, status=1,
             files_after={"same.txt": _SMALL, "othr.txt": _OLD}, platforms=POSIX),
        Case("one_name_leading_nowhere_at_the_second_open_makes_no_file",
             ["-f", same, "-o", same], files={"same.txt": _SMALL},
             strace=("same.txt", opened_as("gone.txt")), stderr=_FILE_CHANGED, status=1,
             files_after={"same.txt": _SMALL, "gone.txt": None}, platforms=POSIX),
    ]


CASES = _killed_over_an_existing_output() + _interrupted_failing_rewrites() + _repointed_name()
