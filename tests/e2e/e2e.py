# SPDX-License-Identifier: MIT
"""The end-to-end case record and the runner that executes the built binary for one case.

A case names the argument vector (elements may be bytes, so they can hold invalid UTF-8),
argv[0], the environment, the files to create, which standard streams are terminals or are
redirected in some special way, and what must come out: stdout, stderr, the exit status and
the files after the run. Expected values may be callables of the run context, for texts that
come from the operating system.
"""

import contextlib
import dataclasses
import fcntl
import os
import pty
import resource
import signal
import subprocess
import tempfile
import termios
import threading
import time
import tty
from typing import Callable, Optional, Union

Bytes = Union[bytes, str]
Expect = Union[bytes, str, Callable[["Context"], Union[bytes, str]]]

# Variables that steer colour; the runner clears them unless a case sets them.
COLOR_VARIABLES = ("NO_COLOR", "CLICOLOR_FORCE", "CLICOLOR", "TERM", "CI")

# Ways a standard stream can be connected besides a pipe the runner reads.
PIPE, TERMINAL, CLOSED, DEV_FULL, BROKEN_PIPE, DEV_NULL, READ_ONLY = (
    "pipe", "terminal", "closed", "dev_full", "broken_pipe", "dev_null", "read_only")
# A file of the work directory, opened for reading and writing without cutting it, as the
# shell's `1<>FILE` does: READ_WRITE + "name".
READ_WRITE = "read_write:"
# A pipe with room for only `Case.room` more bytes, whose reader goes away without reading
# once they are in: what is written after them fails as into a pipe whose reader has gone.
LIMITED_ROOM = "limited_room"
# Windows only, made by the spawn helper: the pipe of an MSYS or a Cygwin terminal, whose bytes
# arrive unchanged; and a console screen buffer whose text attribute is first set to
# `Case.console_attribute`, read back after the run as text with attribute marks (the format
# is described in win32/spawn.cc).
MSYS_PTY, CYGWIN_PTY, CONSOLE = "msys_pty", "cygwin_pty", "console"
# Windows only: the stream's Unix descriptor is closed and the binary is started by Wine itself,
# without the spawn helper. Wine then gives it a handle that names no open file, whose writes
# fail with ERROR_INVALID_HANDLE, as those to a handle that a parent has closed do.
INVALID_HANDLE = "invalid_handle"
# POSIX only: standard output goes into the file STDOUT_FILE of the work directory, from its
# start (TO_FILE) or after what it holds, opened for appending as the shell's `>>` does.
TO_FILE, STDOUT_FILE, APPEND_TO_FILE = "to_file", "stdout.txt", "append_to_file"
_SPAWN_MODES = {CLOSED: "none", BROKEN_PIPE: "broken-pipe", MSYS_PTY: "msys-pty",
                CYGWIN_PTY: "cygwin-pty"}


# CTest labels a case can carry, by which presets choose cases (CMakePresets.json).
# VALGRIND: also run under valgrind's memory checker (preset valgrind).
VALGRIND = "valgrind"


