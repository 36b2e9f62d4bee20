; Function-level regions: four single-block four-iteration loops over one
; local i32 array form one at level 3, not at level 2, not with five loops or
; an irreducible cycle outside the loops. Materialisation regions: straight-line
; blocks of adjacent stores of one value, or of adjacent loads feeding adjacent
; stores, placed among the loop regions in control-flow order.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -kelto-opt-level=3 2>&1 | FileCheck %s --check-prefixes=CHECK,O3
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -kelto-opt-level=2 2>&1 | FileCheck %s --check-prefixes=CHECK,O2
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -hir-allow-loop-materialization-regions 2>&1 | FileCheck %s --check-prefix=MAT

; O3-LABEL: HIR regions of four.loops: 1
; O3-NEXT: Region 1
; O3-NEXT:   EntryBBlock: %entry
; O3-NEXT:   ExitBBlock: none
; O3: OutermostLoops: %l3 %l2 %l1 %l0
; O3-NEXT:   IsLoopMaterializationCandidate: false
; O3-NEXT:   IsFunctionLevel: true
; O2-LABEL: HIR regions of four.loops: 4
; O2-NOT: IsFunctionLevel: true
define void @four.loops(i1 %c, i1 %d) {
entry:
  %arr = alloca [32 x i32]
  br label %l0
l0:
  %i0 = phi i64 [ 0, %entry ], [ %i0.n, %l0 ]
  %o0.0 = add i64 %i0, 0
  %p0.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.0
  store i32 0, ptr %p0.0
  %o0.1 = add i64 %i0, 4
  %p0.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.1
  store i32 0, ptr %p0.1
  %o0.2 = add i64 %i0, 8
  %p0.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.2
  store i32 0, ptr %p0.2
  %o0.3 = add i64 %i0, 12
  %p0.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.3
  store i32 0, ptr %p0.3
  %i0.n = add nuw nsw i64 %i0, 1
  %c0 = icmp ult i64 %i0.n, 4
  br i1 %c0, label %l0, label %x0
x0:
  br label %l1
l1:
  %i1 = phi i64 [ 0, %x0 ], [ %i1.n, %l1 ]
  %o1.0 = add i64 %i1, 0
  %p1.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.0
  store i32 1, ptr %p1.0
  %o1.1 = add i64 %i1, 4
  %p1.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.1
  store i32 1, ptr %p1.1
  %o1.2 = add i64 %i1, 8
  %p1.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.2
  store i32 1, ptr %p1.2
  %o1.3 = add i64 %i1, 12
  %p1.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.3
  store i32 1, ptr %p1.3
  %i1.n = add nuw nsw i64 %i1, 1
  %c1 = icmp ult i64 %i1.n, 4
  br i1 %c1, label %l1, label %x1
x1:
  br label %l2
l2:
  %i2 = phi i64 [ 0, %x1 ], [ %i2.n, %l2 ]
  %o2.0 = add i64 %i2, 0
  %p2.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.0
  store i32 2, ptr %p2.0
  %o2.1 = add i64 %i2, 4
  %p2.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.1
  store i32 2, ptr %p2.1
  %o2.2 = add i64 %i2, 8
  %p2.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.2
  store i32 2, ptr %p2.2
  %o2.3 = add i64 %i2, 12
  %p2.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.3
  store i32 2, ptr %p2.3
  %i2.n = add nuw nsw i64 %i2, 1
  %c2 = icmp ult i64 %i2.n, 4
  br i1 %c2, label %l2, label %x2
x2:
  br label %l3
l3:
  %i3 = phi i64 [ 0, %x2 ], [ %i3.n, %l3 ]
  %o3.0 = add i64 %i3, 0
  %p3.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.0
  store i32 3, ptr %p3.0
  %o3.1 = add i64 %i3, 4
  %p3.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.1
  store i32 3, ptr %p3.1
  %o3.2 = add i64 %i3, 8
  %p3.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.2
  store i32 3, ptr %p3.2
  %o3.3 = add i64 %i3, 12
  %p3.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.3
  store i32 3, ptr %p3.3
  %i3.n = add nuw nsw i64 %i3, 1
  %c3 = icmp ult i64 %i3.n, 4
  br i1 %c3, label %l3, label %x3
x3:
  ret void
}

