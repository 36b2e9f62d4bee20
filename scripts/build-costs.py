#!/usr/bin/env python3
"""Prints what a build spent its time on, from ninja's log.

    build-costs.py <build folder> [count]

Each output's latest run in <build folder>/.ninja_log is charged to its
target (the CMakeFiles/<target>.dir folder of an object, else the output's
folder); the targets that cost most are listed with their share. On a build
that ran one job per core, a job's time is close to its processor time, so the
total divided by the cores is the build's wall time when nothing waits.
"""

import collections
import os
import re
import sys

TARGET = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def target_of(output):
    match = TARGET.search(output)
    if match:
        return match.group(1)
    return os.path.dirname(output) or output


def read_log(folder):
    """The duration in seconds of every job of the latest build in a ninja
    log, by the job's output path below `folder`."""
    path = os.path.join(folder, ".ninja_log")
    prefix = os.path.abspath(folder) + "/"
    try:
        with open(path, encoding="utf-8") as log:
            lines = log.read().splitlines()
    except OSError as error:
        raise SystemExit(f"build-costs: cannot read {path}: {error.strerror}")
    if not lines or not lines[0].startswith("# ninja log v"):
        raise SystemExit(f"build-costs: {path} is not a ninja log")
    latest = {}
    for number, line in enumerate(lines[1:], 2):
        fields = line.split("\t")
        if len(fields) != 5 or not fields[0].isdigit() or not fields[1].isdigit():
            raise SystemExit(f"build-costs: {path}:{number}: not a ninja log entry")
        start, end, output = int(fields[0]), int(fields[1]), fields[3]
        if output.startswith(prefix):
            output = output[len(prefix):]
        # A later run of the same output replaces the earlier one.
        latest[output] = (start, end, fields[4])
    # A command with several outputs is logged once per output: it is charged
    # once, to its first output.
    jobs = {}
    for output, run in sorted(latest.items()):
        jobs.setdefault(run, output)
    return {output: max(0, end - start) / 1000.0 for (start, end, _), output in jobs.items()}


def main(argv):
    if len(argv) not in (2, 3) or (len(argv) == 3 and not argv[2].isdigit()):
        print(__doc__, file=sys.stderr)
        return 2
    durations = read_log(argv[1])
    count = int(argv[2]) if len(argv) == 3 else 15
    by_target = collections.Counter()
    jobs = collections.Counter()
    for output, seconds in durations.items():
        by_target[target_of(output)] += seconds
        jobs[target_of(output)] += 1
    total = sum(by_target.values())
    print(f"build jobs: {len(durations)}, job time: {total:.0f} s")
    for target, seconds in by_target.most_common(count):
        share = 100.0 * seconds / total if total else 0.0
        print(f"{seconds:8.0f} s {share:5.1f} % {jobs[target]:4d} jobs  {target}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
