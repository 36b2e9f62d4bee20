; Induction-variable splitting of nests at least 8 deep in functions marked
; "contains-rec-pro-clone": each loop with one inner loop stores its IV
; before the inner loop, reloads it at each use inside (a PHI reads it at
; the end of its incoming block), reloads it once after, and merges the
; reload into the join with a PHI. An inner loop leaving straight into a
; join gets its own reload block. Nests of depth 7, unmarked functions,
; steps of 2, two exits into the outer loop and an exit into an unrelated
; loop, and a loop with two inner loops are left alone (their inner loops
; are not).
;
; RUN: zemyx-opt -S -passes=iv-split %s | FileCheck %s
; RUN: zemyx-opt -S -passes=iv-split -iv-split-loop-depth-threshold=7 %s | FileCheck %s --check-prefix=SEVEN
; RUN: zemyx-opt -passes=iv-split %s | llc-22 -O3 -o /dev/null

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define void @nest8(
; CHECK-COUNT-7: %iv-split-var{{[0-9]*}} = alloca i32, align 4
; CHECK-NOT:     alloca
; CHECK:       pre2:
; CHECK-NEXT:    store i32 %i1, ptr %[[S1:iv-split-var]], align 4
; CHECK:       pre3:
; CHECK-NEXT:    store i32 %i2, ptr %[[S2:iv-split-var[0-9]+]], align 4
; CHECK:       pre8:
; CHECK-NEXT:    store i32 %i7, ptr %[[S7:iv-split-var[0-9]+]], align 4
; CHECK:       h8:
; CHECK:         %[[R1:iv-inner-reload-var[0-9]+]] = load i32, ptr %[[S1]], align 4
; CHECK-NEXT:    %[[R2:iv-inner-reload-var[0-9]+]] = load i32, ptr %[[S2]], align 4
; CHECK-NEXT:    %s2 = add i32 %[[R1]], %[[R2]]
; CHECK:         %[[P1:iv-inner-reload-var]] = load i32, ptr %[[S1]], align 4
; CHECK-NEXT:    br i1 %odd, label %t, label %m
; CHECK:       t:
; CHECK-NEXT:    %[[P2:iv-inner-reload-var[0-9]+]] = load i32, ptr %[[S2]], align 4
; CHECK-NEXT:    br label %m
; CHECK:       m:
; CHECK-NEXT:    %v = phi i32 [ %[[P1]], %h8 ], [ %[[P2]], %t ]
; CHECK:       exit8:
; CHECK-NEXT:    %[[L7:iv-reload-var[0-9]+]] = load i32, ptr %[[S7]], align 4
; CHECK:       join7:
; CHECK-NEXT:    %[[M7:iv-split-phi[0-9]+]] = phi i32 [ %[[L7]], %exit8 ], [ %i7, %h7 ]
; CHECK-NEXT:    %i7.next = add i32 %[[M7]], 1
; CHECK:       exit2:
; CHECK-NEXT:    %[[L1:iv-reload-var]] = load i32, ptr %[[S1]], align 4
; CHECK:       join1:
; CHECK-NEXT:    %[[M1:iv-split-phi]] = phi i32 [ %[[L1]], %exit2 ], [ %i1, %h1 ]
; CHECK-NEXT:    %i1.next = add i32 %[[M1]], 1

; CHECK-LABEL: define void @nest7(
; CHECK-NOT:   iv-
; CHECK-LABEL: define void @nest8_unmarked(
; CHECK-NOT:   iv-

; Not an IV with step 2: the outermost loop keeps its IV in a register.
; CHECK-LABEL: define void @nest8_step2(
; CHECK-COUNT-6: alloca i32
; CHECK-NOT:   store i32 %i1, ptr %iv-split-var
; CHECK:       store i32 %i2, ptr %iv-split-var
; CHECK-LABEL: define void @nest8_critical(
; CHECK:       join2.join1_crit_edge:
; CHECK-NEXT:    %[[C1:iv-reload-var]] = load i32, ptr
; CHECK-NEXT:    br label %join1
; CHECK:       join1:
; CHECK-NEXT:    %iv-split-phi = phi i32 [ %[[C1]], %join2.join1_crit_edge ], [ %i1, %h1 ]

; CHECK-LABEL: define void @nest8_two_exits(
; CHECK-COUNT-6: alloca i32
; CHECK-NOT:   store i32 %i1, ptr %iv-split-var
; CHECK:       store i32 %i2, ptr %iv-split-var
; CHECK-LABEL: define void @nest8_unrelated_exit(
; CHECK-COUNT-6: alloca i32
; CHECK-NOT:   store i32 %i1, ptr %iv-split-var
; CHECK:       store i32 %i2, ptr %iv-split-var

; Two inner loops: the outer loop keeps its IV, the first inner nest splits.
; CHECK-LABEL: define void @nest8_two_inner(
; CHECK-COUNT-6: alloca i32
; CHECK-NOT:   store i32 %i1, ptr %iv-split-var
; CHECK:       store i32 %i2, ptr %iv-split-var

; With a threshold of 7 the depth-7 nest splits its six outer loops.
; SEVEN-LABEL: define void @nest7(
; SEVEN-COUNT-6: alloca i32
; SEVEN-LABEL: define void @nest8_unmarked(
; SEVEN-NOT:   iv-
; SEVEN-LABEL: define void @nest8_step2(

define void @nest8(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %m ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %odd = trunc i32 %i8 to i1
  br i1 %odd, label %t, label %m
t:
  br label %m
m:
  %v = phi i32 [ %i1, %h8 ], [ %i2, %t ]
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @nest7(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %h7 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %p = getelementptr i32, ptr %a, i32 %s7
  %v = add i32 %i7, 0
  store i32 %v, ptr %p, align 4
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @nest8_unmarked(ptr %a, i32 %n) {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %h8 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %v = add i32 %i8, 0
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @nest8_step2(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %h8 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %v = add i32 %i8, 0
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 2
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @nest8_critical(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %h8 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %v = add i32 %i8, 0
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @nest8_two_exits(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %early2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %h8 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %v = add i32 %i8, 0
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
early2:
  br label %join1
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

define void @nest8_unrelated_exit(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %other
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %h8 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %v = add i32 %i8, 0
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
other:
  %o = phi i32 [ 0, %h2 ], [ %o.next, %other ]
  %o.next = add i32 %o, 1
  %oc = icmp slt i32 %o.next, %n
  br i1 %oc, label %other, label %done
}

define void @nest8_two_inner(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %h8 ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %v = add i32 %i8, 0
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %hx
hx:
  %x = phi i32 [ 0, %exit2 ], [ %x.next, %hx ]
  %x.next = add i32 %x, 1
  %cx = icmp slt i32 %x.next, %n
  br i1 %cx, label %hx, label %xend
xend:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

attributes #0 = { "contains-rec-pro-clone" }