; CHECK-LABEL: HIR regions of five.loops: 5
; CHECK-NOT: IsFunctionLevel: true
define void @five.loops(i1 %c, i1 %d) {
entry:
  %arr = alloca [32 x i32]
  br label %l0
l0:
  %i0 = phi i64 [ 0, %entry ], [ %i0.n, %l0 ]
  %o0.0 = add i64 %i0, 0
  %p0.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.0
  store i32 0, ptr %p0.0
  %o0.1 = add i64 %i0, 4
  %p0.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.1
  store i32 0, ptr %p0.1
  %o0.2 = add i64 %i0, 8
  %p0.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.2
  store i32 0, ptr %p0.2
  %o0.3 = add i64 %i0, 12
  %p0.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.3
  store i32 0, ptr %p0.3
  %i0.n = add nuw nsw i64 %i0, 1
  %c0 = icmp ult i64 %i0.n, 4
  br i1 %c0, label %l0, label %x0
x0:
  br label %l1
l1:
  %i1 = phi i64 [ 0, %x0 ], [ %i1.n, %l1 ]
  %o1.0 = add i64 %i1, 0
  %p1.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.0
  store i32 1, ptr %p1.0
  %o1.1 = add i64 %i1, 4
  %p1.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.1
  store i32 1, ptr %p1.1
  %o1.2 = add i64 %i1, 8
  %p1.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.2
  store i32 1, ptr %p1.2
  %o1.3 = add i64 %i1, 12
  %p1.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.3
  store i32 1, ptr %p1.3
  %i1.n = add nuw nsw i64 %i1, 1
  %c1 = icmp ult i64 %i1.n, 4
  br i1 %c1, label %l1, label %x1
x1:
  br label %l2
l2:
  %i2 = phi i64 [ 0, %x1 ], [ %i2.n, %l2 ]
  %o2.0 = add i64 %i2, 0
  %p2.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.0
  store i32 2, ptr %p2.0
  %o2.1 = add i64 %i2, 4
  %p2.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.1
  store i32 2, ptr %p2.1
  %o2.2 = add i64 %i2, 8
  %p2.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.2
  store i32 2, ptr %p2.2
  %o2.3 = add i64 %i2, 12
  %p2.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.3
  store i32 2, ptr %p2.3
  %i2.n = add nuw nsw i64 %i2, 1
  %c2 = icmp ult i64 %i2.n, 4
  br i1 %c2, label %l2, label %x2
x2:
  br label %l3
l3:
  %i3 = phi i64 [ 0, %x2 ], [ %i3.n, %l3 ]
  %o3.0 = add i64 %i3, 0
  %p3.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.0
  store i32 3, ptr %p3.0
  %o3.1 = add i64 %i3, 4
  %p3.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.1
  store i32 3, ptr %p3.1
  %o3.2 = add i64 %i3, 8
  %p3.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.2
  store i32 3, ptr %p3.2
  %o3.3 = add i64 %i3, 12
  %p3.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.3
  store i32 3, ptr %p3.3
  %i3.n = add nuw nsw i64 %i3, 1
  %c3 = icmp ult i64 %i3.n, 4
  br i1 %c3, label %l3, label %x3
x3:
  br label %l4
l4:
  %i4 = phi i64 [ 0, %x3 ], [ %i4.n, %l4 ]
  %o4.0 = add i64 %i4, 0
  %p4.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o4.0
  store i32 4, ptr %p4.0
  %o4.1 = add i64 %i4, 4
  %p4.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o4.1
  store i32 4, ptr %p4.1
  %o4.2 = add i64 %i4, 8
  %p4.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o4.2
  store i32 4, ptr %p4.2
  %o4.3 = add i64 %i4, 12
  %p4.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o4.3
  store i32 4, ptr %p4.3
  %i4.n = add nuw nsw i64 %i4, 1
  %c4 = icmp ult i64 %i4.n, 4
  br i1 %c4, label %l4, label %x4
x4:
  ret void
}

; CHECK-LABEL: HIR regions of irreducible.outside: 4
; CHECK-NOT: IsFunctionLevel: true
define void @irreducible.outside(i1 %c, i1 %d) {
entry:
  %arr = alloca [32 x i32]
  br i1 %c, label %ir.a, label %ir.b
ir.a:
  br label %ir.b
ir.b:
  br i1 %d, label %ir.a, label %pre0
pre0:
  br label %l0
l0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.n, %l0 ]
  %o0.0 = add i64 %i0, 0
  %p0.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.0
  store i32 0, ptr %p0.0
  %o0.1 = add i64 %i0, 4
  %p0.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.1
  store i32 0, ptr %p0.1
  %o0.2 = add i64 %i0, 8
  %p0.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.2
  store i32 0, ptr %p0.2
  %o0.3 = add i64 %i0, 12
  %p0.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o0.3
  store i32 0, ptr %p0.3
  %i0.n = add nuw nsw i64 %i0, 1
  %c0 = icmp ult i64 %i0.n, 4
  br i1 %c0, label %l0, label %x0
