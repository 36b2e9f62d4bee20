; Which functions may be called through a pointer, and the indirect calls by
; the function type they call through.
;
; RUN: zemyx-opt -disable-output -passes='print<sycl-kernel-indirect-call-analysis>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@llvm.used = appending global [1 x ptr] [ptr @only_in_used], section "llvm.metadata"
@slot = global ptr null

declare void @llvm.assume(i1)
declare void @take(ptr)

define void @only_called() {
  ret void
}
define void @only_in_used() {
  ret void
}
define void @stored() {
  ret void
}
define void @passed() {
  ret void
}
define void @marked() "indirectly-callable" {
  ret void
}
declare void @declared_marked() "referenced-indirectly"

define void @caller(ptr %fn, ptr %other) {
  call void @only_called()
  store ptr @stored, ptr @slot
  call void @take(ptr @passed)
  call void %fn()
  call void %other(i64 1)
  call void %fn()
  ret void
}

; CHECK: Indirectly callable functions:
; CHECK-NEXT: stored
; CHECK-NEXT: passed
; CHECK-NEXT: marked
; CHECK-NEXT: declared_marked
; CHECK-NEXT: Indirect calls by type:
; CHECK-NEXT: void ():
; CHECK-NEXT: in caller: call void %fn()
; CHECK-NEXT: in caller: call void %fn()
; CHECK-NEXT: void (i64):
; CHECK-NEXT: in caller: call void %other(i64 1)
