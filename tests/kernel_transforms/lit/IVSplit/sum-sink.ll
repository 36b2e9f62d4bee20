; In a loop at depth 1 (mod 8) with one IV, a sum that adds the IV's
; truncation one loop deeper, then one truncation per deeper loop, into a
; value used twice at the bottom is reassociated there: it starts from the
; bottom's own truncation and ends with the IV's, all in the deepest block,
; without wrap flags. At depth 2, with a bottom value used once, or with a
; step that adds no truncation, nothing moves.
; (The loops here run at a depth threshold of 1.)
;
; RUN: zemyx-opt -S -passes=iv-split -iv-split-loop-depth-threshold=1 %s | FileCheck %s
; RUN: zemyx-opt -passes=iv-split -iv-split-loop-depth-threshold=1 %s | llc-22 -O3 -o /dev/null

; CHECK-LABEL: define void @sum_sink(
; CHECK:       b1:
; CHECK-NOT:     trunc
; CHECK:       h3:
; CHECK:         %x = trunc i64 %n to i32
; CHECK-NEXT:    %[[R2:iv-inner-reload-var[0-9]+]] = load i64, ptr %iv-split-var1, align 8
; CHECK-NEXT:    %[[T2:[0-9]+]] = trunc i64 %[[R2]] to i32
; CHECK-NEXT:    %s2 = add i32 %x, %[[T2]]
; CHECK-NEXT:    %[[R1:iv-inner-reload-var]] = load i64, ptr %iv-split-var, align 8
; CHECK-NEXT:    %[[T1:[0-9]+]] = trunc i64 %[[R1]] to i32
; CHECK-NEXT:    %s3 = add i32 %s2, %[[T1]]
; CHECK-LABEL: define void @at_depth_two(
; CHECK:       h2:
; CHECK:         %s2 = add nsw i32 %t1, %t2
; CHECK-LABEL: define void @sum_one_use(
; CHECK:       h2:
; CHECK:         %s2 = add nsw i32 %t1, %t2
; CHECK-LABEL: define void @no_inner_trunc(
; CHECK:       h2:
; CHECK:         %s2 = add nsw i32 %t1, 5
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

define void @sum_sink(ptr %a, i64 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.next, %latch1 ]
  br label %b1
b1:
  %t1 = trunc i64 %i1 to i32
  br label %h2
h2:
  %i2 = phi i64 [ 0, %b1 ], [ %i2.next, %latch2 ]
  %t2 = trunc i64 %i2 to i32
  %s2 = add nsw i32 %t1, %t2
  br label %h3
h3:
  %i3 = phi i64 [ 0, %h2 ], [ %i3.next, %h3 ]
  %t3 = trunc i64 %i3 to i32
  %x = trunc i64 %n to i32
  %s3 = add nsw i32 %s2, %x
  %p = getelementptr i32, ptr %a, i32 %s3
  store i32 %s3, ptr %p, align 4
  %i3.next = add i64 %i3, 1
  %c3 = icmp slt i64 %i3.next, %n
  br i1 %c3, label %h3, label %latch2
latch2:
  %i2.next = add i64 %i2, 1
  %c2 = icmp slt i64 %i2.next, %n
  br i1 %c2, label %h2, label %latch1
latch1:
  %i1.next = add i64 %i1, 1
  %c1 = icmp slt i64 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @at_depth_two(ptr %a, i64 %n) #0 {
entry:
  br label %h0
h0:
  %i0 = phi i64 [ 0, %entry ], [ %i0.next, %latch0 ]
  br label %h1
h1:
  %i1 = phi i64 [ 0, %h0 ], [ %i1.next, %latch1 ]
  br label %b1
b1:
  %t1 = trunc i64 %i1 to i32
  br label %h2
h2:
  %i2 = phi i64 [ 0, %b1 ], [ %i2.next, %latch2 ]
  %t2 = trunc i64 %i2 to i32
  %s2 = add nsw i32 %t1, %t2
  br label %h3
h3:
  %i3 = phi i64 [ 0, %h2 ], [ %i3.next, %h3 ]
  %t3 = trunc i64 %i3 to i32
  %x = trunc i64 %n to i32
  %s3 = add nsw i32 %s2, %x
  %p = getelementptr i32, ptr %a, i32 %s3
  store i32 %s3, ptr %p, align 4
  %i3.next = add i64 %i3, 1
  %c3 = icmp slt i64 %i3.next, %n
  br i1 %c3, label %h3, label %latch2
latch2:
  %i2.next = add i64 %i2, 1
  %c2 = icmp slt i64 %i2.next, %n
  br i1 %c2, label %h2, label %latch1
latch1:
  %i1.next = add i64 %i1, 1
  %c1 = icmp slt i64 %i1.next, %n
  br i1 %c1, label %h1, label %latch0
latch0:
  %i0.next = add i64 %i0, 1
  %c0 = icmp slt i64 %i0.next, %n
  br i1 %c0, label %h0, label %done
done:
  ret void
}

define void @sum_one_use(ptr %a, i64 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.next, %latch1 ]
  br label %b1
b1:
  %t1 = trunc i64 %i1 to i32
  br label %h2
h2:
  %i2 = phi i64 [ 0, %b1 ], [ %i2.next, %latch2 ]
  %t2 = trunc i64 %i2 to i32
  %s2 = add nsw i32 %t1, %t2
  br label %h3
h3:
  %i3 = phi i64 [ 0, %h2 ], [ %i3.next, %h3 ]
  %t3 = trunc i64 %i3 to i32
  %x = trunc i64 %n to i32
  %s3 = add nsw i32 %s2, %x
  %p = getelementptr i32, ptr %a, i32 %s3
  store i32 7, ptr %p, align 4
  %i3.next = add i64 %i3, 1
  %c3 = icmp slt i64 %i3.next, %n
  br i1 %c3, label %h3, label %latch2
latch2:
  %i2.next = add i64 %i2, 1
  %c2 = icmp slt i64 %i2.next, %n
  br i1 %c2, label %h2, label %latch1
latch1:
  %i1.next = add i64 %i1, 1
  %c1 = icmp slt i64 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @no_inner_trunc(ptr %a, i64 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.next, %latch1 ]
  br label %b1
b1:
  %t1 = trunc i64 %i1 to i32
  br label %h2
h2:
  %i2 = phi i64 [ 0, %b1 ], [ %i2.next, %latch2 ]
  %t2 = trunc i64 %i2 to i32
  %s2 = add nsw i32 %t1, 5
  br label %h3
h3:
  %i3 = phi i64 [ 0, %h2 ], [ %i3.next, %h3 ]
  %t3 = trunc i64 %i3 to i32
  %x = trunc i64 %n to i32
  %s3 = add nsw i32 %s2, %x
  %p = getelementptr i32, ptr %a, i32 %s3
  store i32 %s3, ptr %p, align 4
  %i3.next = add i64 %i3, 1
  %c3 = icmp slt i64 %i3.next, %n
  br i1 %c3, label %h3, label %latch2
latch2:
  %i2.next = add i64 %i2, 1
  %c2 = icmp slt i64 %i2.next, %n
  br i1 %c2, label %h2, label %latch1
latch1:
  %i1.next = add i64 %i1, 1
  %c1 = icmp slt i64 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

attributes #0 = { "contains-rec-pro-clone" }
