#!/usr/bin/env python3
"""Compares the code two builds of the library make of every kernel the
benchmarks and the sample build, to show that a compiler change left the
kernels' code, and so their results, alone:

  scripts/compare-bench-listings.py <build-before> <build-after> [options]

Each build's bench executables (bin/*_bench, bench/backend/cached_reload_bench),
the loop-nest kernels' child (api_loop_nest_kernels_bench child) and
samples/vector_add run once, the Google benchmarks with the shortest minimum
time, with CL_CONFIG_DUMP_ASM set, so that every build through the library
writes its listing. The road is chosen as the library reads it:
--llvm-options sets CL_CONFIG_LLVM_OPTIONS (for instance
"-loopopt-framework-only -force-hir-cg"); benches that set it themselves for
their children keep their own. The listings of each executable are grouped by
program (the hash in the listing's name) and compared as sets of distinct
listings (how many builds a bench makes depends on its timing). A program
whose listings differ between two builds of it in one run is reported as
varying and left out of the verdict. Programs built by one side only (kernel
names with a random salt, an input file that carries its build directory)
are compared per executable as one set of listings, the salts made equal. The sample's output is compared byte for byte. Exit status 0
when everything compared is equal.
"""

import argparse
import collections
import hashlib
import os
import re
import subprocess
import sys
import tempfile

# Executables that build no kernel through the library, or (the loop-nest
# bench) that pick their own roads for children; the loop-nest kernels run
# through the child instead.
SKIP = {
    "backend_bench", "loopopt_bench", "vpo_bench", "dtrans_bench", "ipo_bench",
    "kernel_transforms_bench", "optreport_bench", "utils_bench", "inline_heuristics_bench",
    "inline_report_bench", "api_loop_nest_kernels_bench",
}
LISTING = re.compile(r"(.*)\._(\d+)_([0-9a-f]+)\.s$")
SALT = re.compile(rb"salt_\d+")


def runs(build):
    """(name, command) of every run of one build."""
    executables = sorted(
        os.path.join(build, "bin", name) for name in os.listdir(os.path.join(build, "bin"))
        if name.endswith("_bench") and name not in SKIP)
    reload_bench = os.path.join(build, "bench", "backend", "cached_reload_bench")
    if os.path.exists(reload_bench):
        executables.append(reload_bench)
    for path in executables:
        help_text = subprocess.run([path, "--help"], capture_output=True, text=True,
                                   timeout=30).stdout
        arguments = ["--benchmark_min_time=0.001"] if "benchmark_filter" in help_text else []
        yield os.path.basename(path), [path] + arguments
    yield "loopnests", [os.path.join(build, "bin", "api_loop_nest_kernels_bench"), "child"]
    yield "sample", [os.path.join(build, "samples", "vector_add")]


def run_side(build, directory, args):
    environment = dict(os.environ, OCL_ICD_VENDORS=os.path.join(build, "icd"),
                       CL_CONFIG_DUMP_ASM="1")
    if args.llvm_options:
        environment["CL_CONFIG_LLVM_OPTIONS"] = args.llvm_options
    else:
        environment.pop("CL_CONFIG_LLVM_OPTIONS", None)
    failed = []
    for name, command in runs(build):
        environment["CL_CONFIG_DUMP_FILE_NAME_PREFIX"] = os.path.join(directory, name + ".")
        if args.cores:
            command = ["taskset", "-c", args.cores] + command
        with open(os.path.join(directory, name + ".out"), "wb") as out:
            try:
                status = subprocess.run(command, env=environment, stdout=out,
                                        stderr=subprocess.STDOUT, timeout=args.timeout).returncode
            except subprocess.TimeoutExpired:
                status = "timeout"
        if status != 0:
            failed.append(f"{name} ({status})")
    return failed


def listings(directory):
    """{(executable, program): Counter of listing digests}."""
    programs = collections.defaultdict(collections.Counter)
    for name in os.listdir(directory):
        match = LISTING.match(name)
        if not match:
            continue
        with open(os.path.join(directory, name), "rb") as listing:
            text = SALT.sub(b"salt", listing.read())
        programs[(match.group(1), match.group(3))][hashlib.md5(text).hexdigest()] += 1
    return programs


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--llvm-options", default="", help="CL_CONFIG_LLVM_OPTIONS of both runs")
    parser.add_argument("--cores", default="", help="taskset core list for every run")
    parser.add_argument("--timeout", type=int, default=900, help="seconds a run may take")
    parser.add_argument("--keep", help="directory to keep the listings in")
    parser.add_argument("--compare-only", action="store_true",
                        help="compare the listings already in --keep without running anything")
    args = parser.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="bench-listings.")
    sides = {}
    for side, build in (("before", args.before), ("after", args.after)):
        directory = os.path.join(work, side)
        os.makedirs(directory, exist_ok=True)
        failed = [] if args.compare_only else run_side(os.path.abspath(build), directory, args)
        if failed:
            print(f"{side}: runs failed: {', '.join(failed)}", file=sys.stderr)
            return 1
        sides[side] = listings(directory)

    before, after = sides["before"], sides["after"]
    status = 0
    verdicts = collections.Counter()
    unpaired = {side: collections.defaultdict(set) for side in ("before", "after")}
    for key in sorted(set(before) | set(after)):
        if not before[key] or not after[key]:
            side = "before" if before[key] else "after"
            unpaired[side][key[0]] |= set((before[key] or after[key]).keys())
            continue
        if len(before[key]) > 1 or len(after[key]) > 1:
            verdict = "equal" if set(before[key]) == set(after[key]) else "varying"
        else:
            verdict = "equal" if set(before[key]) == set(after[key]) else "different"
        verdicts[verdict] += 1
        if verdict != "equal":
            print(f"{key[0]} program {key[1]}: {verdict} ({len(before[key])} distinct listings "
                  f"before, {len(after[key])} after)")
        if verdict == "different":
            status = 1
    for executable in sorted(set(unpaired["before"]) | set(unpaired["after"])):
        if unpaired["before"][executable] == unpaired["after"][executable]:
            verdicts["equal"] += 1
        else:
            print(f"{executable}: programs built by one side only, with different listings")
            verdicts["different"] += 1
            status = 1
    with open(os.path.join(work, "before", "sample.out"), "rb") as b, \
            open(os.path.join(work, "after", "sample.out"), "rb") as a:
        if b.read() != a.read():
            print("sample output differs")
            status = 1
    print(f"programs: {verdicts['equal']} equal, {verdicts['different']} different, "
          f"{verdicts['varying']} varying within one run; listings in {work}")
    return status


if __name__ == "__main__":
    sys.exit(main())
