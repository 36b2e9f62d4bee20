; Which guards the boundaries pass takes out of a kernel and which it must
; leave. A kept guard means no boundaries function for that kernel.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound -pass-remarks=sycl-kernel-wg-loop-bound -sycl-kernel-builtin-lib=%S/Inputs/atomics.ll %s -o %t.ll 2>%t.remarks
; RUN: FileCheck %s < %t.ll
; RUN: FileCheck %s --check-prefix=KEPT < %t.ll
; RUN: FileCheck %s --check-prefix=REMARK < %t.remarks
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound,sycl-kernel-wgloop-creator -sycl-kernel-builtin-lib=%S/Inputs/atomics.ll %s | FileCheck %s --check-prefix=LOOPS
; Disabled (the benchmarks' yardstick), every guard stays where it was.
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound -sycl-kernel-disable-wg-loop-bound -sycl-kernel-builtin-lib=%S/Inputs/atomics.ll %s | FileCheck %s --check-prefix=DISABLED
; DISABLED-NOT: WG.boundaries

; A group whose flag is 0 goes straight to the exit, once per group.
; LOOPS-LABEL: define void @uniform_only(
; LOOPS-NEXT: entry:
; LOOPS-NEXT: %early_exit_call = call [7 x i64] @WG.boundaries.uniform_only(ptr %out, i32 %s)
; LOOPS-NEXT: %uniform.early.exit = extractvalue [7 x i64] %early_exit_call, 0
; LOOPS-NEXT: [[TAKEN:%.*]] = trunc i64 %uniform.early.exit to i1
; LOOPS-NEXT: br i1 [[TAKEN]], label %WGLoopsEntry, label %exit
; LOOPS-NOT: @WG.boundaries.uniform_only(
; LOOPS: {{^}}exit:
; LOOPS-NEXT: ret void

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z3minmm(i64, i64)
declare i32 @_Z10atomic_addPU3AS1Vii(ptr addrspace(1), i32)
declare i32 @printf(ptr addrspace(2), ...)
declare void @_Z7barrierj(i32)

@format = addrspace(2) constant [3 x i8] c"x\0A\00"

; The exit on the true edge, through an empty block to the return.
; CHECK-LABEL: define void @exit_on_true(
; CHECK-NEXT: body:
; CHECK-NEXT: %x = call i64 @_Z13get_global_idj(i32 0)
; CHECK-NEXT: %ge = icmp uge i64 %x, %n
; CHECK-NEXT: %p = getelementptr i64, ptr %out, i64 %x
; CHECK-NEXT: store i64 1, ptr %p
; CHECK-NEXT: ret void
define void @exit_on_true(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %ge = icmp uge i64 %x, %n
  br i1 %ge, label %leave, label %body
leave:
  br label %done
done:
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; Two guards in sequence go in two rounds, one per dimension.
; CHECK-LABEL: define void @two_rounds(
; CHECK-NOT: br i1
; CHECK: ret void
define void @two_rounds(ptr %out, i64 %n, i64 %m) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %gx = icmp uge i64 %x, %n
  br i1 %gx, label %leave, label %second
second:
  %y = call i64 @_Z13get_global_idj(i32 1)
  %gy = icmp uge i64 %y, %m
  br i1 %gy, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 %y, ptr %p
  br label %leave
leave:
  ret void
}

; A store before the guard: the work-items past n still store.
; KEPT-LABEL: define void @after_store(
; KEPT: br i1 %ge
define void @after_store(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  store i64 0, ptr %out
  %ge = icmp uge i64 %x, %n
  br i1 %ge, label %leave, label %body
leave:
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; The exit path prints: every work-item past n prints a line.
; KEPT-LABEL: define void @printf_exit(
; KEPT: br i1 %ge
define void @printf_exit(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %ge = icmp uge i64 %x, %n
  br i1 %ge, label %leave, label %body
leave:
  %r = call i32 (ptr addrspace(2), ...) @printf(ptr addrspace(2) @format)
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; Kernels with barriers are left to the barrier passes.
define void @with_barrier(ptr %out, i64 %n) !no_barrier_path !2 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %ge = icmp uge i64 %x, %n
  br i1 %ge, label %leave, label %body
leave:
  ret void
body:
  call void @_Z7barrierj(i32 1)
  ret void
}

define void @not_optimised(ptr %out, i64 %n) noinline optnone !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %ge = icmp uge i64 %x, %n
  br i1 %ge, label %leave, label %body
leave:
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; A freeze of a condition on an argument goes; the guard is then found.
; CHECK-LABEL: define void @freeze_argument(
; CHECK-NOT: freeze
; CHECK: ret void
define void @freeze_argument(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %ge = icmp uge i64 %x, %n
  %f = freeze i1 %ge
  br i1 %f, label %leave, label %body
leave:
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; A freeze over undef stays, and so does its guard.
; KEPT-LABEL: define void @freeze_undef(
; KEPT: %f = freeze i1 %ge
; KEPT: br i1 %f
define void @freeze_undef(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %b = add i64 %n, undef
  %ge = icmp uge i64 %x, %b
  %f = freeze i1 %ge
  br i1 %f, label %leave, label %body
leave:
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; min(id, n - 1) with an atomic in the kernel: the work-items past n - 1
; still count.
; KEPT-LABEL: define void @min_with_atomic(
; KEPT: call i64 @_Z3minmm
define void @min_with_atomic(ptr addrspace(1) %count, ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %last = sub i64 %n, 1
  %i = call i64 @_Z3minmm(i64 %x, i64 %last)
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 1, ptr %p
  %old = call i32 @_Z10atomic_addPU3AS1Vii(ptr addrspace(1) %count, i32 1)
  ret void
}

; A clamp of an id that has another use: the other use needs every id.
; KEPT-LABEL: define void @second_use(
define void @second_use(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %i = call i64 @_Z3minmm(i64 %x, i64 %n)
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 %x, ptr %p
  ret void
}

; A bound that differs per work-item.
; KEPT-LABEL: define void @bound_not_uniform(
; KEPT: br i1 %ge
define void @bound_not_uniform(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %ge = icmp uge i64 %x, %y
  br i1 %ge, label %leave, label %body
leave:
  ret void
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; A uniform exit alone: dimensions untouched, the flag is not(c).
; CHECK-LABEL: define [7 x i64] @WG.boundaries.exit_on_true(ptr %out, i64 %n)
; CHECK: %init.upper.bound0 = add i64 %local.size0, %base.gid0
; CHECK-NEXT: [[LESS:%.*]] = icmp ult i64 %init.upper.bound0, %n
; CHECK-NEXT: %upper.bound0 = select i1 [[LESS]], i64 %init.upper.bound0, i64 %n
; CHECK-LABEL: define [7 x i64] @WG.boundaries.two_rounds(
; CHECK: %upper.bound0 = select
; CHECK: %upper.bound1 = select
; CHECK-LABEL: define [7 x i64] @WG.boundaries.uniform_only(
; CHECK: %skip = icmp eq i32 %s, 1
; CHECK-NEXT: [[NOT:%.*]] = xor i1 %skip, true
; CHECK-NEXT: [[FLAG:%.*]] = and i1 true, [[NOT]]
; CHECK-NEXT: %zext_cast = zext i1 [[FLAG]] to i64
; CHECK-NEXT: insertvalue [7 x i64] undef, i64 %local.size0, 2
define void @uniform_only(ptr %out, i32 %s) !no_barrier_path !1 {
  %skip = icmp eq i32 %s, 1
  br i1 %skip, label %leave, label %body
leave:
  ret void
body:
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  ret void
}

; KEPT-NOT: define {{.*}} @WG.boundaries.after_store
; KEPT-NOT: define {{.*}} @WG.boundaries.printf_exit
; KEPT-NOT: define {{.*}} @WG.boundaries.with_barrier
; KEPT-NOT: define {{.*}} @WG.boundaries.not_optimised
; KEPT-NOT: define {{.*}} @WG.boundaries.freeze_undef
; KEPT-NOT: define {{.*}} @WG.boundaries.min_with_atomic
; KEPT-NOT: define {{.*}} @WG.boundaries.second_use
; KEPT-NOT: define {{.*}} @WG.boundaries.bound_not_uniform

; REMARK: remark: work-group loop boundaries of kernel exit_on_true (1 early exit boundaries, 0 uniform early exit conditions)
; REMARK-NEXT: remark: work-group loop boundaries of kernel two_rounds (2 early exit boundaries, 0 uniform early exit conditions)
; REMARK-NEXT: remark: work-group loop boundaries of kernel freeze_argument (1 early exit boundaries, 0 uniform early exit conditions)
; REMARK-NEXT: remark: work-group loop boundaries of kernel uniform_only (0 early exit boundaries, 1 uniform early exit conditions)
; REMARK-NOT: remark

!sycl.kernels = !{!0}
!0 = !{ptr @exit_on_true, ptr @two_rounds, ptr @after_store, ptr @printf_exit, ptr @with_barrier, ptr @not_optimised, ptr @freeze_argument, ptr @freeze_undef, ptr @min_with_atomic, ptr @second_use, ptr @bound_not_uniform, ptr @uniform_only}
!1 = !{i1 true}
!2 = !{i1 false}
