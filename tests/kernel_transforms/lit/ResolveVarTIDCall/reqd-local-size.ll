; A kernel with a required work-group size reads the sizes every launch
; fixes as constants: the enqueued size of dimension 0, a required 1 in
; dimension 1 or 2, and a group's own size only when every group is whole.
; A required size other than 1 beyond dimension 0 stays a query (a launch of
; fewer dimensions has size 1 there); so do kernels without a required size,
; kernels other code calls, and everything with the option off.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-var-tid-call %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-var-tid-call -sycl-kernel-disable-reqd-local-size %s | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z14get_local_sizej(i32)
declare i64 @_Z23get_enqueued_local_sizej(i32)

; CHECK-LABEL: define void @whole(
; CHECK-NEXT: store i64 16, ptr %out
; CHECK-NEXT: %l1 = call i64 @_Z14get_local_sizej(i32 1)
; CHECK-NEXT: store i64 %l1, ptr %out
; CHECK-NEXT: store i64 1, ptr %out
; CHECK-NEXT: store i64 16, ptr %out
; CHECK-NEXT: %var = call i64 @_Z14get_local_sizej(i32 %d)
; CHECK-NEXT: store i64 %var, ptr %out
; CHECK-NEXT: %l3 = call i64 @_Z14get_local_sizej(i32 3)
; OFF-LABEL: define void @whole(
; OFF-NEXT: %l0 = call i64 @_Z14get_local_sizej(i32 0)
; OFF: %e0 = call i64 @_Z23get_enqueued_local_sizej(i32 0)
define void @whole(ptr %out, i32 %d) #0 !reqd_work_group_size !3 {
  %l0 = call i64 @_Z14get_local_sizej(i32 0)
  store i64 %l0, ptr %out
  %l1 = call i64 @_Z14get_local_sizej(i32 1)
  store i64 %l1, ptr %out
  %l2 = call i64 @_Z14get_local_sizej(i32 2)
  store i64 %l2, ptr %out
  %e0 = call i64 @_Z23get_enqueued_local_sizej(i32 0)
  store i64 %e0, ptr %out
  %var = call i64 @_Z14get_local_sizej(i32 %d)
  store i64 %var, ptr %out
  %l3 = call i64 @_Z14get_local_sizej(i32 3)
  store i64 %l3, ptr %out
  ret void
}

; The last group may be smaller: only the enqueued size is fixed.
; CHECK-LABEL: define void @partial(
; CHECK-NEXT: %l0 = call i64 @_Z14get_local_sizej(i32 0)
; CHECK-NEXT: store i64 %l0, ptr %out
; CHECK-NEXT: store i64 16, ptr %out
define void @partial(ptr %out) #1 !reqd_work_group_size !3 {
  %l0 = call i64 @_Z14get_local_sizej(i32 0)
  store i64 %l0, ptr %out
  %e0 = call i64 @_Z23get_enqueued_local_sizej(i32 0)
  store i64 %e0, ptr %out
  ret void
}

; A call whose type is not the declaration's stays.
; CHECK-LABEL: define void @mistyped(
; CHECK-NEXT: %l0 = call i32 @_Z14get_local_sizej(i32 0)
; CHECK-NEXT: store i32 %l0, ptr %out
; CHECK-NEXT: store i64 16, ptr %out
define void @mistyped(ptr %out) #0 !reqd_work_group_size !3 {
  %l0 = call i32 @_Z14get_local_sizej(i32 0)
  store i32 %l0, ptr %out
  %l1 = call i64 @_Z14get_local_sizej(i32 0)
  store i64 %l1, ptr %out
  ret void
}

; CHECK-LABEL: define void @free(
; CHECK-NEXT: %l0 = call i64 @_Z14get_local_sizej(i32 0)
define void @free(ptr %out) #0 {
  %l0 = call i64 @_Z14get_local_sizej(i32 0)
  store i64 %l0, ptr %out
  ret void
}

; CHECK-LABEL: define void @called(
; CHECK-NEXT: %l0 = call i64 @_Z14get_local_sizej(i32 0)
define void @called(ptr %out) #0 !reqd_work_group_size !3 {
  %l0 = call i64 @_Z14get_local_sizej(i32 0)
  store i64 %l0, ptr %out
  ret void
}

define void @calling(ptr %out) #0 {
  call void @called(ptr %out)
  ret void
}

attributes #0 = { "uniform-work-group-size"="true" }
attributes #1 = { "uniform-work-group-size"="false" }

!sycl.kernels = !{!0}
!0 = !{ptr @whole, ptr @partial, ptr @mistyped, ptr @free, ptr @called, ptr @calling}
!3 = !{i32 16, i32 2, i32 1}
