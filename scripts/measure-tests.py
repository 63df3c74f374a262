#!/usr/bin/python3
"""Builds the unit tests with every numeric comparison printed (scripts/measure-tests.h) in
build-measure/, runs them, and prints for each comparison in the source the largest difference
seen, the largest relative difference and the tolerance: the unit-test figures of
docs/verification.md.

    scripts/measure-tests.py [filter]     (filter: a part of a test file's path, such as Soil)

The first build takes several minutes (three jobs)."""

import collections
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = ROOT / "build-measure"


def main():
    header = ROOT / "scripts" / "measure-tests.h"
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(BUILD), "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", "-DOSTREL_TESTS=ON",
                    f"-DCMAKE_CXX_FLAGS=-include {header}"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(BUILD), "-j3", "--target", "ostrel_tests"], check=True)
    done = subprocess.run([str(BUILD / "tests" / "ostrel_tests")], capture_output=True, text=True)
    summarise(done.stderr, sys.argv[1] if len(sys.argv) > 1 else "")
    print("unit tests exit code", done.returncode)


def summarise(output, wanted):
    near = collections.defaultdict(lambda: [0.0, 0.0, 0.0, 0])
    less = collections.defaultdict(list)
    pattern_near = re.compile(r"MEASURE NEAR (\S+) (\S+) \| (\S+) (\S+) diff (\S+) tol (\S+)")
    pattern_less = re.compile(r"MEASURE LESS (\S+) (\S+) \| (\S+) < (\S+)")
    for line in output.splitlines():
        if m := pattern_near.match(line):
            where, test, _a, b, diff, tol = m.groups()
            entry = near[where.replace(str(ROOT) + "/", ""), test]
            entry[0] = max(entry[0], float(diff))
            if float(b):
                entry[1] = max(entry[1], float(diff) / abs(float(b)))
            entry[2] = max(entry[2], float(tol))
            entry[3] += 1
        elif m := pattern_less.match(line):
            where, test, a, b = m.groups()
            less[where.replace(str(ROOT) + "/", ""), test].append((float(a), float(b)))
    for (where, test), (diff, relative, tol, n) in sorted(near.items()):
        if wanted in where:
            print(f"{where} {test}: {n}x, difference {diff:.3g} (relative {relative:.3g}), "
                  f"tolerance {tol:.3g}")
    for (where, test), pairs in sorted(less.items()):
        if wanted in where:
            cases = ", ".join(f"{a:.4g} < {b:.4g}" for a, b in pairs[:6])
            print(f"{where} {test}: {cases}{' ...' if len(pairs) > 6 else ''}")


if __name__ == "__main__":
    main()