@dataclasses.dataclass
class Case:
    name: str
    args: list
    stdout: Optional[Expect] = b""   # None: not checked by this case
    stderr: Optional[Expect] = b""
    status: int = 0
    argv0: Optional[Bytes] = None          # default: the binary's path
    env: dict = dataclasses.field(default_factory=dict)
    files: dict = dataclasses.field(default_factory=dict)        # name -> bytes, in the work dir
    # name -> bytes or PrefixOf (or a callable of the context that gives one), or None: absent
    files_after: dict = dataclasses.field(default_factory=dict)
    stdout_mode: str = PIPE
    stderr_mode: str = PIPE
    stdin: Optional[bytes] = None
    setup: Optional[Callable[["Context"], None]] = None
    address_space_limit: Optional[int] = None
    platforms: tuple = ("posix", "win32")
    timeout: float = 20.0
    room: Optional[Callable[["Context"], int]] = None  # for LIMITED_ROOM: the bytes that fit
    console_attribute: int = 0x0007  # for CONSOLE: the text attribute before the run
    labels: tuple = ()  # CTest labels, such as VALGRIND
    # POSIX only. The file-size limit in bytes (RLIMIT_FSIZE), with its signal at its default.
    file_size_limit: Optional[int] = None
    # (file name, strace injection): faults injected into the calls on that file, such as
    # ("out.txt", "inject=close:error=EIO"). The calls that take a path see it only by its
    # full path (an argument and an injection may be callables of the run context, POSIX only).
    strace: Optional[tuple] = None
    # Bytes: a file system of this size (tmpfs) mounted at "small" in the work dir; root only.
    small_disk: Optional[int] = None
    # The kind of that file system: "tmpfs", or "ext2" (an image on a loop device, which
    # cannot reserve space).
    small_disk_type: str = "tmpfs"
    # POSIX only: a shell command line that the program runs inside, as "$@" (`sh -c SHELL sh
    # PROGRAM ARGS...`), such as '{ "$@"; echo x; }': the shell's own redirections and the commands
    # around the program share its standard streams.
    shell: Optional[str] = None
    # Runs once the program has started, with its process.
    while_running: Optional[Callable[["Context", subprocess.Popen], None]] = None
    # Runs once the program has ended; returns what it found wrong (files' identities, modes,
    # attributes, names), each a line of the report.
    check: Optional[Callable[["Context"], list]] = None


@dataclasses.dataclass
class Context:
    dir: str
    platform: str
    system_text: Callable[[int], str]

    def path(self, name: str) -> str:
        return os.path.join(self.dir, name)


def to_bytes(value: Bytes) -> bytes:
    return value if isinstance(value, bytes) else value.encode("utf-8", "surrogateescape")


def resolve(expect: Expect, ctx: Context) -> bytes:
    return to_bytes(expect(ctx) if callable(expect) else expect)


def quote(text: str) -> str:
    """The quoted form of a plain ASCII system text, as the structured form writes it."""
    escapes = {"\\": "\\\\", '"': '\\"', "\n": "\\n", "\r": "\\r", "\t": "\\t", "\0": "\\0"}
    return '"' + "".join(escapes.get(c, c) for c in text) + '"'


def os_failure(code: int, kind: str) -> Callable[[Context], str]:
    """The two "Error: " lines of an operating-system failure."""
    def lines(ctx: Context) -> str:
        text = ctx.system_text(code)
        return (f"Error: {text} (os error {code})\n"
                f"Error: Os {{ code: {code}, kind: {kind}, message: {quote(text)} }}\n")
    return lines


def fixed_failure(kind: str, message: str) -> str:
    return f"Error: {message}\nError: Error {{ kind: {kind}, message: {quote(message)} }}\n"


@dataclasses.dataclass
class PrefixOf:
    """Expected file contents: a part of `whole` from its start, at least `least` bytes and
    short of all of it, and then `then`."""
    whole: bytes
    least: int = 1
    then: bytes = b""

    def matches(self, got: bytes) -> bool:
        if not got.endswith(self.then):
            return False
        part = got[:len(got) - len(self.then)]
        return self.least <= len(part) < len(self.whole) and self.whole.startswith(part)

    def __repr__(self) -> str:
        then = f", then {self.then!r}" if self.then else ""
        return f"at least {self.least} bytes from the start of {self.whole[:40]!r}...{then}"


@contextlib.contextmanager
def _small_disk(work: str, size: Optional[int], kind: str = "tmpfs"):
    if not size:
        yield
        return
    path = os.path.join(work, "small")
    os.mkdir(path)
    if kind == "ext2":
        image = os.path.join(work, "small.img")
        with open(image, "wb") as f:
            f.truncate(size)
        subprocess.run(["mkfs.ext2", "-q", "-F", "-m", "0", image], check=True)
        subprocess.run(["mount", "-o", "loop", image, path], check=True)
    else:
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", path], check=True)
    try:
        yield
    finally:
        subprocess.run(["umount", path], check=True)


