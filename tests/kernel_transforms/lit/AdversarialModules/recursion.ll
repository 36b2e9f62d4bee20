; Adversarial input for the kernel passes: mutual recursion through a
; barrier, a collective and a sub-group call, and a kernel calling itself.
; Passes that cannot serve recursion fail with an error naming the
; functions; the others take it. No pass crashes or loops.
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
; RUN: not zemyx-opt -disable-output -passes='sycl-kernel-barrier-in-function,sycl-kernel-split-on-barrier,sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier' %s 2>&1 | FileCheck %s --check-prefix=BARRIER
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-analysis,sycl-kernel-wg-loop-bound,sycl-kernel-wgloop-creator' %s
; RUN: zemyx-opt -disable-output -passes='function(loop-mssa(sycl-kernel-loop-strided-code-motion))' -verify-memoryssa %s
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-math-func-select,sycl-kernel-relaxed-math,function(sycl-kernel-add-fast-math),sycl-kernel-inst-to-func-call' %s
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,function(sycl-kernel-sin-cos-fold,sycl-kernel-optimize-idiv-and-irem,sycl-kernel-add-nt-attr,loop-mssa(sycl-kernel-builtin-licm))' -verify-memoryssa -sycl-kernel-builtin-lib=%builtin_library_dir/vexabifshared.rtl,%builtin_library_dir/vexabifa3.rtl %s
; RUN: not zemyx-opt -disable-output -passes='sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen,sycl-kernel-sg-emu-loop-construct,sycl-kernel-replace-scalar-with-mask' -sycl-vect-info=%S/../SGEmulation/Inputs/vect-info.txt %s 2>&1 | FileCheck %s --check-prefix=EMULATION

; BARRIER: error: Unsupported recursive call in function:
; EMULATION: error: Function "pong": a call of a function with barriers lacks its barrier bracket

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare void @_Z7barrierj(i32)
declare i32 @_Z21work_group_reduce_addi(i32)
declare i32 @_Z20sub_group_reduce_addi(i32)
declare float @_Z3sinf(float)

; Two functions calling each other, one with a barrier and a collective, one
; with a sub-group call and a local id; a kernel calling itself.
define i32 @ping(i32 %x) {
  %stop = icmp sle i32 %x, 0
  br i1 %stop, label %done, label %more
more:
  call void @_Z7barrierj(i32 1)
  %y = sub i32 %x, 1
  %r = call i32 @pong(i32 %y)
  %s = call i32 @_Z21work_group_reduce_addi(i32 %r)
  ret i32 %s
done:
  ret i32 0
}
define i32 @pong(i32 %x) {
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %l = trunc i64 %lid to i32
  %a = add i32 %x, %l
  %b = call i32 @_Z20sub_group_reduce_addi(i32 %a)
  %r = call i32 @ping(i32 %b)
  ret i32 %r
}
define void @k(ptr addrspace(1) %out, i32 %n) !no_barrier_path !1 !kernel_has_sub_groups !2 !sg_emu_size !3 {
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %r = call i32 @ping(i32 %n)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  store i32 %r, ptr addrspace(1) %p
  %stop = icmp eq i32 %n, 0
  br i1 %stop, label %done, label %again
again:
  %m = sub i32 %n, 1
  call void @k(ptr addrspace(1) %out, i32 %m)
  br label %done
done:
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 false}
!2 = !{i1 true}
!3 = !{i32 8}
