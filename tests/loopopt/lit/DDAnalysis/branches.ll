; A temp written in the two branches of an if outside every loop: no path
; runs both writes, so they get no edge between them; each one's value
; reaches the read in the loop, a forward FLOW (=) edge each.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-dd-analysis>)' \
; RUN:   -hir-create-function-level-region -hir-dd-analysis-verify=Region -disable-output %s 2>&1 \
; RUN:   | FileCheck %s

; CHECK-LABEL: DD graph for function branches:
; CHECK-NEXT:  Region 1:
; CHECK-NEXT:  7:18 %x + 1 --> %t FLOW (=) (0)
; CHECK-NEXT:  11:18 3*%y --> %t FLOW (=) (0)
; CHECK-EMPTY:
define void @branches(ptr noalias %a, i32 %n, i32 %x, i32 %y) {
entry:
  %c = icmp sgt i32 %n, 5
  br i1 %c, label %then, label %else
then:
  %t1 = add i32 %x, 1
  br label %merge
else:
  %t2 = mul i32 %y, 3
  br label %merge
merge:
  %t = phi i32 [ %t1, %then ], [ %t2, %else ]
  br label %loop
loop:
  %i = phi i64 [ 0, %merge ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 %t, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %e = icmp eq i64 %i.next, 100
  br i1 %e, label %exit, label %loop
exit:
  ret void
}