def _strace(case: Case, ctx: Context) -> list:
    if not case.strace:
        return []
    name, injection = case.strace
    # Every thread is traced (-f), and strace counts each thread's calls apart: an injection
    # `when=N` reaches the Nth call on the file of any thread, not of the first one only.
    return ["strace", "-f", "-o", os.devnull, "-P", ctx.path(name), "-e",
            resolve(injection, ctx).decode(), "--"]


# The failures that several tables report.
INVALID_UTF8 = fixed_failure("InvalidData", "stream did not contain valid UTF-8")
FILE_NOT_FOUND = os_failure(2, "NotFound")  # ENOENT on POSIX and the Windows code alike


class _Reader(threading.Thread):
    """Drains one file descriptor (a pipe, or a terminal's master side) into memory."""

    def __init__(self, fd: int):
        super().__init__(daemon=True)
        self.fd, self.data = fd, b""
        self.start()

    def run(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # EIO: the terminal's last slave closed
                break
            if not chunk:
                break
            self.data += chunk
        os.close(self.fd)


class _Leaver(threading.Thread):
    """Closes the read end of a pipe, unread, as soon as the pipe is full or `stop` is set."""

    def __init__(self, fd: int, capacity: int):
        super().__init__(daemon=True)
        self.fd, self.capacity, self.stop = fd, capacity, threading.Event()
        self.start()

    def run(self):
        while not self.stop.is_set():
            queued = fcntl.ioctl(self.fd, termios.FIONREAD, b"\0\0\0\0")
            if int.from_bytes(queued, "little") >= self.capacity:
                break
            time.sleep(0.005)
        os.close(self.fd)


def _limited_pipe(room: int, keep: list, leavers: list):
    read_end, write_end = os.pipe()
    capacity = fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)
    if room < capacity:
        os.write(write_end, b"\0" * (capacity - room))
    leavers.append(_Leaver(read_end, capacity))
    keep.append(write_end)
    return write_end


# Streams connected to a device: its path and the flags it is opened with.
_DEVICES = {
    DEV_FULL: ("/dev/full", os.O_WRONLY),
    DEV_NULL: (os.devnull, os.O_WRONLY),
    READ_ONLY: (os.devnull, os.O_RDONLY),  # open, but not for writing
}


def _open_stream(mode: str, keep: list, readers: dict, key: str):
    if mode in (PIPE, BROKEN_PIPE):
        read_end, write_end = os.pipe()
        if mode == BROKEN_PIPE:
            os.close(read_end)
        else:
            readers[key] = read_end
        keep.append(write_end)
        return write_end
    if mode == TERMINAL:
        master, slave = pty.openpty()
        tty.setraw(slave)  # bytes as written: no LF to CR LF translation
        readers[key] = master
        keep.append(slave)
        return slave
    if mode in _DEVICES:
        fd = os.open(*_DEVICES[mode])
        keep.append(fd)
        return fd
    if mode == CLOSED:
        return None
    raise ValueError(mode)


def _environment(case: Case) -> dict:
    env = {k: v for k, v in os.environb.items() if k.decode() not in COLOR_VARIABLES}
    for key, value in case.env.items():
        env[to_bytes(key)] = to_bytes(value)
    return env


def windows_element(value: Bytes) -> str:
    """An argument element for a Windows process: text as it is; bytes that are not UTF-8 are
    decoded with each invalid byte as an unpaired surrogate (U+DC80 to U+DCFF), which is how
    text that is not valid Unicode occurs on Windows."""
    return value.decode("utf-8", "surrogateescape") if isinstance(value, bytes) else value


def windows_path(path: str) -> str:
    """A Linux path as Wine shows it: the root directory is drive Z."""
    return "Z:" + path.replace("/", "\\")


def spawn_argv(spawn: str, case: Case, binary: str) -> list:
    """The argument vector of the Windows spawn helper that starts the binary for the case."""
    def encoded(value: Bytes) -> str:
        return "x" + windows_element(value).encode("utf-16-le", "surrogatepass").hex()

    def stream(mode: str) -> str:
        if mode == CONSOLE:
            return f"console:{case.console_attribute:04x}"
        return _SPAWN_MODES.get(mode, "inherit")

    program = windows_path(binary)
    argv0 = case.argv0 if case.argv0 is not None else program
    return ([spawn, stream(case.stdout_mode), stream(case.stderr_mode), encoded(program),
             encoded(argv0)] + [encoded(a) for a in case.args])


