; "max_wg_dimensions" from the largest constant dimension of get_global_id
; and get_local_id reachable from the kernel, through indirect calls too.
; Nothing is written for dimension 2, a variable dimension, sub-groups,
; collectives, printf, atomics, pipes or optnone.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-deduce-max-dim -pass-remarks=sycl-kernel-deduce-max-dim -sycl-kernel-builtin-lib=%S/Inputs/atomics.ll %s -o %t.ll 2> %t.err
; RUN: FileCheck %s < %t.ll
; RUN: FileCheck %s --check-prefix=REMARK < %t.err

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@callbacks = global [1 x ptr] [ptr @uses_local_1]

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i32 @_Z21work_group_reduce_addi(i32)
declare i32 @printf(ptr, ...)
declare i32 @_Z10atomic_addPU3AS1Vii(ptr addrspace(1), i32)
declare i32 @__read_pipe_2(ptr addrspace(1), ptr addrspace(4), i32, i32)

define void @uses_local_1(i64 %x) {
  %l = call i64 @_Z12get_local_idj(i32 1)
  ret void
}

; CHECK: define void @global_0() !max_wg_dimensions ![[ONE:[0-9]+]]
define void @global_0() {
  %g = call i64 @_Z13get_global_idj(i32 0)
  ret void
}

; CHECK: define void @local_1() !max_wg_dimensions ![[TWO:[0-9]+]]
define void @local_1() {
  %g = call i64 @_Z13get_global_idj(i32 0)
  call void @uses_local_1(i64 0)
  ret void
}

; CHECK: define void @no_ids() !max_wg_dimensions ![[ZERO:[0-9]+]]
define void @no_ids() {
  ret void
}

; CHECK: define void @through_pointer(ptr %fn) !max_wg_dimensions ![[TWO]]
define void @through_pointer(ptr %fn) {
  call void %fn(i64 1)
  ret void
}

; CHECK: define void @global_2() {
define void @global_2() {
  %g = call i64 @_Z13get_global_idj(i32 2)
  ret void
}

; CHECK: define void @variable(i32 %d) {
define void @variable(i32 %d) {
  %g = call i64 @_Z13get_global_idj(i32 %d)
  ret void
}

; CHECK: define void @collective() {
define void @collective() {
  %r = call i32 @_Z21work_group_reduce_addi(i32 1)
  ret void
}

; CHECK: define void @prints() {
define void @prints() {
  %r = call i32 (ptr, ...) @printf(ptr null)
  ret void
}

; CHECK: define void @atomic(ptr addrspace(1) %p) {
define void @atomic(ptr addrspace(1) %p) {
  %r = call i32 @_Z10atomic_addPU3AS1Vii(ptr addrspace(1) %p, i32 1)
  ret void
}

; CHECK: define void @pipe(ptr addrspace(1) %p) {
define void @pipe(ptr addrspace(1) %p) {
  %r = call i32 @__read_pipe_2(ptr addrspace(1) %p, ptr addrspace(4) null, i32 4, i32 4)
  ret void
}

; CHECK: define void @no_opt() #0 {
define void @no_opt() noinline optnone {
  ret void
}

; CHECK: define void @sub_groups() !kernel_has_sub_groups ![[TRUE:[0-9]+]] {
define void @sub_groups() !kernel_has_sub_groups !2 {
  ret void
}

; CHECK-DAG: ![[ZERO]] = !{i32 0}
; CHECK-DAG: ![[ONE]] = !{i32 1}
; CHECK-DAG: ![[TWO]] = !{i32 2}

; REMARK-DAG: remark: max work-group dimension of kernel global_0 is deduced to 1
; REMARK-DAG: remark: max work-group dimension of kernel local_1 is deduced to 2
; REMARK-DAG: remark: max work-group dimension of kernel no_ids is deduced to 0
; REMARK-DAG: remark: max work-group dimension of kernel through_pointer is deduced to 2

!sycl.kernels = !{!0}
!0 = !{ptr @global_0, ptr @local_1, ptr @no_ids, ptr @through_pointer, ptr @global_2, ptr @variable, ptr @collective, ptr @prints, ptr @atomic, ptr @pipe, ptr @no_opt, ptr @sub_groups, null}
!2 = !{i1 true}
