; Every get_sub_group_size of a function reads the local size through one
; query at the function's entry; each keeps its own split of it into whole
; sub-groups and the remainder, and its own read of the local id, after
; whatever precedes it. A helper splits by its "vf" parameter. An emulated
; kernel asks once per sub-group call, and each read of the local size
; becomes a handful of loads and selects.
;
; RUN: zemyx-opt -S -passes='sycl-kernel-resolve-sub-group-wi-call<resolve-sg-barrier>' -sycl-kernel-builtin-lib=%S/Inputs/fence.ll %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i32 @_Z18get_sub_group_sizev()
declare void @_Z13dummy_barrierv()

; CHECK-LABEL: define void @k(
; CHECK-NEXT: entry:
; CHECK-NEXT: %a = alloca i32
; CHECK-NEXT: [[LSZ:%.*]] = call i64 @_Z14get_local_sizej(i32 0)
; CHECK-NEXT: call void @_Z13dummy_barrierv()
; CHECK-NEXT: [[ID0:%.*]] = call i64 @_Z12get_local_idj(i32 0)
; CHECK-NEXT: [[MAX0:%.*]] = and i64 -8, [[LSZ]]
; CHECK-NEXT: [[REST0:%.*]] = sub i64 [[LSZ]], [[MAX0]]
; CHECK-NEXT: [[IN0:%.*]] = icmp ult i64 [[ID0]], [[MAX0]]
; CHECK-NEXT: select i1 [[IN0]], i64 8, i64 [[REST0]]
; CHECK: next:
; CHECK-NEXT: call void @_Z13dummy_barrierv()
; CHECK-NEXT: [[ID1:%.*]] = call i64 @_Z12get_local_idj(i32 0)
; CHECK-NEXT: [[MAX1:%.*]] = and i64 -8, [[LSZ]]
; CHECK-NEXT: [[REST1:%.*]] = sub i64 [[LSZ]], [[MAX1]]
; CHECK-NEXT: [[IN1:%.*]] = icmp ult i64 [[ID1]], [[MAX1]]
; CHECK-NEXT: select i1 [[IN1]], i64 8, i64 [[REST1]]
; CHECK-NOT: get_local_size
; CHECK: ret void
define void @k(ptr %out) !sg_emu_size !0 {
entry:
  %a = alloca i32
  call void @_Z13dummy_barrierv()
  %s0 = call i32 @_Z18get_sub_group_sizev()
  store i32 %s0, ptr %out
  br label %next

next:
  call void @_Z13dummy_barrierv()
  %s1 = call i32 @_Z18get_sub_group_sizev()
  store i32 %s1, ptr %out
  ret void
}

; CHECK-LABEL: define {{.*}} @helper{{.*}}(i64 %vf)
; CHECK-NEXT: [[HLSZ:%.*]] = call i64 @_Z14get_local_sizej(i32 0)
; CHECK-NEXT: call i64 @_Z12get_local_idj(i32 0)
; CHECK-NEXT: %minus.vf{{[0-9]*}} = sub i64 0, %vf
; CHECK-NEXT: and i64 %minus.vf{{[0-9]*}}, [[HLSZ]]
; CHECK-NOT: get_local_size
; CHECK: ret i32
define i32 @helper() {
  %s0 = call i32 @_Z18get_sub_group_sizev()
  %s1 = call i32 @_Z18get_sub_group_sizev()
  %r = add i32 %s0, %s1
  ret i32 %r
}

define void @caller(ptr %out) !vectorized_width !1 {
  %h = call i32 @helper()
  store i32 %h, ptr %out
  ret void
}

!sycl.kernels = !{!2}
!0 = !{i32 8}
!1 = !{i32 16}
!2 = !{ptr @k, ptr @caller}
