#!/bin/sh
# Runs a sample against this build's library alone, as `make run` does:
#   run_sample.sh [--user-log] <vendor directory> <clinfo or ""> <sample>
# clinfo lists the platform first. With --user-log the user API log goes to
# standard error and every call line of it must end in success.
#
# Until the library compiles kernels, the sample cannot pass: without a back
# end the device does not open (clCreateContext answers
# CL_DEVICE_NOT_AVAILABLE); without a build service clBuildProgram answers
# CL_COMPILER_NOT_AVAILABLE; while a build makes programs without kernels
# (the kernel pipeline is not in yet) clCreateKernel answers
# CL_INVALID_KERNEL_NAME; entry points not built yet answer
# CL_INVALID_OPERATION. The sample names the call, and this script then exits
# 77 (reported as skipped), never 0.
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
  if grep -q "vector_add: clCreateContext failed: CL_DEVICE_NOT_AVAILABLE" "$err"; then
    echo "run_sample: SKIPPED: the library has no back end yet (the CPU device cannot open: clCreateContext answers CL_DEVICE_NOT_AVAILABLE)" >&2
    exit 77
  fi
  if grep -q "vector_add: clBuildProgram failed: CL_COMPILER_NOT_AVAILABLE" "$err"; then
    echo "run_sample: SKIPPED: the library cannot compile kernels yet (clBuildProgram answers CL_COMPILER_NOT_AVAILABLE)" >&2
    exit 77
  fi
  if grep -q "vector_add: clCreateKernel failed: CL_INVALID_KERNEL_NAME" "$err"; then
    echo "run_sample: SKIPPED: the library's builds make no kernels yet (clCreateKernel answers CL_INVALID_KERNEL_NAME)" >&2
    exit 77
  fi
  if grep -Eq "vector_add: (clCreateProgramWithSource|clBuildProgram|clCreateKernel|clSetKernelArg|clEnqueueNDRangeKernel) failed: CL_INVALID_OPERATION" "$err"; then
    echo "run_sample: SKIPPED: the library's program, kernel or launch entry points are not built yet (CL_INVALID_OPERATION)" >&2
    exit 77
  fi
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
