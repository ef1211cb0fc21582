#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole-process comparison: flip-text against one-pass copies of the same file, against an
earlier build of itself, against the tools people reach for otherwise, and its start-up against
/bin/echo.

    python3 bench/compare.py                        # builds the bench preset, then measures
    python3 bench/compare.py --baseline OLD/flip-text --runs 11 --no-build
    python3 bench/compare.py --sizes 16,256 --no-slow   # a quicker run
    sudo python3 bench/compare.py --cgroup-only     # just the 2 GiB file in 1 GiB of memory
    python3 bench/compare.py --in-place-only --sizes 16,256   # just the rewrite in place

It generates UTF-8 files of four kinds (ASCII; mixed, about 15 % non-ASCII characters of every
length and some CR LF lines; CJK; emoji), runs the commands of each table in turn, round after
round, so that a drift of the machine's speed touches all of them alike, and prints Markdown
tables of median wall time, peak resident memory and ratios, the kernel throughput against
memcpy from the Google Benchmark binary, and the targets met or missed. The one-pass references
are `cat F > /dev/null`, `cat F > OUT` and `cat F | cat > /dev/null`: flip-text reads the file
twice (once to check it, once to reverse it) and should cost a small multiple of one copy.
Both sides of each ratio leave their output in the same state: OUT removed before the timer
(made anew), or holding a whole earlier result that the run writes over, as rows of their own;
every command that writes OUT is started as `sh -c 'exec ...'`, so that the shell's open and cut
of OUT fall inside the timer for `cat` too. The main table is run on the work directory and on
a file system in memory (tmpfs at /dev/shm) apart, says how many threads flip-text ran with,
and has the limit of one thread, bench/limit.cc: the least a correct reversal must do with the
program's own kernels (map, check once, reverse a megabyte at a time, write). The same tables
on two cores: `taskset -c 0,1 python3 bench/compare.py ...`.

The rewrite of a file in place (`-f F -o F`, which makes a durable copy beside F and then
writes F over from it) is compared with the same durable copy made by hand,
`cat F > C; sync C; cat C > F; sync F; rm C`, on copies of the 256 MiB file; its peak memory is
measured at every size.

With root rights it also reverses the largest file inside a memory cgroup of 1 GiB, from a
cold cache (the file's pages are dropped first): cgroup v2 where it is mounted with the memory
controller, else the v1 memory controller, under the cgroup this process is in. By hand, on a
system that runs systemd:

    systemd-run --scope -p MemoryMax=1G -p MemorySwapMax=0 flip-text -f F > /dev/null

after dropping the file's cached pages (`dd if=F iflag=nocache count=0`, or as root
`echo 1 > /proc/sys/vm/drop_caches`). Nothing here runs in CI.
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
FLIP = os.path.join(BUILD, "flip-text")
FLOOR = os.path.join(BUILD, "bench", "floor")
LIMIT = os.path.join(BUILD, "bench", "limit")
MAKE_CORPUS = os.path.join(BUILD, "bench", "make_corpus")
KERNELS = os.path.join(BUILD, "bench", "flip_bench")
TIME = "/usr/bin/time"
SHELL = "/bin/sh"
ENV = dict(os.environ, LC_ALL="C.UTF-8")
CORPORA = ("ascii", "mixed", "cjk", "emoji")
MIB = 1 << 20


class Command:
    """One command line: argv with standard output into a file, or a shell pipeline. `before`
    runs ahead of every timed run, outside the timer: it puts the output into the state that
    the row says (removed, or holding a whole earlier result)."""

    def __init__(self, label, argv, stdout=os.devnull, pipeline=None, before=None):
        self.label, self.argv, self.stdout, self.pipeline = label, argv, stdout, pipeline
        self.before = before

    def spawn_argv(self):
        if self.pipeline is None:
            return self.argv
        return [SHELL, "-c", self.pipeline]


def removed(path):
    """Before each run: no file at `path`, so the output is made anew."""
    def remove():
        try:
            os.remove(path)
        except FileNotFoundError:
            pass
    return remove


def holding(path, template):
    """Before each run: `path` holds a copy of `template` (an earlier whole result), which the
    run writes over."""
    def fill():
        shutil.copyfile(template, path)
    return fill


