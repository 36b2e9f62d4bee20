; Adversarial input for the kernel passes: Vectors far wider than any variant (1024- and 4096-lane divisions,
; conversions, math, a value across a barrier, a private vector).
; Every pass of the module-normalisation, barrier, work-group loop,
; built-in lowering and sub-group emulation groups takes it and leaves a
; module the verifier accepts, without a crash.
;
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-target-ext-type-lower' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-coerce-types' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-private-to-heap' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-infer-argument-alias' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-add-function-attrs' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-spec-constant' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-patch-callback-args' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-duplicate-called-kernels' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-implicit-gid' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-group-builtin' -sycl-kernel-builtin-lib=%builtin_library_dir/vexabifshared.rtl,%builtin_library_dir/vexabifa3.rtl %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-barrier-in-function,sycl-kernel-split-on-barrier,sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier' %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-analysis,sycl-kernel-wg-loop-bound,sycl-kernel-wgloop-creator' %s
; RUN: zemyx-opt -disable-output -passes='function(loop-mssa(sycl-kernel-loop-strided-code-motion))' -verify-memoryssa %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-math-func-select,sycl-kernel-relaxed-math,function(sycl-kernel-add-fast-math),sycl-kernel-inst-to-func-call' %s
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,function(sycl-kernel-sin-cos-fold,sycl-kernel-optimize-idiv-and-irem,sycl-kernel-add-nt-attr,loop-mssa(sycl-kernel-builtin-licm))' -verify-memoryssa -sycl-kernel-builtin-lib=%builtin_library_dir/vexabifshared.rtl,%builtin_library_dir/vexabifa3.rtl %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen,sycl-kernel-sg-emu-loop-construct,sycl-kernel-replace-scalar-with-mask' -sycl-vect-info=%S/../SGEmulation/Inputs/vect-info.txt %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare <16 x float> @_Z3sinDv16_f(<16 x float>)
declare void @_Z7barrierj(i32)

; Vectors far wider than any variant: 1024-lane divisions and conversions,
; a 4096-lane value crossing a barrier, a huge private vector.
define void @k(ptr addrspace(1) %out, ptr addrspace(1) %in) !no_barrier_path !1 {
entry:
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %big = alloca <4096 x i32>
  %v = load <1024 x i32>, ptr addrspace(1) %in
  %q = sdiv <1024 x i32> %v, splat (i32 3)
  %r = urem <1024 x i32> %v, splat (i32 7)
  %f = sitofp <1024 x i32> %q to <1024 x float>
  %l = sext <1024 x i32> %r to <1024 x i64>
  %d = sitofp <1024 x i64> %l to <1024 x double>
  %w = load <4096 x i32>, ptr addrspace(1) %in
  store <4096 x i32> %w, ptr %big
  call void @_Z7barrierj(i32 1)
  %back = load <4096 x i32>, ptr %big
  store <4096 x i32> %back, ptr addrspace(1) %out
  store <1024 x float> %f, ptr addrspace(1) %out
  store <1024 x double> %d, ptr addrspace(1) %out
  %fd = fdiv fast <1024 x float> %f, splat (float 3.0)
  store <1024 x float> %fd, ptr addrspace(1) %out
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 false}