x0:
  br label %l1
l1:
  %i1 = phi i64 [ 0, %x0 ], [ %i1.n, %l1 ]
  %o1.0 = add i64 %i1, 0
  %p1.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.0
  store i32 1, ptr %p1.0
  %o1.1 = add i64 %i1, 4
  %p1.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.1
  store i32 1, ptr %p1.1
  %o1.2 = add i64 %i1, 8
  %p1.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.2
  store i32 1, ptr %p1.2
  %o1.3 = add i64 %i1, 12
  %p1.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o1.3
  store i32 1, ptr %p1.3
  %i1.n = add nuw nsw i64 %i1, 1
  %c1 = icmp ult i64 %i1.n, 4
  br i1 %c1, label %l1, label %x1
x1:
  br label %l2
l2:
  %i2 = phi i64 [ 0, %x1 ], [ %i2.n, %l2 ]
  %o2.0 = add i64 %i2, 0
  %p2.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.0
  store i32 2, ptr %p2.0
  %o2.1 = add i64 %i2, 4
  %p2.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.1
  store i32 2, ptr %p2.1
  %o2.2 = add i64 %i2, 8
  %p2.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.2
  store i32 2, ptr %p2.2
  %o2.3 = add i64 %i2, 12
  %p2.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o2.3
  store i32 2, ptr %p2.3
  %i2.n = add nuw nsw i64 %i2, 1
  %c2 = icmp ult i64 %i2.n, 4
  br i1 %c2, label %l2, label %x2
x2:
  br label %l3
l3:
  %i3 = phi i64 [ 0, %x2 ], [ %i3.n, %l3 ]
  %o3.0 = add i64 %i3, 0
  %p3.0 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.0
  store i32 3, ptr %p3.0
  %o3.1 = add i64 %i3, 4
  %p3.1 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.1
  store i32 3, ptr %p3.1
  %o3.2 = add i64 %i3, 8
  %p3.2 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.2
  store i32 3, ptr %p3.2
  %o3.3 = add i64 %i3, 12
  %p3.3 = getelementptr inbounds [32 x i32], ptr %arr, i64 0, i64 %o3.3
  store i32 3, ptr %p3.3
  %i3.n = add nuw nsw i64 %i3, 1
  %c3 = icmp ult i64 %i3.n, 4
  br i1 %c3, label %l3, label %x3
x3:
  ret void
}

declare void @g()

; MAT-LABEL: HIR regions of materialize: 3
; MAT-NEXT: Region 1
; MAT-NEXT:   EntryBBlock: %same
; MAT-NEXT:   ExitBBlock: %same
; MAT-NEXT:   BBlocks: %same
; MAT-NEXT:   NonLoopBBlocks: %same
; MAT-NEXT:   OutermostLoops:
; MAT-NEXT:   IsLoopMaterializationCandidate: true
; MAT-NEXT:   IsFunctionLevel: false
; MAT-NEXT: Region 2
; MAT-NEXT:   EntryBBlock: %loop
; MAT: Region 3
; MAT-NEXT:   EntryBBlock: %copy
; MAT: IsLoopMaterializationCandidate: true
; CHECK-LABEL: HIR regions of materialize: 1
define void @materialize(ptr %a, ptr %b, i32 %x, i32 %y, i64 %n) {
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
  br i1 %c, label %loop, label %diff
diff:
  %b1 = getelementptr inbounds i32, ptr %b, i64 1
  store i32 %x, ptr %b
  store i32 %y, ptr %b1
  br label %called
called:
  %b2 = getelementptr inbounds i32, ptr %b, i64 2
  %b3 = getelementptr inbounds i32, ptr %b, i64 3
  store i32 %x, ptr %b2
  call void @g()
  store i32 %x, ptr %b3
  br label %copy
copy:
  %a1.c = getelementptr inbounds i32, ptr %a, i64 1
  %b1.c = getelementptr inbounds i32, ptr %b, i64 1
  %v0 = load i32, ptr %a
  %v1 = load i32, ptr %a1.c
  store i32 %v0, ptr %b
  store i32 %v1, ptr %b1.c
  ret void
}
