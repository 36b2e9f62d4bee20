; Code generation of an unchanged function drops the framework; the
; dependence analysis goes with it, and the next request builds the graph
; over the new HIR: the same edges, at the new nodes' numbers.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>,hir-cg,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=Region -disable-output %s 2>&1 | FileCheck %s

; CHECK:      DD graph for function nest:
; CHECK-NEXT: Region 1:
; CHECK-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; CHECK-NEXT: 3:14 %a[i1][0][0] --> %a[i1][i2][i3] OUTPUT (=) (0)
; CHECK-NEXT: 3:23 %a[i1][0][0] --> %a[i1][i2][0] OUTPUT (=) (0)
; CHECK-NEXT: 12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; CHECK-NEXT: 14:23 %a[i1][i2][i3] --> %a[i1][i2][0] OUTPUT (= =) (0 0)
; CHECK-EMPTY:
; CHECK-NEXT: DD graph for function nest:
; CHECK-NEXT: Region 1:
; CHECK-NEXT: [[L:[0-9]+]]:[[S:[0-9]+]] %v --> %v FLOW (= = =) (0 0 0)
; CHECK-NEXT: 3:[[S]] %a[i1][0][0] --> %a[i1][i2][i3] OUTPUT (=) (0)
; CHECK-NEXT: 3:[[T:[0-9]+]] %a[i1][0][0] --> %a[i1][i2][0] OUTPUT (=) (0)
; CHECK-NEXT: [[L]]:[[S]] %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; CHECK-NEXT: [[S]]:[[T]] %a[i1][i2][i3] --> %a[i1][i2][0] OUTPUT (= =) (0 0)
; CHECK-EMPTY:

define void @nest(ptr noalias %a, ptr noalias %b) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %pb = getelementptr inbounds [10 x [11 x i32]], ptr %a, i64 %i, i64 0, i64 0
  store i32 0, ptr %pb
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2.latch ]
  br label %l3
l3:
  %k = phi i64 [ 0, %l2 ], [ %k.next, %l3 ]
  %k1 = add nuw nsw i64 %k, 1
  %pr = getelementptr inbounds [10 x [11 x i32]], ptr %a, i64 %i, i64 %j, i64 %k1
  %v = load i32, ptr %pr
  %pw = getelementptr inbounds [10 x [11 x i32]], ptr %a, i64 %i, i64 %j, i64 %k
  store i32 %v, ptr %pw
  %k.next = add nuw nsw i64 %k, 1
  %kc = icmp eq i64 %k.next, 10
  br i1 %kc, label %l2.latch, label %l3
l2.latch:
  %pc = getelementptr inbounds [10 x [11 x i32]], ptr %a, i64 %i, i64 %j, i64 0
  store i32 1, ptr %pc
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp eq i64 %j.next, 10
  br i1 %jc, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ic = icmp eq i64 %i.next, 10
  br i1 %ic, label %exit, label %l1
exit:
  ret void
}