_SHOWN = 2000  # bytes of a long value that a report shows


def _shown(value: bytes) -> str:
    if len(value) <= _SHOWN:
        return repr(value)
    return f"{value[:_SHOWN]!r}... ({len(value)} bytes)"


def _mismatch(want: bytes, got: bytes) -> str:
    """Expected and actual bytes; for long ones, where they part and the bytes from there."""
    if max(len(want), len(got)) <= _SHOWN:
        return f"  expected {want!r}\n  got      {got!r}"
    at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
    return (f"  they differ from byte {at} on (expected {len(want)} bytes, got {len(got)})\n"
            f"  expected {_shown(want[at:])}\n  got      {_shown(got[at:])}")


def _write_files(case: Case, ctx: Context):
    for name, content in case.files.items():
        with open(ctx.path(name), "wb") as f:
            f.write(to_bytes(content))
    if case.setup:
        case.setup(ctx)


class _Streams:
    """The child's standard output and error as the case connects them, and what the runner
    keeps of them: descriptors to close once the child holds them, readers, pipe leavers."""

    def __init__(self, case: Case, ctx: Context, spawn: Optional[str]):
        self.case, self.ctx, self.spawn = case, ctx, spawn
        self.keep, self.readers, self.leavers = [], {}, []
        self.out_fd = self._open(case.stdout_mode, "stdout")
        self.err_fd = self._open(case.stderr_mode, "stderr")

    def _unix_mode(self, mode: str) -> str:
        """The spawn helper makes the closed and broken streams itself; the launcher gets none.
        It passes on what the terminal pipes and consoles received through a pipe of its own."""
        if mode == INVALID_HANDLE:
            return CLOSED
        if not self.spawn:
            return mode
        if mode in (CLOSED, BROKEN_PIPE):
            return DEV_NULL
        return PIPE if mode in (MSYS_PTY, CYGWIN_PTY, CONSOLE) else mode

    def _open(self, mode: str, key: str):
        if mode == LIMITED_ROOM:
            return _limited_pipe(self.case.room(self.ctx), self.keep, self.leavers)
        if mode.startswith(READ_WRITE):
            self.keep.append(os.open(self.ctx.path(mode[len(READ_WRITE):]), os.O_RDWR))
            return self.keep[-1]
        if mode in (TO_FILE, APPEND_TO_FILE):
            append = os.O_APPEND if mode == APPEND_TO_FILE else 0
            self.keep.append(
                os.open(self.ctx.path(STDOUT_FILE), os.O_WRONLY | os.O_CREAT | append, 0o644))
            return self.keep[-1]
        return _open_stream(self._unix_mode(mode), self.keep, self.readers, key)

    def stdin(self):
        stdin = subprocess.PIPE if self.case.stdin is not None else subprocess.DEVNULL
        if CONSOLE in (self.case.stdout_mode, self.case.stderr_mode):
            # The helper's console, which Wine provides on a pseudo-terminal as standard input.
            stdin = _open_stream(TERMINAL, self.keep, self.readers, "console")
        return stdin


def _command(case: Case, ctx: Context, binary: str, launcher: list, launcher_argv0: str,
             spawn: Optional[str]) -> tuple:
    """The argument vector and the executable that starts the binary for the case. A launcher
    is given the binary's path, and its argv[0] through `launcher_argv0`, its option for it."""
    if spawn:
        argv = launcher + spawn_argv(spawn, case, binary)
    else:
        argv0 = to_bytes(case.argv0) if case.argv0 is not None else to_bytes(binary)
        program = [argv0]
        if launcher:
            named = [to_bytes(launcher_argv0), argv0] if launcher_argv0 else []
            program = named + [to_bytes(binary)]
        argv = [to_bytes(a) for a in launcher] + program + [resolve(a, ctx) for a in case.args]
    executable = launcher[0] if launcher else binary
    if case.strace:
        argv = _strace(case, ctx) + argv
        executable = "strace"
    if case.shell:
        argv = [b"sh", b"-c", to_bytes(case.shell), b"sh"] + [to_bytes(a) for a in argv]
        executable = "sh"
    return argv, executable


