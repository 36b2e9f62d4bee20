; Before splitting, a sign extension of a long 32-bit sum in the nest
; becomes 64-bit arithmetic: sext(e) as ashr(shl(e', 32), 32), with e' the
; sum rebuilt on 64-bit operands (loads sign-extended where they are,
; truncations dropped). Only sums of at least 16 nodes, and at least 16
; nodes per load, qualify; a sum with a second use of an inner node does
; not. A constant minus the sum keeps its constant as a shifted operand.
; (The single loops here run at a depth threshold of 1.)
;
; RUN: zemyx-opt -S -passes=iv-split -iv-split-loop-depth-threshold=1 %s | FileCheck %s
; RUN: zemyx-opt -S -passes=iv-split -iv-split-loop-depth-threshold=1 -iv-sext-promote-scale-threshold=15 %s \
; RUN:   | FileCheck %s --check-prefix=FIFTEEN
; RUN: zemyx-opt -S -passes=iv-split %s | FileCheck %s --check-prefix=SHALLOW
; RUN: zemyx-opt -S -passes=iv-split -iv-split-loop-depth-threshold=1 -iv-sext-promote-scale-threshold=1 %s \
; RUN:   | FileCheck %s --check-prefix=ONE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define void @nodes15(
; CHECK:         %w = sext i32 %e7 to i64
; FIFTEEN-LABEL: define void @nodes15(
; FIFTEEN:       %e7 = add i64 %e6, 7
; FIFTEEN-NEXT:  %[[S:[0-9]+]] = shl i64 %e7, 32
; FIFTEEN-NEXT:  %w = ashr i64 %[[S]], 32

; CHECK-LABEL: define void @nodes16_load1(
; CHECK:         %l = load i32, ptr %q, align 4
; CHECK-NEXT:    %[[L:[0-9]+]] = sext i32 %l to i64
; CHECK-NEXT:    %e1 = add i64 %x, 1
; CHECK:         %e7 = add i64 %e6, 7
; CHECK-NEXT:    %e8 = add i64 %e7, %[[L]]
; CHECK-NEXT:    %[[S:[0-9]+]] = shl i64 %e8, 32
; CHECK-NEXT:    %w = ashr i64 %[[S]], 32
; CHECK-NOT:     add i32 %e
; CHECK-NOT:     trunc

; 31 nodes over 2 loads is 15 per load.
; CHECK-LABEL: define void @nodes31_loads2(
; CHECK:         %w = sext i32 %e16 to i64
; CHECK-LABEL: define void @nodes33_loads2(
; CHECK:         %w = ashr i64

; CHECK-LABEL: define void @second_use(
; CHECK:         %w = sext i32 %e9 to i64

; CHECK-LABEL: define void @sub45(
; CHECK:         %e7 = add i64 %e6, 7
; CHECK-NEXT:    %[[C:[0-9]+]] = bitcast i64 193273528320 to i64
; CHECK-NEXT:    %d = shl i64 %e7, 32
; CHECK-NEXT:    %[[D:[0-9]+]] = sub i64 %[[C]], %d
; CHECK-NEXT:    %w = ashr i64 %[[D]], 32
; CHECK-NOT:     sub i32

; A lone constant folds away.
; ONE-LABEL: define void @sext_of_constant(
; ONE:         store i64 -5, ptr %a, align 8

; Without a deep nest nothing changes.
; SHALLOW-NOT: ashr

define void @nodes15(ptr %a, ptr %q, i64 %x, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %x to i32
  %l = load i32, ptr %q, align 4
  %e1 = add i32 %t, 1
  %e2 = add i32 %e1, 2
  %e3 = add i32 %e2, 3
  %e4 = add i32 %e3, 4
  %e5 = add i32 %e4, 5
  %e6 = add i32 %e5, 6
  %e7 = add i32 %e6, 7
  %w = sext i32 %e7 to i64
  %p = getelementptr i32, ptr %a, i64 %w
  store i32 %i, ptr %p, align 4
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @nodes16_load1(ptr %a, ptr %q, i64 %x, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %x to i32
  %l = load i32, ptr %q, align 4
  %e1 = add i32 %t, 1
  %e2 = add i32 %e1, 2
  %e3 = add i32 %e2, 3
  %e4 = add i32 %e3, 4
  %e5 = add i32 %e4, 5
  %e6 = add i32 %e5, 6
  %e7 = add i32 %e6, 7
  %e8 = add i32 %e7, %l
  %w = sext i32 %e8 to i64
  %p = getelementptr i32, ptr %a, i64 %w
  store i32 %i, ptr %p, align 4
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @nodes31_loads2(ptr %a, ptr %q, i64 %x, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %x to i32
  %l = load i32, ptr %q, align 4
  %e1 = add i32 %t, 1
  %e2 = add i32 %e1, 2
  %e3 = add i32 %e2, 3
  %e4 = add i32 %e3, 4
  %e5 = add i32 %e4, 5
  %e6 = add i32 %e5, 6
  %e7 = add i32 %e6, 7
  %e8 = add i32 %e7, 8
  %e9 = add i32 %e8, 9
  %e10 = add i32 %e9, 10
  %e11 = add i32 %e10, 11
  %e12 = add i32 %e11, 12
  %e13 = add i32 %e12, 13
  %e14 = add i32 %e13, 14
  %e15 = add i32 %e14, %l
  %e16 = add i32 %e15, %l
  %w = sext i32 %e16 to i64
  %p = getelementptr i32, ptr %a, i64 %w
  store i32 %i, ptr %p, align 4
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @nodes33_loads2(ptr %a, ptr %q, i64 %x, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %x to i32
  %l = load i32, ptr %q, align 4
  %e1 = add i32 %t, 1
  %e2 = add i32 %e1, 2
  %e3 = add i32 %e2, 3
  %e4 = add i32 %e3, 4
  %e5 = add i32 %e4, 5
  %e6 = add i32 %e5, 6
  %e7 = add i32 %e6, 7
  %e8 = add i32 %e7, 8
  %e9 = add i32 %e8, 9
  %e10 = add i32 %e9, 10
  %e11 = add i32 %e10, 11
  %e12 = add i32 %e11, 12
  %e13 = add i32 %e12, 13
  %e14 = add i32 %e13, 14
  %e15 = add i32 %e14, 15
  %e16 = add i32 %e15, %l
  %e17 = add i32 %e16, %l
  %w = sext i32 %e17 to i64
  %p = getelementptr i32, ptr %a, i64 %w
  store i32 %i, ptr %p, align 4
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @second_use(ptr %a, ptr %q, i64 %x, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %x to i32
  %l = load i32, ptr %q, align 4
  %e1 = add i32 %t, 1
  %e2 = add i32 %e1, 2
  %e3 = add i32 %e2, 3
  %e4 = add i32 %e3, 4
  %e5 = add i32 %e4, 5
  %e6 = add i32 %e5, 6
  %e7 = add i32 %e6, 7
  %e8 = add i32 %e7, 8
  %e9 = add i32 %e8, 9
  store i32 %e3, ptr %q, align 4
  %w = sext i32 %e9 to i64
  %p = getelementptr i32, ptr %a, i64 %w
  store i32 %i, ptr %p, align 4
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @sub45(ptr %a, ptr %q, i64 %x, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %t = trunc i64 %x to i32
  %l = load i32, ptr %q, align 4
  %e1 = add i32 %t, 1
  %e2 = add i32 %e1, 2
  %e3 = add i32 %e2, 3
  %e4 = add i32 %e3, 4
  %e5 = add i32 %e4, 5
  %e6 = add i32 %e5, 6
  %e7 = add i32 %e6, 7
  %d = sub i32 45, %e7
  %w = sext i32 %d to i64
  %p = getelementptr i32, ptr %a, i64 %w
  store i32 %i, ptr %p, align 4
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

define void @sext_of_constant(ptr %a, i32 %n) #0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %w = sext i32 -5 to i64
  store i64 %w, ptr %a, align 8
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  ret void
}

attributes #0 = { "contains-rec-pro-clone" }
