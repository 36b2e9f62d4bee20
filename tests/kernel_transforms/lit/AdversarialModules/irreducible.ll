; Adversarial input for the kernel passes: A cycle with two entries holding id queries, math calls, a 16-lane
; division, a barrier and a collective.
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
declare i64 @_Z12get_local_idj(i32)
declare float @_Z3sinf(float)
declare float @_Z3cosf(float)
declare float @_Z3expf(float)
declare void @_Z7barrierj(i32)
declare i32 @_Z21work_group_reduce_addi(i32)

; A cycle a <-> b entered at a or at b, holding id queries, math calls, a
; 16-lane division, a barrier and a collective.
define void @k(ptr addrspace(1) %out, ptr addrspace(1) %vin, i32 %n, i1 %c) !no_barrier_path !1 !kernel_arg_addr_space !3 {
entry:
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %gid
  br i1 %c, label %a, label %b
a:
  %i = phi i32 [ 0, %entry ], [ %j1, %b ]
  %x = sitofp i32 %i to float
  %s = call float @_Z3sinf(float %x)
  %co = call float @_Z3cosf(float %x)
  %e = call float @_Z3expf(float 2.0)
  %sc = fadd fast float %s, %co
  %t = fadd float %sc, %e
  store float %t, ptr addrspace(1) %p
  call void @_Z7barrierj(i32 1)
  %i1 = add i32 %i, 1
  %done = icmp sge i32 %i1, %n
  br i1 %done, label %exit, label %b
b:
  %j = phi i32 [ 0, %entry ], [ %i1, %a ]
  %v = load <16 x i32>, ptr addrspace(1) %vin
  %q = sdiv <16 x i32> %v, <i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3, i32 3>
  store <16 x i32> %q, ptr addrspace(1) %vin
  %r = call i32 @_Z21work_group_reduce_addi(i32 %j)
  %j1 = add i32 %j, %r
  %again = icmp slt i32 %j1, %n
  br i1 %again, label %a, label %exit
exit:
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 false}
!3 = !{i32 1, i32 1, i32 0, i32 0}
