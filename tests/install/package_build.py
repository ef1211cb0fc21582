# SPDX-License-Identifier: MIT
"""Makes a build tree's package with its own CPack configuration, twice, as the package checks
do: the same sources must give the same bytes."""

import glob
import os
import subprocess
import time


def make_package(cpack: str, build_dir: str, generator: str, directory: str) -> str:
    """The one package that CPack makes into directory with the generator; returns its path."""
    config = os.path.join(build_dir, "CPackConfig.cmake")
    # The tree's own source date, not one that the caller's environment may hold.
    env = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
    subprocess.run([cpack, "-G", generator, "--config", config, "-B", directory], env=env,
                   check=True, stdout=subprocess.DEVNULL)
    made = [path for path in glob.glob(os.path.join(directory, "*")) if os.path.isfile(path)]
    if len(made) != 1:
        raise RuntimeError(f"expected one package in {directory}, found {made}")
    return made[0]


def make_twice(cpack: str, build_dir: str, generator: str, scratch: str) -> tuple:
    """Makes the package in scratch/first and scratch/second; returns the first and the
    failures (the two differ)."""
    first = make_package(cpack, build_dir, generator, os.path.join(scratch, "first"))
    # The second build starts on a later second, so that a time stamp taken from the clock
    # would differ.
    time.sleep(1.0 - time.time() % 1.0)
    second = make_package(cpack, build_dir, generator, os.path.join(scratch, "second"))
    same = open(first, "rb").read() == open(second, "rb").read()
    return first, [] if same else ["two builds of the package differ"]
