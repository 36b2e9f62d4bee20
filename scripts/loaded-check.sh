#!/usr/bin/env bash
# Runs the test suite the way a small, busy CI machine would: pinned to two
# cores (ctest -j2, every entry 20 times until one fails), then to one core
# (5 times), while one busy loop per core keeps those cores loaded.
#
#   scripts/loaded-check.sh [build-dir] [ctest arguments...]
#
# Extra arguments go to both ctest runs (for instance -R task_executor).
# LOADED_CHECK_REPEAT_TWO / LOADED_CHECK_REPEAT_ONE change the repeat counts
# (0 leaves that run out); LOADED_CHECK_CORES the pair of cores (default 0,1).
# LOADED_CHECK_EXCLUDE_LABELS is a ctest label regex whose entries are left
# out (default "heavy|long": the accuracy sweeps, which take minutes each and
# test no timing); set it empty to run every entry.
set -euo pipefail

build=${1:-build}
[[ $# -gt 0 ]] && shift
cores=${LOADED_CHECK_CORES:-0,1}
first=${cores%%,*}
repeatTwo=${LOADED_CHECK_REPEAT_TWO:-20}
repeatOne=${LOADED_CHECK_REPEAT_ONE:-5}
exclude=${LOADED_CHECK_EXCLUDE_LABELS-heavy|long}
selection=()
[[ -n $exclude ]] && selection=(-LE "$exclude")

loops=()
stop_loops() {
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap stop_loops EXIT
for core in ${cores//,/ }; do
    taskset -c "$core" sh -c 'while :; do :; done' &
    loops+=("$!")
done

cd "$build"
if [[ $repeatTwo -gt 0 ]]; then
    echo "== two loaded cores ($cores), -j2, until-fail:$repeatTwo"
    taskset -c "$cores" ctest -j2 --repeat "until-fail:$repeatTwo" --output-on-failure "${selection[@]}" "$@"
fi
if [[ $repeatOne -gt 0 ]]; then
    echo "== one loaded core ($first), until-fail:$repeatOne"
    taskset -c "$first" ctest --repeat "until-fail:$repeatOne" --output-on-failure "${selection[@]}" "$@"
fi
