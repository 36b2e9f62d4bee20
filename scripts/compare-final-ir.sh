#!/bin/sh
# Compares what two builds of the compiler make of the same kernels, to show
# that a change to the compiler's speed left its output alone:
#   scripts/compare-final-ir.sh <build-before> <build-after> [<row regex>]
# Runs backend_bench of each build once per row with ZEMYX_BENCH_DUMP_IR and
# diffs the final modules (by default the corpus on the default and
# hand-assembled pipelines, the vector road, and the milestone kernels with
# the vectoriser on and off); then, when both builds have
# cached_reload_bench, the assembly of the milestone kernels built through
# the compile service with the built-in library (CL_CONFIG_DUMP_ASM),
# compared as sets of distinct listings. Exit status 0 when all is equal.
set -eu

if [ $# -lt 2 ]; then
  echo "usage: $0 <build-before> <build-after> [<row regex>]" >&2
  exit 2
fi
before=$1
after=$2
rows=${3:-'^BM_(DefaultPipeline|TypeOnePipeline|TypeOneVectorRoad|MilestonePipeline)/'}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for side in before after; do
  eval build=\$$side
  mkdir -p "$work/$side/ir" "$work/$side/asm"
  ZEMYX_BENCH_DUMP_IR="$work/$side/ir" "$build/bin/backend_bench" \
    --benchmark_filter="$rows" --benchmark_min_time=0.001 >"$work/$side/ir.log" 2>&1 || {
    echo "$side: backend_bench failed (see below)" >&2
    tail -20 "$work/$side/ir.log" >&2
    exit 1
  }
done
if ! diff -r -q "$work/before/ir" "$work/after/ir"; then
  for file in "$work"/before/ir/*.ll; do
    name=$(basename "$file")
    cmp -s "$file" "$work/after/ir/$name" || diff -u "$file" "$work/after/ir/$name" | head -40
  done
  status=1
fi
echo "final IR: $(ls "$work/before/ir" | wc -l) modules compared"

reload_before="$before/bench/backend/cached_reload_bench"
reload_after="$after/bench/backend/cached_reload_bench"
if [ -x "$reload_before" ] && [ -x "$reload_after" ]; then
  for side in before after; do
    eval build=\$$side
    CL_CONFIG_DUMP_ASM=true CL_CONFIG_DUMP_FILE_NAME_PREFIX="$work/$side/asm/" \
      "$build/bench/backend/cached_reload_bench" --benchmark_filter='^BM_VectorRoadBuild/' \
      >"$work/$side/asm.log" 2>&1 || {
      echo "$side: cached_reload_bench failed" >&2
      tail -20 "$work/$side/asm.log" >&2
      exit 1
    }
    # Every build writes a listing; the same kernel gives the same one.
    (cd "$work/$side/asm" && md5sum -- * | cut -d' ' -f1 | sort -u) >"$work/$side/asm.sums"
  done
  if ! cmp -s "$work/before/asm.sums" "$work/after/asm.sums"; then
    echo "milestone assembly differs:" >&2
    diff "$work/before/asm.sums" "$work/after/asm.sums" >&2 || true
    status=1
  fi
  echo "milestone assembly: $(wc -l <"$work/before/asm.sums") distinct listings compared"
fi
[ $status -eq 0 ] && echo "equal"
exit $status
