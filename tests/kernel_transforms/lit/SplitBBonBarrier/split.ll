; Every synchronisation instruction becomes the first of its block: a block
; that already begins with one is left as it is; code followed by two
; adjacent ones becomes three blocks.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-split-on-barrier %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z7barrierj(i32)
declare void @dummy_barrier.()

; CHECK-LABEL: define void @first_in_block(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
; CHECK-NEXT:    ret void
; CHECK-NOT:   Split.Barrier.BB
define void @first_in_block() {
entry:
  call void @_Z7barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @after_code(ptr %p) {
; CHECK-NEXT:  entry:
; CHECK-NEXT:    store i32 1, ptr %p
; CHECK-NEXT:    br label %[[FIRST:Split.Barrier.BB[0-9]*]]
; CHECK:       [[FIRST]]:
; CHECK-NEXT:    call void @dummy_barrier.()
; CHECK-NEXT:    br label %[[SECOND:Split.Barrier.BB[0-9]*]]
; CHECK:       [[SECOND]]:
; CHECK-NEXT:    call void @_Z7barrierj(i32 1)
; CHECK-NEXT:    ret void
define void @after_code(ptr %p) {
entry:
  store i32 1, ptr %p
  call void @dummy_barrier.()
  call void @_Z7barrierj(i32 1)
  ret void
}
