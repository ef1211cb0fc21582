#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The Windows build under Wine against the Linux build, on the same generated file.

    python3 bench/wine_compare.py            # builds the bench and windows presets, then measures
    python3 bench/wine_compare.py --runs 11 --size-mib 64 --no-build

Both builds run `-f F -o OUT` and `-f F -l -o OUT` on a mixed UTF-8 file (the one compare.py
makes); it prints the median wall times, the ratios, and whether the outputs are the same bytes.
The Wine session has a prefix of its own in a temporary directory, ended and removed at the end.
Needs wine64 (Debian: apt-get install wine64). Nothing here runs in CI.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINUX = os.path.join(ROOT, "build", "bench", "flip-text")
WINDOWS = os.path.join(ROOT, "build", "windows", "flip-text.exe")
MAKE_CORPUS = os.path.join(ROOT, "build", "bench", "bench", "make_corpus")
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def wall(argv, env):
    start = time.perf_counter()
    subprocess.run(argv, env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def median_wall(argv, env, runs):
    wall(argv, env)
    return statistics.median(wall(argv, env) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7, help="runs per command (median)")
    parser.add_argument("--size-mib", type=int, default=256, help="size of the generated file")
    parser.add_argument("--no-build", action="store_true", help="use the existing builds")
    args = parser.parse_args()
    if not os.access(WINE, os.X_OK):
        sys.exit("wine_compare: wine64 is not installed (Debian: apt-get install wine64)")
    if not args.no_build:
        for preset in ("bench", "windows"):
            subprocess.run(["cmake", "--workflow", "--preset", preset], cwd=ROOT, check=True,
                           stdout=subprocess.DEVNULL)

    with tempfile.TemporaryDirectory(prefix="flip-wine-") as work:
        env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEDEBUG="-all")
        os.makedirs(env["WINEPREFIX"])
        text = os.path.join(work, "mixed.txt")
        subprocess.run([MAKE_CORPUS, "mixed", str(args.size_mib), text], check=True)
        subprocess.run([WINESERVER, "-p"], env=env, check=True)
        subprocess.run([WINE, "wineboot", "-i"], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            print(f"File: {args.size_mib} MiB of mixed UTF-8; medians of {args.runs} runs\n")
            print("| command | Linux build | Windows build under Wine | Windows / Linux |")
            print("|---|---:|---:|---:|")
            agree = True
            for label, options in (("`-f F -o OUT`", []), ("`-f F -l -o OUT`", ["-l"])):
                out_linux = os.path.join(work, "linux.out")
                out_windows = os.path.join(work, "windows.out")
                linux = median_wall([LINUX, "-f", text, *options, "-o", out_linux], env, args.runs)
                windows = median_wall([WINE, WINDOWS, "-f", windows_path(text), *options, "-o",
                                       windows_path(out_windows)], env, args.runs)
                print(f"| {label} | {linux * 1000:.0f} ms | {windows * 1000:.0f} ms | "
                      f"{windows / linux:.2f} |")
                with open(out_linux, "rb") as a, open(out_windows, "rb") as b:
                    agree = agree and a.read() == b.read()
            print(f"\nThe outputs are the same bytes: {agree}")
        finally:
            subprocess.run([WINESERVER, "-k"], env=env)
            subprocess.run([WINESERVER, "-w"], env=env)


if __name__ == "__main__":
    main()
