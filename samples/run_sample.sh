#!/bin/sh
# Runs a sample against this build's library alone, as `make run` does:
#   run_sample.sh [--user-log] <vendor directory> <clinfo or ""> <sample>
# clinfo lists the platform first. With --user-log the user API log goes to
# standard error and every call line of it must end in success.
# A failing sample names the failing call or the first wrong element, and
# this script exits 1.
set -u
log=0
if [ "$1" = "--user-log" ]; then
  log=1
  shift
fi
vendors=$1
clinfo=$2
sample=$3
OCL_ICD_VENDORS=$vendors
export OCL_ICD_VENDORS

if [ -n "$clinfo" ]; then
  if ! "$clinfo" -l; then
    echo "run_sample: clinfo failed" >&2
    exit 1
  fi
fi

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
if [ $log -eq 1 ]; then
  CL_CONFIG_USER_LOGGER=I,stderr "$sample" >"$out" 2>"$err"
else
  "$sample" >"$out" 2>"$err"
fi
status=$?
cat "$out"
cat "$err" >&2

if [ $status -ne 0 ]; then
  echo "run_sample: $sample failed with exit status $status" >&2
  exit 1
fi
if ! grep -q "elements: PASSED" "$out"; then
  echo "run_sample: $sample exited 0 without reporting PASSED" >&2
  exit 1
fi
if [ $log -eq 1 ]; then
  # A call line ends with ") = " and its result: a status name or a handle,
  # then the output values. Any status but CL_SUCCESS, or a null handle, fails;
  # only clGetExtensionFunctionAddress may answer 0 (the ICD loader asks it for
  # names that are no extension functions).
  calls=$(grep -c ') = ' "$err")
  if [ "$calls" -eq 0 ]; then
    echo "run_sample: the user log holds no call line" >&2
    exit 1
  fi
  bad=$(grep ') = ' "$err" | grep -Ev '\) = (CL_SUCCESS|0x[0-9a-f]+)(,|$)' |
        grep -Ev 'clGetExtensionFunctionAddress(ForPlatform)?\(.*\) = 0$')
  if [ -n "$bad" ]; then
    echo "run_sample: call lines that do not end in success:" >&2
    echo "$bad" >&2
    exit 1
  fi
  echo "run_sample: $calls call lines, all successful"
fi
exit 0
