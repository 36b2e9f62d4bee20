; A goto that jumps over a loop redefining a temp: the temp is live out of
; that loop, the use after the label reads the value of either path, and
; the def/use checks accept both the jump over the redefining loop and the
; jump over a loop that only reads the temp.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,verify<hir>)' \
; RUN:   -hir-cost-model-throttling=false -hir-details -hir-details-no-verbose-indent \
; RUN:   -disable-output %s 2>&1 | FileCheck %s --implicit-check-not="HIR verifier"

; CHECK-LABEL: Function: over.redef
; CHECK:      loop i1 = 0 to (1 umax %n) - 1
; CHECK-NEXT:   %t.out2 {sb:[[COPY:[0-9]+]] def:nonlinear} = call %t {sb:[[T:[0-9]+]] def:nonlinear}
; CHECK:            loop i2 = 0 to (1 umax %m) - 1
; CHECK-NEXT:       %b[i2] {{.*}} = store %t.out2 {sb:[[COPY]] def:1}
; CHECK:            goto [[L:L[0-9]+]]
; CHECK:        loop i2 = 0 to (1 umax %m) - 1 {{.*}} [live-in: [[T]] {{[0-9]+}}] [live-out: [[T]]]
; CHECK-NEXT:     %t {sb:[[T]] def:nonlinear} = add %t {sb:[[T]] def:nonlinear}, i2
; CHECK-NEXT:   end loop i2
; CHECK-NEXT:   [[L]]:
; CHECK-NEXT:   %t.out1 {{.*}} = call %t {sb:[[T]] def:nonlinear}
define void @over.redef(ptr %a, ptr %b, i64 %n, i64 %m) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %t = phi i64 [ 0, %entry ], [ %t.out, %latch ]
  %pa = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %pa
  %c1 = icmp sgt i64 %v, 0
  br i1 %c1, label %inner.pre, label %b1
b1:
  %c2 = icmp sgt i64 %v, -5
  br i1 %c2, label %inner.pre, label %q.pre
q.pre:
  br label %q
q:
  %k = phi i64 [ 0, %q.pre ], [ %k.next, %q ]
  %pk = getelementptr inbounds i64, ptr %b, i64 %k
  store i64 %t, ptr %pk
  %k.next = add nuw nsw i64 %k, 1
  %cq = icmp ult i64 %k.next, %m
  br i1 %cq, label %q, label %q.exit
q.exit:
  br label %latch
inner.pre:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.pre ], [ %j.next, %inner ]
  %u = phi i64 [ %t, %inner.pre ], [ %u.next, %inner ]
  %u.next = add i64 %u, %j
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %m
  br i1 %cj, label %inner, label %inner.exit
inner.exit:
  br label %latch
latch:
  %t.out = phi i64 [ %u.next, %inner.exit ], [ %t, %q.exit ]
  %w = mul i64 %t.out, 3
  store i64 %w, ptr %pa
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  %r = phi i64 [ %t.out, %latch ]
  store i64 %r, ptr %a
  ret void
}


; CHECK-LABEL: Function: skip.inner.q
; CHECK:      loop i1 = 0 to (1 umax %n) - 1
; CHECK:            loop i2 = 0 to (1 umax %m) - 1 {{.*}} [live-out: [[T2:[0-9]+]]]
; CHECK-NEXT:         %t {sb:[[T2]] def:nonlinear} = add %t {sb:[[T2]] def:nonlinear}, i2
; CHECK:            goto [[L2:L[0-9]+]]
; CHECK:        loop i2 = 0 to (1 umax %m) - 1
; CHECK-NEXT:     %b[i2] {{.*}} = store %t.out2
; CHECK-NEXT:   end loop i2
; CHECK-NEXT:   [[L2]]:
; CHECK-NEXT:   %t.out1 {{.*}} = call %t {sb:[[T2]] def:nonlinear}
define void @skip.inner.q(ptr %a, ptr %b, i64 %n, i64 %m) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %t = phi i64 [ 0, %entry ], [ %t.out, %latch ]
  %pa = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %pa
  %c1 = icmp sgt i64 %v, 0
  br i1 %c1, label %use, label %b1
b1:
  %c2 = icmp sgt i64 %v, -5
  br i1 %c2, label %use, label %inner.pre
inner.pre:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.pre ], [ %j.next, %inner ]
  %u = phi i64 [ %t, %inner.pre ], [ %u.next, %inner ]
  %u.next = add i64 %u, %j
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %m
  br i1 %cj, label %inner, label %inner.exit
inner.exit:
  br label %latch
use:
  br label %q
q:
  %k = phi i64 [ 0, %use ], [ %k.next, %q ]
  %pk = getelementptr inbounds i64, ptr %b, i64 %k
  store i64 %t, ptr %pk
  %k.next = add nuw nsw i64 %k, 1
  %cq = icmp ult i64 %k.next, %m
  br i1 %cq, label %q, label %q.exit
q.exit:
  br label %latch
latch:
  %t.out = phi i64 [ %u.next, %inner.exit ], [ %t, %q.exit ]
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  %r = phi i64 [ %t.out, %latch ]
  store i64 %r, ptr %a
  ret void
}
