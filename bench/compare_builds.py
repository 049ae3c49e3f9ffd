#!/usr/bin/env python3
"""Runs benchmark programs of two builds in turn and prints, for every timing
they print ("<label> <n> ms"), the best run of each build and new/base.

  bench/compare_builds.py BASE_BUILD NEW_BUILD [--runs N] [BENCH ...]

BENCH names a program of build/bench without its "bench_" prefix; the default
is the block model's three: world_builder_bench project_bench block_store_bench.
A ratio above 1 means the new build is slower. The runs alternate between the
builds so that a busy machine slows both alike; the best run is the one
least disturbed by other work.

A base build of an older commit, beside the checkout:
  git archive COMMIT | tar -x -C /tmp/base
  cmake -S /tmp/base -B /tmp/base/build -G Ninja
  cmake --build /tmp/base/build --target bench_world_builder_bench \
      bench_project_bench bench_block_store_bench
"""

import argparse
import os
import re
import subprocess
import sys

DEFAULT = ["world_builder_bench", "project_bench", "block_store_bench"]
TIMING = re.compile(r"(\d+(?:\.\d+)?) ms\b")


def timings(text):
    """The labelled timings of one run's output, in order."""
    out = []
    for line in text.splitlines():
        if line.startswith("[") or "target" in line:
            continue  # the program's own trace lines, and stated targets
        start = 0
        for m in TIMING.finditer(line):
            label = re.split(r"[(;,]", line[start:m.start()])[-1].strip(" :")
            start = m.end()
            if label:
                out.append((label, float(m.group(1))))
    return out


def run(build, bench):
    program = os.path.join(build, "bench", "bench_" + bench)
    cmd = [program]
    if not os.environ.get("DISPLAY"):
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1600x900x24"] + cmd
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    done = subprocess.run(cmd, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"{program} failed ({done.returncode}):\n{done.stderr}")
    return timings(done.stdout)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("base")
    ap.add_argument("new")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("benches", nargs="*", default=DEFAULT)
    args = ap.parse_intermixed_args()

    worst = 0.0
    for bench in args.benches:
        seen = {"base": {}, "new": {}}
        order = []
        for _ in range(args.runs):
            for side, build in (("base", args.base), ("new", args.new)):
                for label, ms in run(build, bench):
                    if label not in order:
                        order.append(label)
                    seen[side].setdefault(label, []).append(ms)
        print(f"== {bench} (best of {args.runs} runs)")
        for label in order:
            if label not in seen["base"] or label not in seen["new"]:
                continue
            b = min(seen["base"][label])
            n = min(seen["new"][label])
            ratio = n / b if b > 0 else float("nan")
            if b > 0:
                worst = max(worst, ratio)
            print(f"  {label:<40} base {b:10.3f} ms  new {n:10.3f} ms  new/base {ratio:5.2f}")
    print(f"worst new/base: {worst:.2f}")


if __name__ == "__main__":
    main()
