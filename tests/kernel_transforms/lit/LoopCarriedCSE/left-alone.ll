; Loops the rewrite cannot take are left as they are: an outer loop, a loop
; without a preheader, one with two latches, a latch reaching the header
; over two switch edges (the PHIs have three entries), and divisions and
; remainders that would move before the loop where the body guards them.
;
; RUN: zemyx-opt -S -passes=loop-carried-cse %s -o %t.ll
; RUN: FileCheck %s --implicit-check-not=lccse < %t.ll
; RUN: opt -passes=verify -disable-output %t.ll
; RUN: llc -o /dev/null %t.ll

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @outer(
; CHECK: %s = add i32 %a, %b
define void @outer(ptr %p, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %latch ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %latch ]
  %s = add i32 %a, %b
  store i32 %s, ptr %p
  br label %inner
inner:
  %j = phi i32 [ 0, %loop ], [ %j.next, %inner ]
  %j.next = add i32 %j, 1
  %ci = icmp slt i32 %j.next, %n
  br i1 %ci, label %inner, label %latch
latch:
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %a1, %b1
  store i32 %m, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @no_preheader(
; CHECK: %s = add i32 %a, %b
define void @no_preheader(ptr %p, i1 %k, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br i1 %k, label %left, label %loop
left:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ 0, %left ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %b0, %left ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %a0, %left ], [ %b1, %loop ]
  %s = add i32 %a, %b
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %a1, %b1
  store i32 %m, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @two_latches(
; CHECK: %s = add i32 %a, %b
define void @two_latches(ptr %p, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %body ], [ %i.next, %other ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %body ], [ %a1, %other ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %body ], [ %b1, %other ]
  %s = add i32 %a, %b
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %a1, %b1
  store i32 %m, ptr %p
  %i.next = add i32 %i, 1
  %odd = trunc i32 %i to i1
  br i1 %odd, label %body, label %other
body:
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
other:
  %c2 = icmp slt i32 %i.next, %n
  br i1 %c2, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @switch_latch(
; CHECK: %s = add i32 %a, %b
define void @switch_latch(ptr %p, i32 %a0, i32 %b0, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ], [ %b1, %loop ]
  %s = add i32 %a, %b
  store i32 %s, ptr %p
  %a1 = add i32 %i, %x
  %b1 = mul i32 %i, %y
  %m = add i32 %a1, %b1
  store i32 %m, ptr %p
  %i.next = add i32 %i, 1
  %r = urem i32 %i.next, 4
  %done = icmp sge i32 %i.next, %n
  %sel = select i1 %done, i32 9, i32 %r
  switch i32 %sel, label %exit [ i32 1, label %loop
                                 i32 2, label %loop ]
exit:
  ret void
}

; The body divides by b only where b is not zero; the latch divides by the
; next b, which the loop's data keep non-zero. The first b may be zero, and
; a division before the loop would trap where the loop did not.
; CHECK-LABEL: define void @guarded_division(
; CHECK: %s1 = sdiv i32 %a, %b
; CHECK: %s2 = udiv i32 %c, %d
; CHECK: %s3 = srem i32 %e, %f
; CHECK: %s4 = urem i32 %g, %h
define void @guarded_division(ptr %p, ptr %q, i32 %x, i32 %y, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %a = phi i32 [ %x, %entry ], [ %a1, %latch ]
  %b = phi i32 [ %y, %entry ], [ %b1, %latch ]
  %c = phi i32 [ %x, %entry ], [ %a1, %latch ]
  %d = phi i32 [ %y, %entry ], [ %b1, %latch ]
  %e = phi i32 [ %x, %entry ], [ %a1, %latch ]
  %f = phi i32 [ %y, %entry ], [ %b1, %latch ]
  %g = phi i32 [ %x, %entry ], [ %a1, %latch ]
  %h = phi i32 [ %y, %entry ], [ %b1, %latch ]
  %nz = icmp ne i32 %b, 0
  br i1 %nz, label %divide, label %latch
divide:
  %s1 = sdiv i32 %a, %b
  %s2 = udiv i32 %c, %d
  %s3 = srem i32 %e, %f
  %s4 = urem i32 %g, %h
  store i32 %s1, ptr %p
  store i32 %s2, ptr %p
  store i32 %s3, ptr %p
  store i32 %s4, ptr %p
  br label %latch
latch:
  %a1 = load i32, ptr %q
  %q1 = getelementptr i32, ptr %q, i32 1
  %b1 = load i32, ptr %q1
  %m1 = sdiv i32 %a1, %b1
  %m2 = udiv i32 %a1, %b1
  %m3 = srem i32 %a1, %b1
  %m4 = urem i32 %a1, %b1
  store i32 %m1, ptr %q
  store i32 %m2, ptr %q
  store i32 %m3, ptr %q
  store i32 %m4, ptr %q
  %i.next = add i32 %i, 1
  %cc = icmp slt i32 %i.next, %n
  br i1 %cc, label %loop, label %exit
exit:
  ret void
}
