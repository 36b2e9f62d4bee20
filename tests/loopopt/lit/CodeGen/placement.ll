; Placement of what does not change in a loop: a blob over values from
; before the region is expanded once before the outermost loop, a blob of a
; temp defined in the outer loop and an outer IV times a blob once in the
; preheader of the loop below the level where they are defined; an IV of
; the current loop and a division that might trap stay where they are used.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s

; CHECK-LABEL: define void @place(
; CHECK: region.1:
; CHECK: %[[N:[0-9]+]] = zext i32 %n to i64
; CHECK-NEXT: br label %loop.[[L1:[0-9]+]]
; CHECK: loop.[[L1]]:
; CHECK: store i64 %gepload, ptr %[[K:t[0-9]+]]
; CHECK-DAG: %[[K]]. = load i64, ptr %[[K]]
; CHECK-DAG: %[[I1:[0-9]+]] = load i64, ptr %i1.i64
; CHECK-DAG: mul i64 %[[N]], %[[I1]]
; CHECK: br label %loop.[[L2:[0-9]+]]
; CHECK: loop.[[L2]]:
; CHECK: load i64, ptr %i2.i64
; CHECK-NEXT: br label %loop.[[L3:[0-9]+]]
; CHECK: loop.[[L3]]:
; CHECK-NOT: zext i32 %n
; CHECK-NOT: load i64, ptr %i1.i64
; CHECK-NOT: load i64, ptr %i2.i64
; CHECK-NOT: load i64, ptr %[[K]]
; CHECK: udiv i64 %m, %d
; CHECK: load i64, ptr %i3.i64
; CHECK: afterloop.[[L3]]:

define void @place(ptr %A, ptr %B, i32 %n, i64 %m, i64 %d) {
entry:
  %nz = zext i32 %n to i64
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %pk = getelementptr inbounds i64, ptr %B, i64 %i
  %k = load i64, ptr %pk
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2.latch ]
  br label %l3
l3:
  %l = phi i64 [ 0, %l2 ], [ %l.next, %l3 ]
  %r1 = mul i64 %i, %nz
  %q = udiv i64 %m, %d
  %s1 = add i64 %r1, %k
  %s2 = add i64 %s1, %l
  %s3 = add i64 %s2, %q
  %s4 = add i64 %s3, %j
  %p = getelementptr inbounds i32, ptr %A, i64 %s4
  store i32 1, ptr %p
  %l.next = add nuw nsw i64 %l, 1
  %ld = icmp eq i64 %l.next, 4
  br i1 %ld, label %l2.latch, label %l3
l2.latch:
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, 4
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %m
  br i1 %id, label %exit, label %l1
exit:
  ret void
}