def _child_setup(case: Case, streams: _Streams) -> Callable[[], None]:
    def setup():
        # Streams the case wants closed are closed in the child only.
        for fd, wanted in ((1, streams.out_fd), (2, streams.err_fd)):
            if wanted is None:
                os.close(fd)
        if case.address_space_limit:
            limit = case.address_space_limit
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        if case.file_size_limit is not None:
            limit = case.file_size_limit
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    return setup


def _check_streams(case: Case, ctx: Context, status: int, drains: dict) -> list:
    problems = []
    if status != case.status:
        problems.append(f"status: expected {case.status}, got {status}")
    for key, expect in (("stdout", case.stdout), ("stderr", case.stderr)):
        if key not in drains or expect is None:  # None: not checked here
            continue
        want, got = resolve(expect, ctx), drains[key].data
        if want != got:
            problems.append(f"{key}:\n" + _mismatch(want, got))
    return problems


def _check_files(case: Case, ctx: Context) -> list:
    problems = []
    for name, expect in case.files_after.items():
        path = ctx.path(name)
        if expect is None:
            if os.path.lexists(path):
                problems.append(f"file {name}: expected absent, but it exists")
            continue
        want = expect(ctx) if callable(expect) else expect
        if not isinstance(want, PrefixOf):
            want = to_bytes(want)
        try:
            with open(path, "rb") as f:
                got = f.read()
        except OSError as e:
            shown = repr(want) if isinstance(want, PrefixOf) else _shown(want)
            problems.append(f"file {name}: expected {shown}, but {e}")
            continue
        if isinstance(want, PrefixOf):
            if not want.matches(got):
                problems.append(f"file {name}:\n  expected {want!r}\n  got      {_shown(got)}")
        elif got != want:
            problems.append(f"file {name}:\n" + _mismatch(want, got))
    return problems


def run_case(case: Case, binary: str, launcher: list, platform: str,
             system_text: Callable[[int], str], spawn: Optional[str] = None,
             launcher_argv0: str = "") -> list:
    """Runs the case and returns the list of mismatches (empty when it passed).

    With `spawn` (Windows under Wine) the binary is started through that helper, which builds
    the Windows command line itself and gives the binary no handle for a closed stream and a
    Windows pipe for a broken one."""
    if INVALID_HANDLE in (case.stdout_mode, case.stderr_mode):
        spawn = None
    with tempfile.TemporaryDirectory(prefix="flip-e2e-") as work, \
            _small_disk(work, case.small_disk, case.small_disk_type):
        # 1. The work directory, the streams and the command.
        ctx = Context(work, platform, system_text)
        _write_files(case, ctx)
        streams = _Streams(case, ctx, spawn)
        argv, executable = _command(case, ctx, binary, launcher, launcher_argv0, spawn)
        stdin = streams.stdin()
        # 2. The run, with the runner's ends of the streams drained meanwhile.
        proc = subprocess.Popen(
            argv, executable=executable, cwd=work, env=_environment(case),
            stdin=stdin,
            stdout=streams.out_fd if streams.out_fd is not None else subprocess.DEVNULL,
            stderr=streams.err_fd if streams.err_fd is not None else subprocess.DEVNULL,
            preexec_fn=_child_setup(case, streams))
        for fd in streams.keep:
            os.close(fd)
        drains = {key: _Reader(fd) for key, fd in streams.readers.items()}
        if case.while_running:
            case.while_running(ctx, proc)
        if case.stdin is not None:
            proc.stdin.write(case.stdin)
            proc.stdin.close()
        try:
            status = proc.wait(timeout=case.timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            return [f"timed out after {case.timeout} s"]
        finally:
            for leaver in streams.leavers:
                leaver.stop.set()
        for drain in drains.values():
            drain.join(timeout=10)
        # 3. What came out, against what the case expects.
        return (_check_streams(case, ctx, status, drains) + _check_files(case, ctx)
                + (case.check(ctx) if case.check else []))
