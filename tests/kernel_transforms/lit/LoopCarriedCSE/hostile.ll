; Inputs a front end seldom writes: vectors, i1 and i128 values, poison
; and undef entries, a combination outside the loop, a latch operation
; that is itself the chain's end, and a PHI combined with itself. Whatever
; the pass does, the result verifies and compiles.
;
; RUN: zemyx-opt -S -passes=loop-carried-cse %s -o %t.ll
; RUN: FileCheck %s < %t.ll
; RUN: opt -passes=verify -disable-output %t.ll
; RUN: llc -o /dev/null %t.ll

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @vectors(
; CHECK: %a.lccse = phi <4 x i32> [ {{%.*}}, %entry ], [ %m, %loop ]
define void @vectors(ptr %p, <4 x i32> %a0, <4 x i32> %x, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi <4 x i32> [ %a0, %entry ], [ %a1, %loop ]
  %b = phi <4 x i32> [ poison, %entry ], [ %b1, %loop ]
  %s = add <4 x i32> %a, %b
  store <4 x i32> %s, ptr %p
  %a1 = add <4 x i32> %x, %s
  %b1 = mul <4 x i32> %x, %x
  %m = add <4 x i32> %a1, %b1
  store <4 x i32> %m, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define i1 @bits(
; CHECK: %a.lccse = phi i1 [ {{%.*}}, %entry ], [ %m, %loop ]
; CHECK: %w.lccse = phi i128 [ {{%.*}}, %entry ], [ %mw, %loop ]
define i1 @bits(ptr %p, i128 %w0, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i1 [ undef, %entry ], [ %a1, %loop ]
  %b = phi i1 [ true, %entry ], [ %b1, %loop ]
  %w = phi i128 [ %w0, %entry ], [ %w1, %loop ]
  %v = phi i128 [ poison, %entry ], [ %v1, %loop ]
  %s = xor i1 %a, %b
  %sw = or i128 %w, %v
  store i128 %sw, ptr %p
  %a1 = trunc i32 %i to i1
  %b1 = icmp eq i32 %i, 7
  %m = xor i1 %b1, %a1
  %w1 = zext i32 %i to i128
  %v1 = shl i128 %w1, 70
  %mw = or i128 %w1, %v1
  store i128 %mw, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = and i1 %s, %m
  ret i1 %r
}

; The body's sum is used after the loop only; the carried PHI stands for it
; there too.
; CHECK-LABEL: define i32 @used_after(
; CHECK: %a.lccse = phi i32
; CHECK: ret i32 %a.lccse
define i32 @used_after(ptr %p, i32 %a0, i32 %b0, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %a1 = load i32, ptr %p
  %b1 = add i32 %i, 3
  %m = add i32 %a1, %b1
  store i32 %m, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s = add i32 %a, %b
  ret i32 %s
}

; The latch's a1 + b1 is the end of the chain (a + c) + b itself: left.
; CHECK-LABEL: define void @latch_is_chain(
; CHECK-NOT: lccse
; CHECK: ret void
define void @latch_is_chain(ptr %p, i32 %a0, i32 %b0, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %a = phi i32 [ %a0, %entry ], [ %t1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b, %loop ]
  %t1 = add i32 %a, 5
  %t2 = add i32 %t1, %b
  store i32 %t2, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
