; Parsed HIR prints its expressions and references: IV terms by level, then
; blobs, then the constant; memory references highest dimension first; the
; detail options add symbases, defined-at levels, lowers and strides.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,verify<hir>)' \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>)' \
; RUN:   -hir-details-no-verbose-indent -hir-details -hir-details-dims -disable-output %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=DETAILS
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>)' \
; RUN:   -hir-details-no-verbose-indent -hir-details -hir-details-constants -disable-output %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=CONSTANTS
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>)' \
; RUN:   -disable-output %s > %t.1 2>&1
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>)' \
; RUN:   -disable-output %s > %t.2 2>&1
; RUN: diff %t.1 %t.2

; CHECK-LABEL: Function: print
; CHECK:      loop i1 = 0 to %n - 1 step 1 [nsw] [ivtype i64]
; CHECK-NEXT: |   loop i2 = 0 to 99 step 1 [nsw] [ivtype i64]
; CHECK-NEXT: |   |   %A[0][i1][i2 + 1] = store 2*i1 + 3*%b + 7
; CHECK-NEXT: |   |   %A[0][i2][0] = store (i2 + 1) /u 2
; CHECK-NEXT: |   |   %t = load %A[0][i1][i2]
; CHECK-NEXT: |   |   if (%t sgt %b) {
; CHECK-NEXT: |   |      %A[0][i1][i2] = store i1 - %b*i2 - 5
; CHECK-NEXT: |   |   }
; CHECK-NEXT: |   end loop i2
; CHECK-NEXT: end loop i1

; DETAILS:      loop i1 = 0 to %n - 1 {sb:2 def:0} step 1
; DETAILS:      %A[0 : lower 0, stride 80000][i1 : lower 0, stride 800][i2 + 1 : lower 0, stride 8] {sb:[[MEM:[0-9]+]] def:0} = store 2*i1 + 3*%b + 7 {sb:2 def:0}
; DETAILS:      %t {sb:[[T:[0-9]+]] def:nonlinear} = load %A[0 : lower 0, stride 80000][i1 : lower 0, stride 800][i2 : lower 0, stride 8] {sb:[[MEM]] def:0}
; DETAILS-NEXT: if (%t {sb:[[T]] def:nonlinear} sgt %b {sb:{{[0-9]+}} def:0}) {

; CONSTANTS:    loop i1 = 0 {sb:1 def:0} to %n - 1 {sb:2 def:0} step 1 {sb:1 def:0}

define void @print(ptr %A, i64 %n, i64 %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %latch ]
  %j1 = add nuw nsw i64 %j, 1
  %p = getelementptr inbounds [100 x [100 x i64]], ptr %A, i64 0, i64 %i, i64 %j1
  %i2 = shl nsw i64 %i, 1
  %b3 = mul nsw i64 %b, 3
  %s = add nsw i64 %i2, %b3
  %s7 = add nsw i64 %s, 7
  store i64 %s7, ptr %p
  %q = getelementptr inbounds [100 x [100 x i64]], ptr %A, i64 0, i64 %j, i64 0
  %h = sdiv i64 %j1, 2
  store i64 %h, ptr %q
  %r = getelementptr inbounds [100 x [100 x i64]], ptr %A, i64 0, i64 %i, i64 %j
  %t = load i64, ptr %r
  %c = icmp sgt i64 %t, %b
  br i1 %c, label %then, label %latch
then:
  %bj = mul nsw i64 %b, %j
  %d = sub nsw i64 %i, %bj
  %d5 = add nsw i64 %d, -5
  store i64 %d5, ptr %r
  br label %latch
latch:
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp eq i64 %j.next, 100
  br i1 %cj, label %olatch, label %inner
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp eq i64 %i.next, %n
  br i1 %ci, label %exit, label %outer
exit:
  ret void
}
