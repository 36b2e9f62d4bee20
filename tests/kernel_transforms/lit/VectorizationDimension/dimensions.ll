; The dimension a kernel's lanes follow: 0 unless another dimension's
; accesses are better (uniform or consecutive addresses) in some block and
; nowhere worse; with three candidates dimension 2 needs a strictly higher
; score than 1. Kernels that synchronise, use local memory, or ask for
; work-group ids or sizes stay on 0 and may not unite work-groups. Without
; the built-in library's information nothing is consecutive: all stay on 0.
;
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,print<sycl-kernel-vec-dim-analysis>' %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -disable-output -passes='print<sycl-kernel-vec-dim-analysis>' %s 2>&1 | FileCheck %s --check-prefix=NOLIB

; CHECK: barrier: dimension 0, can unite work-groups false
; CHECK-NEXT: sub_groups: dimension 0, can unite work-groups false
; CHECK-NEXT: local_memory: dimension 0, can unite work-groups false
; CHECK-NEXT: local_id_in_callee: dimension 0, can unite work-groups false
; CHECK-NEXT: dim0_only: dimension 0, can unite work-groups true
; CHECK-NEXT: no_dim0: dimension 0, can unite work-groups true
; CHECK-NEXT: row_major: dimension 1, can unite work-groups true
; CHECK-NEXT: transpose: dimension 0, can unite work-groups true
; CHECK-NEXT: tie_of_1_and_2: dimension 1, can unite work-groups true
; CHECK-NEXT: dim2_scores_higher: dimension 2, can unite work-groups true
; NOLIB: row_major: dimension 0,
; NOLIB: dim2_scores_higher: dimension 0,

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)

; b[gid0 * n + gid1]: random along 0, consecutive along 1.
define void @barrier(ptr addrspace(1) %b, i64 %n) {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  ret void
}
define void @sub_groups(ptr addrspace(1) %b, i64 %n) !no_barrier_path !1 !kernel_has_sub_groups !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  ret void
}
define void @local_memory(ptr addrspace(1) %b, ptr addrspace(3) %l, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  store float 1.0, ptr addrspace(3) %l
  ret void
}
define i64 @helper() {
  %l = call i64 @_Z12get_local_idj(i32 0)
  ret i64 %l
}
define void @local_id_in_callee(ptr addrspace(1) %b, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %h = call i64 @helper()
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  ret void
}
define void @dim0_only(ptr addrspace(1) %b, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %row = mul i64 %g0, %n
  %p = getelementptr float, ptr addrspace(1) %b, i64 %row
  store float 1.0, ptr addrspace(1) %p
  ret void
}
define void @no_dim0(ptr addrspace(1) %b, i64 %n) !no_barrier_path !1 {
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %g2 = call i64 @_Z13get_global_idj(i32 2)
  %row = mul i64 %g2, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  ret void
}
define void @row_major(ptr addrspace(1) %b, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  ret void
}
; out[gid1 * n + gid0] = in[gid0 * n + gid1]: one good access each way.
define void @transpose(ptr addrspace(1) %in, ptr addrspace(1) %out, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %r0 = mul i64 %g0, %n
  %src = add i64 %r0, %g1
  %r1 = mul i64 %g1, %n
  %dst = add i64 %r1, %g0
  %s = getelementptr float, ptr addrspace(1) %in, i64 %src
  %v = load float, ptr addrspace(1) %s
  %d = getelementptr float, ptr addrspace(1) %out, i64 %dst
  store float %v, ptr addrspace(1) %d
  ret void
}
; b[gid0 * n + gid1] is good along 1 and, uniform, along 2: both score 1.
define void @tie_of_1_and_2(ptr addrspace(1) %b, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %g2 = call i64 @_Z13get_global_idj(i32 2)
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  %q = getelementptr float, ptr addrspace(1) %b, i64 %g2
  ret void
}
; Besides that access, c[gid0 * n + gid1 * n + gid2] is good along 2 only.
define void @dim2_scores_higher(ptr addrspace(1) %b, ptr addrspace(1) %c, i64 %n) !no_barrier_path !1 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %g2 = call i64 @_Z13get_global_idj(i32 2)
  %row = mul i64 %g0, %n
  %i = add i64 %row, %g1
  %p = getelementptr float, ptr addrspace(1) %b, i64 %i
  store float 1.0, ptr addrspace(1) %p
  %plane = mul i64 %g1, %n
  %j0 = add i64 %row, %plane
  %j = add i64 %j0, %g2
  %q = getelementptr float, ptr addrspace(1) %c, i64 %j
  store float 1.0, ptr addrspace(1) %q
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @barrier, ptr @sub_groups, ptr @local_memory, ptr @local_id_in_callee, ptr @dim0_only, ptr @no_dim0, ptr @row_major, ptr @transpose, ptr @tie_of_1_and_2, ptr @dim2_scores_higher}
!1 = !{i1 true}
