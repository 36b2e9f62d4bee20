; A clone's lane loop after LLVM's O2: the work-item queries the clone makes
; once sit in its entry block, once each; the lane loop calls none of them,
; and the id along the vectorised dimension costs one addition per lane (the
; first work-item's id joins the rest of the index outside the loop). The
; sub-group size is hoisted and the sub-group local id is the lane itself.
;
; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info.txt -passes='sycl-kernel-vec-clone,default<O2>' %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: define void @_ZGVbN8uu_k(
; CHECK-NEXT: simd.begin.region:
; CHECK-DAG: %g1 = tail call i64 @_Z13get_global_idj(i32 1)
; CHECK-DAG: %g0 = tail call i64 @_Z13get_global_idj(i32 0)
; CHECK-DAG: %l0 = tail call i64 @_Z12get_local_idj(i32 0)
; CHECK-DAG: %n0 = tail call i64 @_Z15get_global_sizej(i32 0)
; CHECK-DAG: %ls = tail call i64 @_Z14get_local_sizej(i32 0)
; CHECK-DAG: %row = mul i64 %n0, %g1
; CHECK-DAG: %[[FIRST:.+]] = add i64 %row, %g0
; CHECK-NOT: @_Z
; CHECK: simd.loop.header:
; CHECK-NEXT: %[[LANE:.+]] = phi i64 [ %{{.+}}, %simd.loop.header ], [ 0, %simd.begin.region ]
; CHECK-NOT: call
; CHECK-NOT: load ptr
; CHECK: %at = add i64 %[[FIRST]], %[[LANE]]
; CHECK-NEXT: %pin = getelementptr float, ptr addrspace(1) %load.in, i64 %at
; CHECK-NOT: call
; CHECK-NOT: load ptr
; CHECK-NOT: %[[FIRST]]
; CHECK: br i1 %{{.+}}, label %simd.end.region, label %simd.loop.header
; CHECK-NOT: @_Z
; CHECK: ret void

; CHECK-LABEL: define void @_ZGVbN8u_sg(
; CHECK-NEXT: simd.begin.region:
; CHECK-DAG: %g0 = tail call i64 @_Z13get_global_idj(i32 0)
; CHECK-DAG: %sz = tail call i32 @_Z18get_sub_group_sizev()
; CHECK-DAG: %ls1 = tail call i64 @_Z14get_local_sizej(i32 1)
; CHECK-NOT: @_Z
; CHECK: simd.loop.header:
; CHECK-NEXT: %[[LANE:.+]] = phi i64 [ %{{.+}}, %simd.loop.header ], [ 0, %simd.begin.region ]
; CHECK-NEXT: %[[LANE32:.+]] = trunc nuw nsw i64 %[[LANE]] to i32
; CHECK-NEXT: %b = add i32 %{{.+}}, %[[LANE32]]
; CHECK-NEXT: call i32 @_Z20sub_group_reduce_addi(i32 %b)
; CHECK-NOT: call
; CHECK: br i1 %{{.+}}, label %simd.end.region, label %simd.loop.header
; CHECK-NOT: get_sub_group_local_id
; CHECK: ret void

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z14get_local_sizej(i32)
declare i64 @_Z15get_global_sizej(i32)
declare i32 @_Z18get_sub_group_sizev()
declare i32 @_Z22get_sub_group_local_idv()
declare i32 @_Z20sub_group_reduce_addi(i32)

; in[gid(1) * size(0) + gid(0)] + lid(0) + local size(0).
define void @k(ptr addrspace(1) %out, ptr addrspace(1) %in) !recommended_vector_length !0 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %n0 = call i64 @_Z15get_global_sizej(i32 0)
  %ls = call i64 @_Z14get_local_sizej(i32 0)
  %l0 = call i64 @_Z12get_local_idj(i32 0)
  %row = mul i64 %g1, %n0
  %at = add i64 %row, %g0
  %pin = getelementptr float, ptr addrspace(1) %in, i64 %at
  %x = load float, ptr addrspace(1) %pin
  %lf = uitofp i64 %l0 to float
  %sf = uitofp i64 %ls to float
  %y = fadd float %x, %lf
  %z = fadd float %y, %sf
  %pout = getelementptr float, ptr addrspace(1) %out, i64 %at
  store float %z, ptr addrspace(1) %pout
  ret void
}

; A sub-group reduction of size + lane + local size(1).
define void @sg(ptr addrspace(1) %out) !recommended_vector_length !0 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %sz = call i32 @_Z18get_sub_group_sizev()
  %lane = call i32 @_Z22get_sub_group_local_idv()
  %ls1 = call i64 @_Z14get_local_sizej(i32 1)
  %t = trunc i64 %ls1 to i32
  %a0 = add i32 %sz, %lane
  %b = add i32 %a0, %t
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %b)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %g0
  store i32 %r, ptr addrspace(1) %p
  ret void
}

!sycl.kernels = !{!1}
!0 = !{i32 8}
!1 = !{ptr @k, ptr @sg}
