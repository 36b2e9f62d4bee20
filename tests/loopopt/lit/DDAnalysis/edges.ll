; The dependence edges of small loops, printed by "print<hir-dd-analysis>":
; two reads get no edge; a temp written in a node that dominates its read
; has one forward (=) edge; a temp read at the top of the body and written
; at its bottom has ANTI (=) forward and FLOW (<) around the back edge; a
; store of one location in every outer iteration has an OUTPUT self edge;
; an address-of reference relates only through the temps it reads.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=Region -disable-output %s 2>&1 | FileCheck %s
; The force option rebuilds at every request, with the same edges.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=Region,Innermost,Region -force-hir-dd-analysis -disable-output %s 2>&1 \
; RUN:   | FileCheck %s

; CHECK-LABEL: DD graph for function reads:
; CHECK-NEXT:  Region 1:
; CHECK-NEXT:  3:9 %v0 --> %v0 FLOW (=) (0)
; CHECK-NEXT:  6:9 %v1 --> %v1 FLOW (=) (0)
; CHECK-EMPTY:
define void @reads(ptr noalias %a, ptr noalias %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i
  %v0 = load i32, ptr %p0
  %i1 = add nuw nsw i64 %i, 1
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  %v1 = load i32, ptr %p1
  %s = add i32 %v0, %v1
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 %s, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

; CHECK-LABEL: DD graph for function carried:
; CHECK-NEXT:  Region 1:
; CHECK-NEXT:  3:9 %s --> %v ANTI (=) (0)
; CHECK-NEXT:  9:3 %v --> %s FLOW (<) (?)
; CHECK:       6:3 %a[i1 + 1] --> %a[i1] ANTI (<) (1)
; CHECK-EMPTY:
define void @carried(ptr noalias %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %v, %loop ]
  %q = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 %s, ptr %q
  %i1 = add nuw nsw i64 %i, 1
  %p = getelementptr inbounds i32, ptr %a, i64 %i1
  %v = load i32, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

; CHECK-LABEL: DD graph for function output:
; CHECK-NEXT:  Region 1:
; CHECK-NEXT:  6:8 %v --> %v FLOW (= =) (0 0)
; CHECK-NEXT:  8:8 %b[i2] --> %b[i2] OUTPUT (* =) (? 0)
; CHECK-EMPTY:
define void @output(ptr noalias %a, ptr noalias %b) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds [10 x i32], ptr %a, i64 %i, i64 %j
  %v = load i32, ptr %p
  %q = getelementptr inbounds i32, ptr %b, i64 %j
  store i32 %v, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 10
  br i1 %jc, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 10
  br i1 %ic, label %exit, label %outer
exit:
  ret void
}

; The address &a[%k] is stored: no memory edge of %a, but %k's write
; reaches its use in the address.
; CHECK-LABEL: DD graph for function addressof:
; CHECK-NEXT:  Region 1:
; CHECK-NOT:   %a[
; CHECK:       %k --> %k FLOW
; CHECK-NOT:   %a[
define void @addressof(ptr noalias %a, ptr noalias %out, ptr noalias %idx) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i64, ptr %idx, i64 %i
  %k = load i64, ptr %pi
  %addr = getelementptr inbounds i32, ptr %a, i64 %k
  %po = getelementptr inbounds ptr, ptr %out, i64 %i
  store ptr %addr, ptr %po
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 100
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

; CHECK-LABEL: DD graph for function last:
define void @last() {
  ret void
}