def to_file(label, argv, out, before):
    """A command whose standard output or -o goes into `out`, run through the shell as
    `exec ARGV > OUT` or `exec ARGV`, so that the shell's open of OUT, and its cut of a file that
    is there, falls inside the timer for every command alike."""
    words = " ".join(argv)
    return Command(label, None, pipeline=f"exec {words}" + ("" if "-o" in argv else f" > {out}"),
                   before=before)


def run_once(argv, stdout_path):
    """Runs argv with standard output into stdout_path; returns its wall time in seconds and
    its exit status."""
    out = os.open(stdout_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    null_in = os.open(os.devnull, os.O_RDONLY)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, null_in, 0), (os.POSIX_SPAWN_DUP2, out, 1)]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, ENV, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(out)
        os.close(null_in)
    return wall, os.waitstatus_to_exitcode(status)


def timed(command):
    if command.before:
        command.before()
    wall, status = run_once(command.spawn_argv(), command.stdout)
    if status != 0:
        sys.exit(f"compare: {' '.join(command.spawn_argv())} failed with status {status}")
    return wall


def peak_rss(command):
    """Peak resident memory in bytes, from GNU time: a child's own figure would include the
    memory of this Python process, which exec hands down as the starting high-water mark.
    Pipelines report none."""
    if command.pipeline is not None and "|" in command.pipeline:
        return None
    argv = command.argv or [SHELL, "-c", command.pipeline]
    with tempfile.NamedTemporaryFile("r") as report:
        timed(Command(command.label, [TIME, "-f", "%M", "-o", report.name] + argv,
                      command.stdout, before=command.before))
        return int(report.read().split()[-1]) * 1024


def measure(commands, runs):
    """Median wall time of each command over `runs` rounds, each round running every command
    once in turn, after one warm-up round; then each one's peak RSS."""
    for command in commands:
        timed(command)
    walls = {c.label: [] for c in commands}
    for _ in range(runs):
        for command in commands:
            walls[command.label].append(timed(command))
    results = {}
    for command in commands:
        results[command.label] = (statistics.median(walls[command.label]), peak_rss(command))
        print(f"measured {command.label}", file=sys.stderr)
    return results


def which(name):
    path = shutil.which(name)
    if path is None:
        sys.exit(f"compare: {name} is not installed (Debian: apt-get install {name})")
    return path


def machine_line():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = f", {kib / (1 << 20):.0f} GiB memory"
    except (OSError, ValueError, IndexError):
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout
    compiler = compiler.splitlines()[0] if compiler else "unknown compiler"
    return f"{cpu}, {os.cpu_count()} cores{memory}; Linux {platform.release()}; {compiler}"


def kernel_ratios():
    """Throughput of the kernels on the best path, as a share of memcpy in the same run."""
    done = subprocess.run(
        [KERNELS, "--benchmark_format=json", "--benchmark_min_time=0.3",
         "--benchmark_filter=^(memcpy/.*|(validate|reverse_text_in_place|"
         "reverse_lines_in_place)/.*/" + best_path() + ")$"],
        capture_output=True, text=True, check=True)
    rates = {}
    for b in json.loads(done.stdout)["benchmarks"]:
        parts = b["name"].split("/")
        rates[(parts[0], parts[1])] = b["bytes_per_second"]
    return rates


def best_path():
    done = subprocess.run([KERNELS, "--benchmark_list_tests"], capture_output=True, text=True,
                          check=True)
    paths = [n.split("/")[2] for n in done.stdout.split() if n.startswith("validate/ascii/")]
    return paths[-1]


