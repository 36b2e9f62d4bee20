#!/bin/sh
# Makes the Clang 22 fixtures of this folder from their .cl sources, with the
# options the front-end layer gives Clang (kernel argument information, the
# default header, -O2 with LLVM's passes off), then retargets them to the
# kernel compiler's x86-64 triple and data layout. work_groups.cl is also
# made raw at -O0, with debug information, and as OpenCL C 1.2;
# called_kernels.cl and structs.cl also raw at -O0 with debug information. Run after
# changing a .cl file; the outputs are checked in. the barrier
# fixtures and collectives.cl are also made raw at -O0; lowering.cl also
# with -cl-fast-relaxed-math, as OpenCL C 3.0 and 1.2.
set -eu
cd "$(dirname "$0")"
clang=${CLANG:-clang-22}
resource=$("$clang" -print-resource-dir)
layout='e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128'

# make <source> <output> [extra options...]
make() {
  source=$1
  out=$2
  shift 2
  "$clang" -cc1 -triple spir64-unknown-unknown -emit-llvm -x cl \
    -cl-kernel-arg-info -finclude-default-header -resource-dir "$resource" \
    "$@" -o "$out.tmp" "$source"
  sed -e "s/^target triple = .*/target triple = \"x86_64-pc-linux\"/" \
      -e "s/^target datalayout = .*/target datalayout = \"$layout\"/" \
      -e "s/^; ModuleID = .*/; ModuleID = '$source'/" \
      "$out.tmp" > "$out"
  rm -f "$out.tmp"
}

cl30='-cl-std=CL3.0 -cl-ext=+__opencl_c_device_enqueue,+__opencl_c_generic_address_space,+__opencl_c_program_scope_global_variables,+__opencl_c_subgroups'
# The collective fixtures use half; ext_types.cl takes a pipe;
# shape_goldens.cl reads a sub-group mask.
fp16='-cl-ext=+cl_khr_fp16'
for source in *.cl; do
  case $source in
    collectives.cl|group_library.cl) extra=$fp16 ;;
    ext_types.cl) extra=-cl-ext=+__opencl_c_pipes ;;
    shape_goldens.cl) extra=-cl-ext=+cl_khr_subgroup_ballot ;;
    *) extra= ;;
  esac
  make "$source" "${source%.cl}.ll" $cl30 $extra -O2 -disable-llvm-passes
done
make work_groups.cl work_groups-O0.ll $cl30 -O0
make barriers.cl barriers-O0.ll $cl30 -O0
make barrier_calls.cl barrier_calls-O0.ll $cl30 -O0
make barrier_cfgs.cl barrier_cfgs-O0.ll $cl30 -O0
make collectives.cl collectives-O0.ll $cl30 $fp16 -O0
make work_groups.cl work_groups-g.ll $cl30 -O2 -disable-llvm-passes \
  -debug-info-kind=limited -dwarf-version=5
make work_groups.cl work_groups-cl12.ll -cl-std=CL1.2 -O2 -disable-llvm-passes
make lowering.cl lowering-relaxed.ll $cl30 -cl-fast-relaxed-math -O2 -disable-llvm-passes
make lowering.cl lowering-relaxed-cl12.ll -cl-std=CL1.2 -cl-fast-relaxed-math -O2 -disable-llvm-passes
make called_kernels.cl called_kernels-g.ll $cl30 -O0 -debug-info-kind=limited -dwarf-version=5
make structs.cl structs-g.ll $cl30 -O0 -debug-info-kind=limited -dwarf-version=5
