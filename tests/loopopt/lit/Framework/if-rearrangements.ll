; After parsing, an if whose then-arm ends in a goto keeps its else-arm's
; code after it, and one whose else-arm ends in a goto takes the inverted
; test with that arm as its then-arm and the old then-arm after it. An if
; whose then-arm parsing emptied (a noalias declaration moves onto the loop)
; takes the inverted test over its else-arm; the parser stop shows it before
; the framework's later removal of empty nodes could.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,verify<hir>)' \
; RUN:   -hir-cost-model-throttling=false -hir-details-no-verbose-indent \
; RUN:   -disable-output %s 2>&1 | FileCheck %s --implicit-check-not="HIR verifier"
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir-framework>)' \
; RUN:   -hir-framework-debug=parser -hir-cost-model-throttling=false \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=STOP

; CHECK-LABEL: Function: then.goto
; CHECK:         if (%v sgt 10) {
; CHECK-NEXT:       if (%v sgt 20) {
; CHECK-NEXT:          %b[0] = store 1
; CHECK-NEXT:          goto [[L:L[0-9]+]]
; CHECK-NEXT:       }
; CHECK-NEXT:       %b[0] = store 2
; CHECK-NEXT:    }
; CHECK-NEXT:    %b[0] = store 3
; CHECK-NEXT:    [[L]]:
; CHECK-NEXT:    %b[0] = store 4

; CHECK-LABEL: Function: else.goto
; CHECK:         if (%v sgt 10) {
; CHECK-NEXT:       if (%v sle 20) {
; CHECK-NEXT:          %b[0] = store 1
; CHECK-NEXT:          goto [[L2:L[0-9]+]]
; CHECK-NEXT:       }
; CHECK-NEXT:       %b[0] = store 2
; CHECK-NEXT:    }
; CHECK-NEXT:    %b[0] = store 3
; CHECK-NEXT:    [[L2]]:
; CHECK-NEXT:    %b[0] = store 4

; CHECK-LABEL: Function: then.emptied
; CHECK:         if (%v sle 10) {
; CHECK-NEXT:       %b[0] = store 2
; CHECK-NEXT:    }

; STOP-LABEL: Function: then.emptied
; STOP:         if (%v sle 10) {
; STOP-NEXT:       %b[0] = store 2
; STOP-NEXT:    }
; STOP-NEXT:    end loop

define void @then.goto(ptr %a, ptr %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %c0 = icmp sgt i64 %v, 10
  br i1 %c0, label %P, label %N
P:
  %c1 = icmp sgt i64 %v, 20
  br i1 %c1, label %A, label %B
A:
  store i64 1, ptr %b
  br label %L
B:
  store i64 2, ptr %b
  br label %N
N:
  store i64 3, ptr %b
  br label %L
L:
  store i64 4, ptr %b
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @else.goto(ptr %a, ptr %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %c0 = icmp sgt i64 %v, 10
  br i1 %c0, label %P, label %N
P:
  %c1 = icmp sgt i64 %v, 20
  br i1 %c1, label %B, label %A
A:
  store i64 1, ptr %b
  br label %L
B:
  store i64 2, ptr %b
  br label %N
N:
  store i64 3, ptr %b
  br label %L
L:
  store i64 4, ptr %b
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

declare void @llvm.experimental.noalias.scope.decl(metadata)

define void @then.emptied(ptr %a, ptr %b) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %c0 = icmp sgt i64 %v, 10
  br i1 %c0, label %T, label %E
T:
  call void @llvm.experimental.noalias.scope.decl(metadata !2)
  br label %latch
E:
  store i64 2, ptr %b
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

!0 = distinct !{!0, !"domain"}
!1 = distinct !{!1, !0, !"scope"}
!2 = !{!1}
