; Debug builds keep the work-item loops' local ids in the thread-local global
; "__LocalIds" before the barrier passes run. A load of its dimension 0 gains
; the lane only in emulated functions: a kernel without sub-groups, and a
; helper only it calls, keep their loads as they are and call no lane query.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-loop-construct %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@__LocalIds = internal thread_local global [3 x i64] zeroinitializer

declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()

; CHECK-LABEL: define void @emulated(
; CHECK: %lid0 = load i64, ptr @__LocalIds
; CHECK-NEXT: [[LANE:%.*]] = zext i32 %{{.*}} to i64
; CHECK-NEXT: [[ID:%.*]] = add i64 [[LANE]], %lid0
; CHECK-NEXT: store i64 [[ID]], ptr %out
define void @emulated(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid0 = load i64, ptr @__LocalIds
  store i64 %lid0, ptr %out
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @plain(
; CHECK-NEXT: %lid0 = load i64, ptr @__LocalIds
; CHECK-NEXT: store i64 %lid0, ptr %out
; CHECK-NEXT: call void @helper(ptr %out)
; CHECK-NEXT: ret void
define void @plain(ptr %out) {
  %lid0 = load i64, ptr @__LocalIds
  store i64 %lid0, ptr %out
  call void @helper(ptr %out)
  ret void
}

; CHECK-LABEL: define void @helper(ptr %out)
; CHECK-NEXT: %lid0 = load i64, ptr @__LocalIds
; CHECK-NEXT: store i64 %lid0, ptr %out
; CHECK-NEXT: ret void
define void @helper(ptr %out) {
  %lid0 = load i64, ptr @__LocalIds
  store i64 %lid0, ptr %out
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @emulated, ptr @plain}
!1 = !{i1 true}
!2 = !{i32 8}
