#!/usr/bin/env python3
"""Whole-process comparison: flip-text against the floor of reading a file whole and writing it
unchanged, against the tools people reach for otherwise, and its start-up against /bin/echo.

    python3 bench/compare.py             # builds the bench preset, then measures
    python3 bench/compare.py --runs 11 --size-mib 64 --no-build

It generates a mixed UTF-8 file (about 15 % non-ASCII characters of every length, some CR LF
lines), runs every command several times, and prints Markdown tables of median wall time, peak
resident memory and ratios, then the kernel throughput against memcpy from the Google
Benchmark binary, and the targets met or missed. Nothing here runs in CI.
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
MAKE_CORPUS = os.path.join(BUILD, "bench", "make_corpus")
KERNELS = os.path.join(BUILD, "bench", "flip_bench")
TIME = "/usr/bin/time"
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def run_once(argv, stdout_path):
    """Runs argv with standard output into stdout_path; returns its wall time in seconds."""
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
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"compare: {' '.join(argv)} failed with {status}")
    return wall


def peak_rss(argv, stdout_path):
    """Peak resident memory in bytes, from GNU time: a child's own figure would include the
    memory of this Python process, which exec hands down as the starting high-water mark."""
    with tempfile.NamedTemporaryFile("r") as report:
        run_once([TIME, "-f", "%M", "-o", report.name] + argv, stdout_path)
        return int(report.read().split()[-1]) * 1024


def measure(argv, stdout_path, runs):
    """Median wall time over `runs` runs after one warm-up run, and the peak RSS."""
    run_once(argv, stdout_path)
    walls = [run_once(argv, stdout_path) for _ in range(runs)]
    return statistics.median(walls), peak_rss(argv, stdout_path)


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
    return (f"{cpu}, {os.cpu_count()} cores{memory}; Linux {platform.release()}; {compiler}")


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="runs per flip-text and floor "
                        "command (median)")
    parser.add_argument("--slow-runs", type=int, default=3,
                        help="runs per perl, Python and rev command (median)")
    parser.add_argument("--start-runs", type=int, default=201,
                        help="runs per start-up command (median)")
    parser.add_argument("--size-mib", type=int, default=256, help="size of the generated file")
    parser.add_argument("--no-build", action="store_true", help="use the existing build/bench")
    parser.add_argument("--dir", help="where the files go (default: a temporary directory)")
    args = parser.parse_args()

    if not args.no_build:
        subprocess.run(["cmake", "--workflow", "--preset", "bench"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    perl, python, rev, echo = which("perl"), sys.executable, which("rev"), "/bin/echo"
    if not os.access(TIME, os.X_OK):
        sys.exit("compare: /usr/bin/time is not installed (Debian: apt-get install time)")

    work = args.dir or tempfile.mkdtemp(prefix="flip-compare-")
    os.makedirs(work, exist_ok=True)
    text = os.path.join(work, "mixed.txt")
    out = os.path.join(work, "out.txt")
    subprocess.run([MAKE_CORPUS, "mixed", str(args.size_mib), text], check=True)
    size = os.path.getsize(text)

    python_reverse = ("import sys\n"
                      "t = open(sys.argv[1], encoding='utf-8', newline='').read()\n"
                      "sys.stdout.buffer.write(t[::-1].encode())\n")
    rows = [
        # (label, argv, stdout, which floor it is compared with)
        ("`flip-text -f F -o OUT`", [FLIP, "-f", text, "-o", out], os.devnull, "file"),
        ("`flip-text -f F -l -o OUT`", [FLIP, "-f", text, "-l", "-o", out], os.devnull, "file"),
        ("`flip-text -f F > /dev/null`", [FLIP, "-f", text], os.devnull, "null"),
        ("floor: read whole, write to OUT", [FLOOR, text, out], os.devnull, "file"),
        ("floor: read whole, write to /dev/null", [FLOOR, text], os.devnull, "null"),
        ("floor in large pages, to OUT", [FLOOR, "--large-pages", text, out], os.devnull,
         "file"),
        ("floor in large pages, to /dev/null", [FLOOR, "--large-pages", text], os.devnull,
         "null"),
        ("`perl -CSD -0777` whole reversal > OUT",
         [perl, "-CSD", "-0777", "-ne", "print scalar reverse $_", text], out, "file"),
        ("Python `[::-1]` whole reversal > OUT", [python, "-c", python_reverse, text], out, "file"),
        ("util-linux `rev` (lines) > OUT", [rev, text], out, "file"),
    ]
    results = {}
    for i, (label, argv, stdout, floor) in enumerate(rows):
        results[label] = measure(argv, stdout, args.runs if i < 7 else args.slow_runs)
        print(f"measured {label}", file=sys.stderr)
    start_rows = [("`flip-text hello`", [FLIP, "hello"]), ("`/bin/echo hello`", [echo, "hello"])]
    for label, argv in start_rows:
        results[label] = measure(argv, os.devnull, args.start_runs)

    # The outputs agree with Python's whole reversal.
    run_once([FLIP, "-f", text, "-o", out], os.devnull)
    with open(out, "rb") as f:
        ours = f.read()
    run_once([python, "-c", python_reverse, text], out)
    with open(out, "rb") as f:
        agree = f.read() == ours
    del ours

    floors = {"file": results["floor: read whole, write to OUT"][0],
              "null": results["floor: read whole, write to /dev/null"][0]}
    print(f"\nMachine: {machine_line()}")
    print(f"File: {size / (1 << 20):.0f} MiB of mixed UTF-8; medians of {args.runs} runs "
          f"({args.slow_runs} for perl, Python and rev, {args.start_runs} for start-up); "
          f"the whole reversal agrees with Python's: {agree}\n")
    print("| command | median wall | peak RSS | wall / floor |")
    print("|---|---:|---:|---:|")
    for label, _, _, floor in rows:
        wall, peak = results[label]
        print(f"| {label} | {wall * 1000:.0f} ms | {peak / (1 << 20):.0f} MiB | "
              f"{wall / floors[floor]:.2f} |")
    for label, _ in start_rows:
        wall, peak = results[label]
        print(f"| {label} | {wall * 1e6:.0f} µs | {peak / (1 << 20):.1f} MiB | |")

    rates = kernel_ratios()
    print("\n| kernel (best path) | " + " | ".join(k for k in ("ascii", "mixed", "cjk", "emoji"))
          + " |")
    print("|---|" + "---:|" * 4)
    for op in ("memcpy", "validate", "reverse_text_in_place", "reverse_lines_in_place"):
        cells = []
        for corpus in ("ascii", "mixed", "cjk", "emoji"):
            rate = rates.get((op, corpus))
            share = rate / rates[("memcpy", corpus)] if rate else 0
            cells.append(f"{rate / 1e9:.1f} GB/s" + ("" if op == "memcpy" else f" ({share:.2f})"))
        print(f"| `{op}` | " + " | ".join(cells) + " |")

    def ratio(a, b):
        return results[a][0] / results[b][0]
    flip_o, flip_l = "`flip-text -f F -o OUT`", "`flip-text -f F -l -o OUT`"
    targets = [
        ("`-f F -o OUT` wall / floor", ratio(flip_o, rows[3][0]), "<=", 1.25),
        ("`-f F -l -o OUT` wall / floor", ratio(flip_l, rows[3][0]), "<=", 1.40),
        ("`-f F > /dev/null` wall / floor to /dev/null",
         ratio("`flip-text -f F > /dev/null`", rows[4][0]), "<=", 1.25),
        ("peak RSS `-o`, MiB over the file", (results[flip_o][1] - size) / (1 << 20), "<=", 16),
        ("peak RSS `-l -o`, MiB over the file", (results[flip_l][1] - size) / (1 << 20), "<=", 16),
        ("`reverse_text_in_place` / memcpy, ASCII",
         rates[("reverse_text_in_place", "ascii")] / rates[("memcpy", "ascii")], ">=", 0.5),
        ("`reverse_text_in_place` / memcpy, mixed",
         rates[("reverse_text_in_place", "mixed")] / rates[("memcpy", "mixed")], ">=", 0.35),
        ("validation / memcpy, ASCII",
         rates[("validate", "ascii")] / rates[("memcpy", "ascii")], ">=", 0.5),
        ("`flip-text hello` / `/bin/echo hello`",
         ratio("`flip-text hello`", "`/bin/echo hello`"), "<=", 1.0),
        ("perl whole reversal / `-f F -o OUT`", ratio(rows[7][0], flip_o), ">=", 4),
        ("`rev` / `-f F -l -o OUT`", ratio(rows[9][0], flip_l), ">=", 20),
    ]
    large = {"file": results[rows[5][0]][0], "null": results[rows[6][0]][0]}
    print("\nOver the floor in large pages (the same allocation as flip-text): "
          f"`-o OUT` {results[flip_o][0] / large['file']:.2f}, "
          f"`-l -o OUT` {results[flip_l][0] / large['file']:.2f}, "
          f"`> /dev/null` {results[rows[2][0]][0] / large['null']:.2f}.")
    print("\n| target | measured | goal | met |")
    print("|---|---:|---:|---|")
    for name, value, op, goal in targets:
        met = value <= goal if op == "<=" else value >= goal
        print(f"| {name} | {value:.2f} | {op} {goal} | {'yes' if met else 'NO'} |")
    if not args.dir:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
