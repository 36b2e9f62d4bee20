#!/usr/bin/env python3
"""Times the rows of one Google benchmark in two builds, in alternating runs:

  scripts/compare-bench-times.py <before-executable> <after-executable> \\
      --filter <row regex> [--rounds 6] [--core 11] [--repetitions 5]

Each round runs both executables once, pinned to one core, the order swapped
every round so that a drift of the machine does not favour one side; a run
takes the median of its repetitions for every row. Printed per row (and per
user counter, such as a pass's own milliseconds): each round's figure for
both sides, the median over the rounds, the change from before to after and
in how many rounds after was faster. Run results are kept as JSON in --keep.
"""

import argparse
import collections
import json
import os
import statistics
import subprocess
import sys
import tempfile


def run(executable, args, output):
    command = ["taskset", "-c", str(args.core), executable, f"--benchmark_filter={args.filter}",
               f"--benchmark_repetitions={args.repetitions}", f"--benchmark_out={output}",
               "--benchmark_out_format=json"]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    figures = collections.defaultdict(list)
    with open(output) as results:
        for row in json.load(results)["benchmarks"]:
            if row.get("run_type") != "iteration" or row.get("error_occurred"):
                continue
            figures[row["run_name"]].append(row["real_time"])
            for name, value in row.items():
                if name.endswith("_ms") and isinstance(value, (int, float)):
                    figures[row["run_name"] + " " + name].append(value)
    return {name: statistics.median(values) for name, values in figures.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--filter", required=True)
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--core", type=int, default=11)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--keep", help="directory for the runs' JSON files")
    args = parser.parse_args()

    keep = args.keep or tempfile.mkdtemp(prefix="bench-times.")
    os.makedirs(keep, exist_ok=True)
    rounds = []
    for number in range(args.rounds):
        order = ("before", "after") if number % 2 == 0 else ("after", "before")
        figures = {}
        for side in order:
            figures[side] = run(getattr(args, side), args,
                                os.path.join(keep, f"round{number + 1}.{side}.json"))
        rounds.append(figures)

    names = sorted(set(rounds[0]["before"]) & set(rounds[0]["after"]))
    for name in names:
        before = [r["before"][name] for r in rounds if name in r["before"] and name in r["after"]]
        after = [r["after"][name] for r in rounds if name in r["before"] and name in r["after"]]
        faster = sum(1 for b, a in zip(before, after) if a < b)
        median_before, median_after = statistics.median(before), statistics.median(after)
        change = (median_after / median_before - 1) * 100 if median_before else 0
        print(f"{name}\n  before {' '.join(f'{v:.3f}' for v in before)}\n"
              f"  after  {' '.join(f'{v:.3f}' for v in after)}\n"
              f"  median {median_before:.3f} -> {median_after:.3f} ({change:+.2f}%), "
              f"after faster in {faster} of {len(before)} rounds")
    print(f"runs kept in {keep}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