def make_corpus(work, kind, mebibytes, cache):
    """The corpus file of `kind` and size; sizes above 256 MiB repeat the 256 MiB file, which
    ends at a character boundary, so that the generator never holds gigabytes."""
    path = os.path.join(work, f"{kind}-{mebibytes}.txt")
    if path in cache:
        return path
    if mebibytes > 256 and mebibytes % 256 == 0:
        part = make_corpus(work, kind, 256, cache)
        with open(path, "wb") as out, open(part, "rb") as f:
            for _ in range(mebibytes // 256):
                f.seek(0)
                shutil.copyfileobj(f, out, 16 * MIB)
    else:
        subprocess.run([MAKE_CORPUS, kind, str(mebibytes), path], check=True)
    cache.add(path)
    return path


def in_place_commands(flip, text):
    """The rewrite of a copy of `text` in place, and the durable copy made by hand on another:
    both leave their file as long as it was, so every round does the same work (the whole
    reversal of a reversal is the text again)."""
    mine, theirs = text + ".in-place", text + ".by-hand"
    for path in (mine, theirs):
        shutil.copyfile(text, path)
    copy = theirs + ".copy"
    return [
        Command("`flip-text -f F -o F`", [flip, "-f", mine, "-o", mine]),
        Command("`cat F > C; sync C; cat C > F; sync F; rm C`", None,
                pipeline=f"cat {theirs} > {copy} && sync {copy} && cat {copy} > {theirs} && "
                         f"sync {theirs} && rm {copy}"),
    ]


def in_place_table(args, work, sizes, made):
    """The rewrite in place against the durable copy by hand at 256 MiB, and its peak memory
    at each size. Returns its targets."""
    text = make_corpus(work, "mixed", 256, made)
    commands = in_place_commands(FLIP, text)
    results = measure(commands, args.runs)
    print(f"\nThe rewrite in place, 256 MiB of mixed UTF-8, medians of {args.runs} interleaved "
          "rounds:\n")
    print_table(results, commands, {commands[0].label: commands[1].label})
    for suffix in (".in-place", ".by-hand"):
        os.remove(text + suffix)
    peaks = []
    print("\n| size | peak RSS `-f F -o F` | wall |\n|---:|---:|---:|")
    for mebibytes in sizes:
        path = make_corpus(work, "mixed", mebibytes, made)
        row = in_place_commands(FLIP, path)[:1]
        wall, peak = measure(row, 1)[row[0].label]
        peaks.append(peak)
        print(f"| {mebibytes} MiB | {peak / MIB:.1f} MiB | {wall * 1000:.0f} ms |")
        for suffix in (".in-place", ".by-hand"):
            os.remove(path + suffix)
    return [("`-f F -o F` / `cat F > C; sync C; cat C > F; sync F; rm C`",
             results[commands[0].label][0] / results[commands[1].label][0], "<=", 1.25),
            ("peak RSS of `-f F -o F`, largest of every size, MiB", max(peaks) / MIB, "<=", 16)]


def print_targets(targets):
    print("\n| target | measured | goal | met |")
    print("|---|---:|---:|---|")
    for name, value, op, goal in targets:
        met = value <= goal if op == "<=" else value >= goal
        print(f"| {name} | {value:.2f} | {op} {goal} | {'yes' if met else 'NO'} |")


def reversal_commands(flip, name, text, out, full):
    """The ways of running a reversal that the targets compare, for one binary: to /dev/null,
    into OUT made anew and into OUT that holds a whole earlier result (`full`), line by line into
    OUT made anew, into a pipe, and printed into OUT made anew by the shell."""
    return [
        Command(f"`{name} -f F > /dev/null`", [flip, "-f", text]),
        to_file(f"`{name} -f F -o OUT`, OUT made anew", [flip, "-f", text, "-o", out], out,
                removed(out)),
        to_file(f"`{name} -f F -o OUT`, OUT written over", [flip, "-f", text, "-o", out], out,
                holding(out, full)),
        to_file(f"`{name} -f F -l -o OUT`, OUT made anew", [flip, "-f", text, "-l", "-o", out],
                out, removed(out)),
        Command(f"`{name} -f F \\| cat > /dev/null`", None,
                pipeline=f"exec {flip} -f {text} | cat > /dev/null"),
        to_file(f"`{name} -f F > OUT`, OUT made anew", [flip, "-f", text], out, removed(out)),
    ]


def copy_commands(cat, text, out, full):
    """The one-pass copies that the rows of reversal_commands are held to, one for one."""
    made_anew = to_file("`cat F > OUT`, OUT made anew", [cat, text], out, removed(out))
    return [
        Command("`cat F > /dev/null`", [cat, text]),
        made_anew,
        to_file("`cat F > OUT`, OUT written over", [cat, text], out, holding(out, full)),
        made_anew,
        Command("`cat F \\| cat > /dev/null`", None,
                pipeline=f"exec {cat} {text} | cat > /dev/null"),
        made_anew,
    ]


def limit_commands(text, out):
    """The limit of one thread (bench/limit.cc) where it has a row of its own to match."""
    return [
        Command("`limit F > /dev/null`", [LIMIT, text]),
        to_file("`limit F OUT`, OUT made anew", [LIMIT, text, out], out, removed(out)),
        None,
        to_file("`limit -l F OUT`, OUT made anew", [LIMIT, "-l", text, out], out, removed(out)),
        Command("`limit F \\| cat > /dev/null`", None,
                pipeline=f"exec {LIMIT} {text} | cat > /dev/null"),
        None,
    ]


def threads_used(flip, text):
    """How many threads a run of flip-text on `text` has, counted from the threads it starts
    (strace), or None without strace."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    with tempfile.NamedTemporaryFile("r") as trace:
        subprocess.run([strace, "-f", "-e", "trace=clone,clone3", "-o", trace.name, flip, "-f",
                        text], stdout=subprocess.DEVNULL, check=True)
        started = sum(1 for line in trace if "clone" in line and "resumed" not in line)
    # The threads of the first pass wait for the second and run it too.
    return 1 + started


def file_systems(work):
    """Where the files of the main table go: the work directory, and a file system in memory
    (tmpfs) when one is mounted at /dev/shm."""
    places = [("work directory", work)]
    shm = "/dev/shm"
    try:
        if os.statvfs(shm).f_bavail * os.statvfs(shm).f_frsize > 768 * MIB:
            places.append(("tmpfs", tempfile.mkdtemp(prefix="flip-compare-", dir=shm)))
    except OSError:
        pass
    return places


def fs_type(path):
    done = subprocess.run(["findmnt", "-n", "-o", "FSTYPE", "--target", path],
                          capture_output=True, text=True)
    return (done.stdout.split() or ["unknown"])[0]


def print_table(results, commands, reference=None):
    """Wall, peak RSS and, with a reference map label -> label, the ratio to that row."""
    print("| command | median wall | peak RSS | ratio | to |")
    print("|---|---:|---:|---:|---|")
    for c in commands:
        wall, peak = results[c.label]
        rss = f"{peak / MIB:.1f} MiB" if peak is not None else ""
        ref = (reference or {}).get(c.label)
        ratio = f"{wall / results[ref][0]:.2f}" if ref else ""
        print(f"| {c.label} | {wall * 1000:.0f} ms | {rss} | {ratio} | {ref or ''} |")


def drop_cached_pages(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def memory_cgroup(limit):
    """A new memory cgroup limited to `limit` bytes, as (procs file, directory), or None."""
    v2 = "/sys/fs/cgroup"
    try:
        with open(os.path.join(v2, "cgroup.controllers")) as f:
            if "memory" in f.read().split():
                with open("/proc/self/cgroup") as g:
                    own = [l.split(":", 2)[2].strip() for l in g if l.startswith("0::")][0]
                parent = v2 + own
                with open(os.path.join(parent, "cgroup.subtree_control"), "w") as f:
                    f.write("+memory")
                group = os.path.join(parent, f"flip-compare-{os.getpid()}")
                os.mkdir(group)
                for name, value in (("memory.max", limit), ("memory.swap.max", 0)):
                    try:
                        with open(os.path.join(group, name), "w") as f:
                            f.write(str(value))
                    except OSError:
                        pass
                return os.path.join(group, "cgroup.procs"), group
    except (OSError, IndexError):
        pass
    v1 = "/sys/fs/cgroup/memory"
    try:
        with open("/proc/self/cgroup") as g:
            own = [l.split(":", 2)[2].strip() for l in g if ":memory:" in l][0]
        group = os.path.join(v1 + own, f"flip-compare-{os.getpid()}")
        os.mkdir(group)
        with open(os.path.join(group, "memory.limit_in_bytes"), "w") as f:
            f.write(str(limit))
        return os.path.join(group, "cgroup.procs"), group
    except (OSError, IndexError):
        return None


def run_in_cgroup(flip, text, limit, in_place=False, command=None):
    """Runs `flip -f text > /dev/null` (or `flip -f text -o text`, or the shell `command`) in a
    memory cgroup from a cold cache: (status, wall, cgroup peak bytes) or None when no cgroup can
    be made here."""
    made = memory_cgroup(limit)
    if made is None:
        return None
    procs, group = made
    drop_cached_pages(text)
    output = f" -o {text}" if in_place else ""
    command = command or f"{flip} -f {text}{output}"
    try:
        wall, status = run_once([SHELL, "-c", f'echo $$ > {procs} && exec {command}'],
                                os.devnull)
        peak = None
        for name in ("memory.peak", "memory.max_usage_in_bytes"):
            try:
                with open(os.path.join(group, name)) as f:
                    peak = int(f.read())
                    break
            except OSError:
                pass
        return status, wall, peak
    finally:
        os.rmdir(group)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="rounds per table (median)")
    parser.add_argument("--slow-runs", type=int, default=3,
                        help="runs per perl, Python and rev command (median)")
    parser.add_argument("--start-runs", type=int, default=201,
                        help="runs per start-up command (median)")
    parser.add_argument("--sizes", default="16,256,2048",
                        help="file sizes in MiB for the memory table (the largest also goes "
                        "into the cgroup)")
    parser.add_argument("--baseline", help="an earlier flip-text binary to compare with")
    parser.add_argument("--no-slow", action="store_true", help="skip perl, Python and rev")
    parser.add_argument("--no-build", action="store_true", help="use the existing build/bench")
    parser.add_argument("--cgroup-only", action="store_true",
                        help="only the largest file in a 1 GiB memory cgroup")
    parser.add_argument("--in-place-only", action="store_true",
                        help="only the rewrite in place, and its peak memory at each size")
    parser.add_argument("--dir", help="where the files go (default: a temporary directory)")
    args = parser.parse_args()

    if not args.no_build:
        subprocess.run(["cmake", "--workflow", "--preset", "bench"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    if not os.access(TIME, os.X_OK):
        sys.exit("compare: /usr/bin/time is not installed (Debian: apt-get install time)")
    cat = which("cat")
    sizes = sorted(int(s) for s in args.sizes.split(","))
    work = args.dir or tempfile.mkdtemp(prefix="flip-compare-")
    os.makedirs(work, exist_ok=True)
    made = set()
    out = os.path.join(work, "out.txt")
    try:
        if args.in_place_only:
            print_targets(in_place_table(args, work, sizes, made))
            return
        if not args.cgroup_only:
            main_tables(args, cat, sizes, work, made, out)
        cgroup_table(sizes[-1], make_corpus(work, "mixed", sizes[-1], made), args.baseline)
    finally:
        if not args.dir:
            shutil.rmtree(work)


def main_tables(args, cat, sizes, work, made, out):
    text = make_corpus(work, "mixed", 256, made)
    size = os.path.getsize(text)
    print(f"\nMachine: {machine_line()}")
    print(f"\nFile: {size / MIB:.0f} MiB of mixed UTF-8; medians of {args.runs} interleaved "
          f"rounds; the same destination on both sides of each ratio\n")

    # 1. The main table, on each file system: flip-text, the earlier build, the limit of one
    #    thread and the one-pass copies of the same file, the outputs in the same state on both
    #    sides of each ratio.
    main_results = {}
    for place, directory in file_systems(work):
        here = text if directory == work else os.path.join(directory, "mixed-256.txt")
        if here != text:
            shutil.copyfile(text, here)
        out_here = os.path.join(directory, "out.txt")
        full = os.path.join(directory, "full.txt")
        subprocess.run([FLIP, "-f", here, "-o", full], check=True)
        flips = reversal_commands(FLIP, "flip-text", here, out_here, full)
        cats = copy_commands(cat, here, out_here, full)
        limits = limit_commands(here, out_here)
        olds = (reversal_commands(args.baseline, "baseline", here, out_here, full)
                if args.baseline else [])
        unique_cats = [c for i, c in enumerate(cats) if c not in cats[:i]]
        rows = flips + unique_cats + [c for c in limits if c] + olds
        if directory == work:
            rows += [Command("floor: read whole, write to OUT", [FLOOR, here, out_here]),
                     Command("floor: read whole, write to /dev/null", [FLOOR, here])]
        results = measure(rows, args.runs)
        threads = threads_used(FLIP, here)
        print(f"\n{place} ({fs_type(directory)}), flip-text with {threads} threads of "
              f"{len(os.sched_getaffinity(0))} processors this run may use:\n")
        reference = {f.label: c.label for f, c in zip(flips, cats)}
        reference.update({o.label: c.label for o, c in zip(olds, cats)})
        reference.update({l.label: c.label for l, c in zip(limits, cats) if l})
        print_table(results, rows, reference)
        print("\n| flip-text / limit | ratio |\n|---|---:|")
        for f, l in zip(flips, limits):
            if l:
                print(f"| {f.label} | {results[f.label][0] / results[l.label][0]:.2f} |")
        main_results[place] = (results, flips, cats)
        for path in (out_here, full) + ((here,) if here != text else ()):
            os.remove(path)
        if directory != work:
            os.rmdir(directory)
    results, flips, cats = main_results["work directory"]

    # 2. Each corpus, written to OUT, against the earlier build.
    print(f"\nEach corpus, {size / MIB:.0f} MiB, `-f F -o OUT`:\n")
    print("| corpus | flip-text | " + ("baseline | flip-text / baseline | " if olds else "")
          + "`cat F > OUT` | flip-text / cat |")
    print("|---|---:|" + ("---:|---:|" if olds else "") + "---:|---:|")
    corpus_ratios = {}
    for kind in CORPORA:
        path = make_corpus(work, kind, 256, made)
        row = [Command("new", [FLIP, "-f", path, "-o", out]),
               Command("cat", [cat, path], out)]
        if olds:
            row.append(Command("old", [args.baseline, "-f", path, "-o", out]))
        r = measure(row, args.runs)
        new, copy = r["new"][0], r["cat"][0]
        cells = [f"{new * 1000:.0f} ms"]
        if olds:
            corpus_ratios[kind] = new / r["old"][0]
            cells += [f"{r['old'][0] * 1000:.0f} ms", f"{corpus_ratios[kind]:.2f}"]
        cells += [f"{copy * 1000:.0f} ms", f"{new / copy:.2f}"]
        print(f"| {kind} | " + " | ".join(cells) + " |")

    # 3. Peak memory by size.
    print("\nPeak resident memory by file size (mixed UTF-8):\n")
    print("| size | `-f F > /dev/null` | `-f F -o OUT` | `-f F -l -o OUT` | wall `-f F -o OUT` |"
          + (" baseline `-f F -o OUT` |" if olds else ""))
    print("|---:|---:|---:|---:|---:|" + ("---:|" if olds else ""))
    peaks = {}
    for mebibytes in sizes:
        path = make_corpus(work, "mixed", mebibytes, made)
        row = [c for c in reversal_commands(FLIP, "flip-text", path, out, out)[:4]
               if "written over" not in c.label]
        if olds and mebibytes <= 256:
            row.append(Command("old", [args.baseline, "-f", path, "-o", out]))
        r = measure(row, 3)
        peaks[mebibytes] = [r[c.label][1] for c in row[:3]]
        cells = [f"{p / MIB:.1f} MiB" for p in peaks[mebibytes]]
        cells.append(f"{r[row[1].label][0] * 1000:.0f} ms")
        if olds:
            cells.append(f"{r['old'][1] / MIB:.0f} MiB" if "old" in r else "not run")
        print(f"| {mebibytes} MiB | " + " | ".join(cells) + " |")

    # 4. Other tools and start-up.
    if not args.no_slow:
        slow_table(args, text, out)
    start = [Command("`flip-text hello`", [FLIP, "hello"]),
             Command("`/bin/echo hello`", ["/bin/echo", "hello"])]
    s = measure(start, args.start_runs)
    print("\n| start-up | median wall | peak RSS |\n|---|---:|---:|")
    for c in start:
        print(f"| {c.label} | {s[c.label][0] * 1e6:.0f} µs | {s[c.label][1] / MIB:.1f} MiB |")

    # 5. The kernels, beside memcpy.
    rates = kernel_ratios()
    print("\n| kernel (best path) | " + " | ".join(CORPORA) + " |")
    print("|---|" + "---:|" * len(CORPORA))
    for op in ("memcpy", "validate", "reverse_text_in_place", "reverse_lines_in_place"):
        cells = []
        for corpus in CORPORA:
            rate = rates.get((op, corpus))
            share = rate / rates[("memcpy", corpus)] if rate else 0
            cells.append(f"{(rate or 0) / 1e9:.1f} GB/s" +
                         ("" if op == "memcpy" else f" ({share:.2f})"))
        print(f"| `{op}` | " + " | ".join(cells) + " |")

    # 6. The targets.
    def ratio(a, b, table=results):
        return table[a][0] / table[b][0]
    targets = []
    for place, (table, fl, ca) in main_results.items():
        targets += [
            (f"{place}: `-f F > /dev/null` / `cat F > /dev/null`",
             ratio(fl[0].label, ca[0].label, table), "<=", 1.0),
            (f"{place}: `-f F -o OUT` / `cat F > OUT`, made anew",
             ratio(fl[1].label, ca[1].label, table), "<=", 1.15),
            (f"{place}: `-f F -o OUT` / `cat F > OUT`, written over",
             ratio(fl[2].label, ca[2].label, table), "<=", 1.15),
            (f"{place}: `-f F -l -o OUT` / `cat F > OUT`, made anew",
             ratio(fl[3].label, ca[3].label, table), "<=", 1.3),
            (f"{place}: `-f F \\| cat` / `cat F \\| cat`",
             ratio(fl[4].label, ca[4].label, table), "<=", 1.1),
        ]
    targets += [
        (f"peak RSS, largest of every size and mode, MiB",
         max(max(p) for p in peaks.values()) / MIB, "<=", 64),
        ("`flip-text hello` / `/bin/echo hello`",
         s[start[0].label][0] / s[start[1].label][0], "<=", 1.0),
    ]
    for kind, value in corpus_ratios.items():
        targets.append((f"{kind}: `-f F -o OUT` / baseline", value, "<=", 0.6))
    targets += in_place_table(args, work, sizes, made)
    print_targets(targets)


def slow_table(args, text, out):
    """perl, Python and rev on the same file, and whether the whole reversal agrees with
    Python's."""
    perl, python, rev = which("perl"), sys.executable, which("rev")
    python_reverse = ("import sys\n"
                      "t = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                      "sys.stdout.buffer.write(t[::-1].encode())\n")
    slow = [
        Command("`perl -CSD -0777` whole reversal > OUT",
                [perl, "-CSD", "-0777", "-ne", "print scalar reverse $_", text], out),
        Command("Python `[::-1]` whole reversal > OUT", [python, "-c", python_reverse, text], out),
        Command("util-linux `rev` (lines) > OUT", [rev, text], out),
        Command("`flip-text -f F -o OUT`", [FLIP, "-f", text, "-o", out]),
        Command("`flip-text -f F -l -o OUT`", [FLIP, "-f", text, "-l", "-o", out]),
    ]
    r = measure(slow, args.slow_runs)
    timed(Command("", [FLIP, "-f", text, "-o", out]))
    with open(out, "rb") as f:
        ours = f.read()
    timed(slow[1])
    with open(out, "rb") as f:
        agree = f.read() == ours
    del ours
    print(f"\nOther tools, medians of {args.slow_runs}; the whole reversal agrees with Python's: "
          f"{agree}\n")
    print_table(r, slow, {slow[0].label: slow[3].label, slow[1].label: slow[3].label,
                          slow[2].label: slow[4].label})


def cgroup_table(mebibytes, text, baseline):
    print(f"\n{mebibytes} MiB of mixed UTF-8 inside a 1 GiB memory cgroup, cold cache:\n")
    print("| binary | status | wall | cgroup peak |\n|---|---:|---:|---:|")
    rewritten = text + ".in-place"
    shutil.copyfile(text, rewritten)
    rows = (("flip-text `-f F > /dev/null`", FLIP, text, False, None),
            ("`cat F > /dev/null`", "cat", text, False, f"cat {text}"),
            ("baseline `-f F > /dev/null`", baseline, text, False, None),
            ("flip-text `-f F -o F`", FLIP, rewritten, True, None))
    try:
        for name, flip, path, in_place, command in rows:
            if flip is None:
                continue
            done = run_in_cgroup(flip, path, 1 << 30, in_place, command)
            if done is None:
                print("| (no memory cgroup can be made here: run as root, or use systemd-run) "
                      "| | | |")
                return
            status, wall, peak = done
            peak_text = f"{peak / MIB:.0f} MiB" if peak else ""
            shown = f"killed by signal {-status}" if status < 0 else str(status)
            print(f"| {name} | {shown} | {wall * 1000:.0f} ms | {peak_text} |")
    finally:
        os.remove(rewritten)


if __name__ == "__main__":
    main()
