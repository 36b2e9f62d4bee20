; Loop formation turns each header label, body and bottom test into a loop:
; counted when scalar evolution knows the trip count (label and bottom test
; go), unknown otherwise (label first, bottom test last, an i64 IV). A guard
; if implying one iteration becomes the zero-trip test with the nodes beside
; the loop as preheader and postexit; a guard over a second loop is copied.
; RUN: rm -rf %t && split-file %s %t
; RUN: zemyx-opt -passes='loop-simplify,hir-ssa-deconstruction,print<hir>,verify<hir>' \
; RUN:   -hir-framework-debug=loop-formation -hir-framework-details -hir-details-no-verbose-indent \
; RUN:   -disable-output %t/loops.ll 2>&1 | FileCheck %t/loops.ll
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' \
; RUN:   -hir-framework-debug=loop-formation -hir-details-no-verbose-indent \
; RUN:   -disable-output %t/iv-types.ll 2>&1 | FileCheck %t/iv-types.ll

;--- loops.ll
; The guard's then-branch holds an instruction, the loop and another
; instruction; the else branch of the bottom test is the back edge, so the
; loop's weights are exchanged.
; CHECK-LABEL: Function: guarded
; CHECK:      region 1 {
; CHECK-NEXT:    ; entry %entry.split, exit none
; CHECK-NEXT:    ; blocks %entry.split %pre %loop %post %exit
; CHECK-NEXT:    ; live-in{{$}}
; CHECK-NEXT:    ; live-out{{$}}
; CHECK-NEXT:    pre: ir: store i64 7, ptr %a
; CHECK-NEXT:    pre: ir: %i.in = call
; CHECK-NEXT:    loop i1 [nsw] [ztt: ir: %g] [ivtype i64] [prof 99 1]
; CHECK-NEXT:    |   ir: %p = getelementptr
; CHECK-NOT:     L{{[0-9]+}}:
; CHECK-NOT:     if (
; CHECK:         end loop i1
; CHECK-NEXT:    post: ir: store i64 8, ptr %a
; CHECK-NEXT:    ir: ret void
; CHECK-NEXT: }
define void @guarded(ptr %a, i64 %n) #0 {
entry:
  %g = icmp sgt i64 %n, 0
  br i1 %g, label %pre, label %exit
pre:
  store i64 7, ptr %a
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %post, label %loop, !prof !0
post:
  store i64 8, ptr %a
  br label %exit
exit:
  ret void
}

; One guard over two loops: the first takes a copy of it, the second the if
; itself.
; CHECK-LABEL: Function: two.loops
; CHECK:         loop i1 [nsw] [ztt: ir: %g] [ivtype i64]
; CHECK:         ir: store i64 %i, ptr %p
; CHECK:         end loop i1
; CHECK-NEXT:    pre: ir: %j.in{{[0-9]*}} = call
; CHECK-NEXT:    loop i1 [nsw] [ztt: ir: %g] [ivtype i64]
; CHECK:         ir: store i64 %j, ptr %q
; CHECK:         end loop i1
; CHECK-NEXT:    ir: ret void
define void @two.loops(ptr %a, ptr %b, i64 %n) #0 {
entry:
  %g = icmp sgt i64 %n, 0
  br i1 %g, label %loop1, label %exit
loop1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop1 ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %loop2, label %loop1
loop2:
  %j = phi i64 [ 0, %loop1 ], [ %j.next, %loop2 ]
  %q = getelementptr inbounds i64, ptr %b, i64 %j
  store i64 %j, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %done2 = icmp eq i64 %j.next, %n
  br i1 %done2, label %exit, label %loop2
exit:
  ret void
}

; A constant trip count: no zero-trip test is looked for, and the IV keeps
; its own type.
; CHECK-LABEL: Function: const.trip
; CHECK:         loop i1 [nsw] [ivtype i32]
; CHECK-NOT:     [ztt
define void @const.trip(ptr %a) #0 {
entry:
  %g = icmp sgt ptr %a, null
  br i1 %g, label %loop, label %exit
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i32 %i
  store i32 %i, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %done = icmp eq i32 %i.next, 100
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; The trip count depends on loaded data: an unknown loop keeps its header
; label first and its bottom test last, with a 64-bit IV.
; CHECK-LABEL: Function: unknown
; CHECK:         loop i1 [unknown] [nsw] [ivtype i64]
; CHECK-NEXT:    |   [[HEAD:L[0-9]+]]:
; CHECK:         |   if (ir: %done) {
; CHECK-NEXT:    |   } else {
; CHECK-NEXT:    |      goto [[HEAD]]
; CHECK-NEXT:    |   }
; CHECK-NEXT:    end loop i1
define void @unknown(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %v, 0
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; The then branch is the back edge: the weights stay as they are.
; CHECK-LABEL: Function: then.backedge
; CHECK:         loop i1 [nsw] [ivtype i64] [prof 1 99]
define void @then.backedge(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ne i64 %i.next, %n
  br i1 %more, label %loop, label %exit, !prof !0
exit:
  ret void
}

attributes #0 = { "prefer-function-level-region" }
!0 = !{!"branch_weights", i32 1, i32 99}

;--- iv-types.ll
; A pointer IV counts in an integer as wide as a pointer; a narrow integer
; IV keeps its width.
target datalayout = "p:32:32"
; CHECK-LABEL: Function: ptr.iv
; CHECK:         loop i1 [nsw] [ivtype i32]
define void @ptr.iv(ptr %a, ptr %end) {
entry:
  br label %loop
loop:
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  store i32 0, ptr %p
  %p.next = getelementptr inbounds i32, ptr %p, i32 1
  %done = icmp eq ptr %p.next, %end
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
; CHECK-LABEL: Function: narrow.iv
; CHECK:         loop i1 [nsw] [ivtype i16]
define void @narrow.iv(ptr %a, i16 %n) {
entry:
  br label %loop
loop:
  %i = phi i16 [ 0, %entry ], [ %i.next, %loop ]
  %q = getelementptr inbounds i32, ptr %a, i16 %i
  store i32 0, ptr %q
  %i.next = add nuw nsw i16 %i, 1
  %done = icmp eq i16 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}
; The exit test compares the i8 IV widened to i32: the count 199 fits i32
; but not the signed range of the i8 IV, which wraps past 127.
; CHECK-LABEL: Function: widened.exit.test
; CHECK:         loop i1 [ivtype i8]
define void @widened.exit.test(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %q = getelementptr inbounds i32, ptr %a, i8 %i
  store i32 0, ptr %q
  %i.next = add nuw i8 %i, 1
  %z = zext i8 %i.next to i32
  %more = icmp ult i32 %z, 200
  br i1 %more, label %loop, label %exit
exit:
  ret void
}
