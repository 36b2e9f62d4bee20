; Graphs built at the levels of "hir-dd-analysis-verify", in the order
; given: edges keep their creation order, so the inner loop's pairs come
; first when the innermost loops are built before the region. Without a
; level only the header is printed; "hir-dd-analysis-dump-nodes=-1" prints
; the view of every region and loop to the debug stream, each loop's view
; without the edges its level cannot carry. A bad level fails the run with
; the option parser's message.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=Region -disable-output %s 2>&1 | FileCheck %s --check-prefix=REGION
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=Innermost,Region -disable-output %s 2>&1 | FileCheck %s --check-prefix=INNER
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=L2,Innermost -disable-output %s 2>&1 | FileCheck %s --check-prefix=L2
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -disable-output %s 2>&1 | FileCheck %s --check-prefix=NONE
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-dump-nodes=-1 -disable-output %s 2>&1 | FileCheck %s --check-prefix=DUMP
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-dump-nodes=39 -disable-output %s 2>&1 | FileCheck %s --check-prefix=ONE
; RUN: not zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-dd-analysis-verify=L10 -disable-output %s 2>&1 | FileCheck %s --check-prefix=BAD

; REGION:      Region 1:
; REGION-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; REGION-NEXT: 3:14 %a[i1][0][0] --> %a[i1][i2][i3] OUTPUT (=) (0)
; REGION-NEXT: 3:23 %a[i1][0][0] --> %a[i1][i2][0] OUTPUT (=) (0)
; REGION-NEXT: 12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; REGION-NEXT: 14:23 %a[i1][i2][i3] --> %a[i1][i2][0] OUTPUT (= =) (0 0)
; REGION-EMPTY:

; INNER:      Region 1:
; INNER-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; INNER-NEXT: 12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; INNER-NEXT: 3:14 %a[i1][0][0] --> %a[i1][i2][i3] OUTPUT (=) (0)
; INNER-NEXT: 3:23 %a[i1][0][0] --> %a[i1][i2][0] OUTPUT (=) (0)
; INNER-NEXT: 14:23 %a[i1][i2][i3] --> %a[i1][i2][0] OUTPUT (= =) (0 0)
; INNER-EMPTY:

; The level-2 loop's graph holds its subtree; the pairs of level 1 are not
; built.
; L2:      Region 1:
; L2-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; L2-NEXT: 12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; L2-NEXT: 14:23 %a[i1][i2][i3] --> %a[i1][i2][0] OUTPUT (= =) (0 0)
; L2-EMPTY:

; NONE:      DD graph for function nest:
; NONE-NEXT: DD graph for function last:
; NONE-NOT:  Region

; DUMP:      Graph for node <1>
; DUMP-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; DUMP-NEXT: 3:14 %a[i1][0][0] --> %a[i1][i2][i3] OUTPUT (=) (0)
; DUMP-NEXT: 3:23 %a[i1][0][0] --> %a[i1][i2][0] OUTPUT (=) (0)
; DUMP:      Graph for node <37>
; DUMP:      Graph for node <38>
; DUMP-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; DUMP-NEXT: 12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; DUMP-NEXT: 14:23 %a[i1][i2][i3] --> %a[i1][i2][0] OUTPUT (= =) (0 0)
; DUMP-NEXT: Graph for node <39>
; DUMP-NEXT: 12:14 %v --> %v FLOW (= = =) (0 0 0)
; DUMP-NEXT: 12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; DUMP-NOT:  Graph for node

; ONE-NOT:   Graph for node <1>
; ONE:       Graph for node <39>
; ONE-NEXT:  12:14 %v --> %v FLOW (= = =) (0 0 0)
; ONE-NEXT:  12:14 %a[i1][i2][i3 + 1] --> %a[i1][i2][i3] ANTI (= = <) (0 0 1)
; ONE-NOT:   Graph for node

; BAD: for the --hir-dd-analysis-verify option: Cannot find option named 'L10'!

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

define void @last() {
  ret void
}
