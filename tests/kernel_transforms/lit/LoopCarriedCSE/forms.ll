; A combination of two header PHIs that the loop computes one iteration
; early, on the PHIs' latch values, is carried in a new PHI: directly, at
; the bottom of a chain of the same associative operation (upward) or
; inside it (downward). Cases that look alike but must not match are left.
;
; RUN: zemyx-opt -S -passes=loop-carried-cse %s -o %t.ll
; RUN: FileCheck %s < %t.ll
; RUN: opt -passes=verify -disable-output %t.ll
; RUN: llc -o /dev/null %t.ll

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; The body's P1 + P2 is the latch's a1 + b1 of the iteration before. The
; latch addition carries nsw, the body's did not: the carried value may not.
; CHECK-LABEL: define void @direct(
; CHECK: entry:
; CHECK-NEXT: [[INIT:%.*]] = add i32 %a0, %b0
; CHECK-NEXT: br label %loop
; CHECK: %sum.lccse = phi i32 [ [[INIT]], %entry ], [ %m, %loop ]
; CHECK-NOT: phi
; CHECK: store i32 %sum.lccse, ptr %p
; CHECK: %m = add i32 %a1, %b1
; CHECK-NOT: %s =
define void @direct(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %sum = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %s = add i32 %sum, %b
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add nsw i32 %a1, %b1
  store i32 %m, ptr %q
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; P2 - P1 is matched by b1 - a1 only; the preheader computes b0 - a0.
; CHECK-LABEL: define void @sub_order(
; CHECK: entry:
; CHECK-NEXT: [[INIT:%.*]] = sub i32 %b0, %a0
; CHECK: %a.lccse = phi i32 [ [[INIT]], %entry ], [ %m, %loop ]
; CHECK: store i32 %a.lccse, ptr %p
define void @sub_order(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %s = sub i32 %b, %a
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %wrong = sub i32 %a1, %b1
  store i32 %wrong, ptr %q
  %m = sub i32 %b1, %a1
  store i32 %m, ptr %q
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; With only a1 - b1 in the loop, P2 - P1 has no match.
; CHECK-LABEL: define void @sub_wrong_order(
; CHECK-NOT: lccse
; CHECK: %s = sub i32 %b, %a
define void @sub_wrong_order(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %s = sub i32 %b, %a
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %wrong = sub i32 %a1, %b1
  store i32 %wrong, ptr %q
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Upward: (P1 + c) + P2 becomes new PHI + c; the chain loses its wrap flags.
; CHECK-LABEL: define void @upward(
; CHECK: %a.lccse = phi i32
; CHECK: %t2 = add i32 %a.lccse, %c0
; CHECK: store i32 %t2, ptr %p
define void @upward(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %c0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %t1 = add nsw i32 %a, %c0
  %t2 = add nuw nsw i32 %t1, %b
  store i32 %t2, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %a1, %b1
  store i32 %m, ptr %q
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Downward: P1 + (c + P2) becomes c + new PHI.
; CHECK-LABEL: define void @downward(
; CHECK: %a.lccse = phi i32
; CHECK: %t2 = add i32 %c0, %a.lccse
; CHECK: store i32 %t2, ptr %p
define void @downward(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %c0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %t1 = add nsw i32 %c0, %b
  %t2 = add nsw i32 %a, %t1
  store i32 %t2, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %b1, %a1
  store i32 %m, ptr %q
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The latch addition sits in a conditional block: not every iteration
; computes it.
; CHECK-LABEL: define void @not_dominating(
; CHECK-NOT: lccse
; CHECK: ret void
define void @not_dominating(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n, i1 %k) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %latch ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %latch ]
  %s = add i32 %a, %b
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  br i1 %k, label %then, label %latch
then:
  %m = add i32 %a1, %b1
  store i32 %m, ptr %q
  br label %latch
latch:
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Floating-point additions match only when both carry every fast-math
; flag or neither does: fast body against plain latch is left, two plain
; ones and two fast ones are carried.
; CHECK-LABEL: define void @fp_flags(
; CHECK: %f1.lccse = phi float
; CHECK: %f3.lccse = phi float
; CHECK-NOT: lccse
; CHECK: %s2 = fadd fast float %f2, %g2
; CHECK: ret void
define void @fp_flags(ptr %p, float %x, float %n0, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %f1 = phi float [ 0.0, %entry ], [ %a1, %loop ]
  %g1 = phi float [ 1.0, %entry ], [ %b1, %loop ]
  %f2 = phi float [ 0.0, %entry ], [ %a2, %loop ]
  %g2 = phi float [ 1.0, %entry ], [ %b2, %loop ]
  %f3 = phi float [ 0.0, %entry ], [ %a3, %loop ]
  %g3 = phi float [ 1.0, %entry ], [ %b3, %loop ]
  %fi = sitofp i32 %i to float
  %s1 = fadd float %f1, %g1
  %s2 = fadd fast float %f2, %g2
  %s3 = fadd fast float %f3, %g3
  store volatile float %s1, ptr %p
  store volatile float %s2, ptr %p
  store volatile float %s3, ptr %p
  %a1 = fmul float %fi, %x
  %b1 = fadd float %fi, %x
  %m1 = fadd float %a1, %b1
  %a2 = fmul float %fi, %n0
  %b2 = fadd float %fi, %n0
  %m2 = fadd float %a2, %b2
  %a3 = fsub float %fi, %x
  %b3 = fsub float %fi, %n0
  %m3 = fadd fast float %a3, %b3
  store volatile float %m1, ptr %p
  store volatile float %m2, ptr %p
  store volatile float %m3, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; A second PHI with another use stays; the first is always erased.
; CHECK-LABEL: define void @p2_kept(
; CHECK: %a.lccse = phi i32
; CHECK-NEXT: %b = phi i32
; CHECK-NOT: %a = phi
; CHECK: store i32 %b, ptr %q
define void @p2_kept(ptr %p, ptr %q, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %s = add i32 %a, %b
  store i32 %s, ptr %p
  store i32 %b, ptr %q
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %a1, %b1
  store i32 %m, ptr %q
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
