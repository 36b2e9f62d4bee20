; The phi cycles each region's loops carry, as SCC formation lists them.
; RUN: zemyx-opt -passes='print<hir-scc-formation>' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<hir-scc-formation>' -disable-output \
; RUN:   -hir-allow-loop-materialization-regions %s 2>&1 | FileCheck %s --check-prefix=MAT

; An affine induction is never a root; a straight-line region formed for
; loop materialisation has no components.
; CHECK-LABEL: HIR SCCs of iv.only:
; CHECK-NEXT: Region 1
; CHECK-NOT: root
; MAT-LABEL: HIR SCCs of iv.only:
; MAT-NEXT: Region 1
; MAT-NEXT: Region 2
; MAT-NEXT: HIR SCCs of sum:
define void @iv.only(ptr %a, i32 %x, i64 %n) {
entry:
  br label %same
same:
  %a1 = getelementptr inbounds i32, ptr %a, i64 1
  store i32 %x, ptr %a
  store i32 %x, ptr %a1
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; s = s + a[i]: the sum, then the phi, with the phi as root.
; CHECK-LABEL: HIR SCCs of sum:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %s, substitutable root %s, members: %s.next %s
; CHECK-NOT: root
define i32 @sum(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %s.next, %loop ]
  ret i32 %r
}

; (s + 1) + a[i]: the first addition only feeds the second.
; CHECK-LABEL: HIR SCCs of sum.two.adds:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %s, substitutable root %s, members: %s.next %s
; CHECK-NOT: root
define i32 @sum.two.adds(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s1 = add i32 %s, 1
  %s.next = add i32 %s1, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %s.next, %loop ]
  ret i32 %r
}

; Two members used after the region reject the component.
; CHECK-LABEL: HIR SCCs of two.live.outs:
; CHECK-NEXT: Region 1
; CHECK-NOT: root
define i32 @two.live.outs(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %s.next, %loop ]
  %q = phi i32 [ %s, %loop ]
  %t = add i32 %r, %q
  ret i32 %t
}

; In an outer loop a phi multiplied by 3 that is not used after its loop is
; no component; the inner reduction is.
; CHECK-LABEL: HIR SCCs of outer.scaled:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %t, substitutable root %t, members: %t.next %t
; CHECK-NOT: root
; A shift by a constant is rejected alike.
; CHECK-LABEL: HIR SCCs of outer.shifted:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %t, substitutable root %t, members: %t.next %t
; CHECK-NOT: root
define void @outer.scaled(ptr %a, ptr %out, i64 %n) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  %m = phi i32 [ 1, %entry ], [ %m3, %outer.latch ]
  br label %inner
inner:
  %i = phi i64 [ 0, %outer ], [ %i.next, %inner ]
  %t = phi i32 [ 0, %outer ], [ %t.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %t.next = add i32 %t, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %t.lcssa = phi i32 [ %t.next, %inner ]
  %w = mul i32 %t.lcssa, %m
  %q = getelementptr inbounds i32, ptr %out, i64 %j
  store i32 %w, ptr %q
  %m3 = mul i32 %m, 3
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %outer, label %exit
exit:
  ret void
}

define void @outer.shifted(ptr %a, ptr %out, i64 %n) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  %m = phi i32 [ 1, %entry ], [ %m3, %outer.latch ]
  br label %inner
inner:
  %i = phi i64 [ 0, %outer ], [ %i.next, %inner ]
  %t = phi i32 [ 0, %outer ], [ %t.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %t.next = add i32 %t, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %t.lcssa = phi i32 [ %t.next, %inner ]
  %w = mul i32 %t.lcssa, %m
  %q = getelementptr inbounds i32, ptr %out, i64 %j
  store i32 %w, ptr %q
  %m3 = shl i32 %m, 2
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %outer, label %exit
exit:
  ret void
}

; Used after its loop, the scaled phi is a component.
; CHECK-LABEL: HIR SCCs of outer.scaled.live:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %m, substitutable root %m, members: %m3 %m
; CHECK-NEXT:   SCC 2: root %t, substitutable root %t, members: %t.next %t
define void @outer.scaled.live(ptr %a, ptr %out, i64 %n) {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer.latch ]
  %m = phi i32 [ 1, %entry ], [ %m3, %outer.latch ]
  br label %inner
inner:
  %i = phi i64 [ 0, %outer ], [ %i.next, %inner ]
  %t = phi i32 [ 0, %outer ], [ %t.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %t.next = add i32 %t, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %t.lcssa = phi i32 [ %t.next, %inner ]
  %w = mul i32 %t.lcssa, %m
  %q = getelementptr inbounds i32, ptr %out, i64 %j
  store i32 %w, ptr %q
  %m3 = mul i32 %m, 3
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %outer, label %exit
exit:
  %m.lcssa = phi i32 [ %m, %outer.latch ]
  store i32 %m.lcssa, ptr %out
  ret void
}

; Two phi members in one block: no component.
; CHECK-LABEL: HIR SCCs of two.phis.one.block:
; CHECK-NEXT: Region 1
; CHECK-NOT: root
define i32 @two.phis.one.block(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %x = phi i32 [ 0, %entry ], [ %y, %loop ]
  %y = phi i32 [ 1, %entry ], [ %x.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %x.next = add i32 %x, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %x.next, %loop ]
  ret i32 %r
}

; s = s + i is a quadratic recurrence: no component.
; CHECK-LABEL: HIR SCCs of non.affine:
; CHECK-NEXT: Region 1
; CHECK-NOT: root
define i64 @non.affine(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
  %s.next = add i64 %s, %i
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i64 [ %s.next, %loop ]
  ret i64 %r
}

; A cycle through a load (a list walk) is no component.
; CHECK-LABEL: HIR SCCs of through.load:
; CHECK-NEXT: Region 1
; CHECK-NOT: root
define ptr @through.load(ptr %head, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %node = phi ptr [ %head, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %node
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi ptr [ %next, %loop ]
  ret ptr %r
}

; The remainder's range is narrower than the phi's: the component stays,
; without a substitutable root.
; CHECK-LABEL: HIR SCCs of narrower:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %s, substitutable root null, members: %s.next %s
; CHECK-NOT: root
define i32 @narrower(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 1000, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %t = add i32 %s, %v
  %s.next = urem i32 %t, 100
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %s.next, %loop ]
  ret i32 %r
}

; CHECK-LABEL: HIR SCCs of end:
define void @end() {
  ret void
}
