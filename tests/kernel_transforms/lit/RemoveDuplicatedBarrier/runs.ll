; Runs of adjacent synchronisation instructions, one function a row: of
; barriers alone the last with a global or image fence stays, else the
; first; dummy barriers always stay; flags that are not a constant make no
; wide fence.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-remove-duplicated-barrier %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z7barrierj(i32)
declare void @_Z18work_group_barrierj12memory_scope(i32, i32)
declare void @dummy_barrier.()

; CHECK-LABEL: @local_local(
; CHECK-NEXT:    call void @_Z7barrierj(i32 1), !id ![[A:[0-9]+]]
; CHECK-NEXT:    ret void
define void @local_local() {
  call void @_Z7barrierj(i32 1), !id !1
  call void @_Z7barrierj(i32 1), !id !2
  ret void
}

; CHECK-LABEL: @local_global(
; CHECK-NEXT:    call void @_Z7barrierj(i32 2), !id ![[B:[0-9]+]]
; CHECK-NEXT:    ret void
define void @local_global() {
  call void @_Z7barrierj(i32 1), !id !1
  call void @_Z7barrierj(i32 2), !id !2
  ret void
}

; CHECK-LABEL: @local_image_local(
; CHECK-NEXT:    call void @_Z7barrierj(i32 4), !id ![[B]]
; CHECK-NEXT:    ret void
define void @local_image_local() {
  call void @_Z7barrierj(i32 1), !id !1
  call void @_Z7barrierj(i32 4), !id !2
  call void @_Z7barrierj(i32 1), !id !3
  ret void
}

; CHECK-LABEL: @dummy_local(
; CHECK-NEXT:    call void @dummy_barrier.()
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
; CHECK-NEXT:    ret void
define void @dummy_local() {
  call void @dummy_barrier.()
  call void @_Z7barrierj(i32 1)
  ret void
}

; CHECK-LABEL: @dummy_dummy(
; CHECK-NEXT:    call void @dummy_barrier.()
; CHECK-NEXT:    call void @dummy_barrier.()
; CHECK-NEXT:    ret void
define void @dummy_dummy() {
  call void @dummy_barrier.()
  call void @dummy_barrier.()
  ret void
}

; CHECK-LABEL: @dummy_global_local(
; CHECK-NEXT:    call void @dummy_barrier.()
; CHECK-NEXT:    call void @_Z7barrierj(i32 2)
; CHECK-NEXT:    ret void
define void @dummy_global_local() {
  call void @dummy_barrier.()
  call void @_Z7barrierj(i32 2)
  call void @_Z7barrierj(i32 1)
  ret void
}

; A dummy barrier right after a barrier may end a region that runs once per
; group: kept.
; CHECK-LABEL: @local_dummy(
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
; CHECK-NEXT:    call void @dummy_barrier.()
; CHECK-NEXT:    ret void
define void @local_dummy() {
  call void @_Z7barrierj(i32 1)
  call void @dummy_barrier.()
  ret void
}

; Flags only known at run time, and the form with a memory scope.
; CHECK-LABEL: @variable_flags(
; CHECK-NEXT:    call void @_Z18work_group_barrierj12memory_scope(i32 1, i32 2), !id ![[A]]
; CHECK-NEXT:    ret void
define void @variable_flags(i32 %flags) {
  call void @_Z18work_group_barrierj12memory_scope(i32 1, i32 2), !id !1
  call void @_Z7barrierj(i32 %flags), !id !2
  ret void
}

; Barriers apart are not a run.
; CHECK-LABEL: @apart(
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
; CHECK-NEXT:    store i32 0, ptr %p
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
define void @apart(ptr %p) {
  call void @_Z7barrierj(i32 1)
  store i32 0, ptr %p
  call void @_Z7barrierj(i32 1)
  ret void
}

; CHECK: ![[A]] = !{!"first"}
; CHECK: ![[B]] = !{!"second"}
!1 = !{!"first"}
!2 = !{!"second"}
!3 = !{!"third"}
