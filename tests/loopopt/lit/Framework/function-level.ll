; A function-level region begins after the body of the function's entry
; block: that body stays ahead of the region, and what it computes enters
; the region as live-ins. An if takes its condition from its own block's
; branch, wherever the compare is: in the entry block before the region, or
; in an earlier block whose own branch tests something else.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,verify<hir>)' \
; RUN:   -hir-create-function-level-region -hir-framework-details -hir-details-no-verbose-indent \
; RUN:   -disable-output %s 2>&1 | FileCheck %s --implicit-check-not=undef
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>,verify<hir>)' \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=LOOP --implicit-check-not=undef
; Code generation lowers a function-level region: the entry block keeps its
; body and gets the new slots, the block after it branches to the new code,
; and the region's returns (and its unreachable end) end the new code.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -hir-create-function-level-region -force-hir-cg %s | FileCheck %s --check-prefix=IR

; CHECK-LABEL: Function: one
; CHECK:         ; entry %entry.split, exit none
; CHECK-NEXT:    ; blocks %entry.split
; CHECK-NEXT:    ; live-in {{[0-9]+}}:%x
; CHECK-NEXT:    ; live-out
; CHECK-NEXT:    ret %x + 1
; CHECK-NEXT:  }
; IR-LABEL:    define i32 @one(
; IR-NEXT:     entry:
; IR-NEXT:       %[[T:t[0-9]+]] = alloca i32
; IR-NEXT:       %x = load i32, ptr %a
; IR-NEXT:       %y = add i32 %x, 1
; IR-NEXT:       store i32 %y, ptr %b
; IR-NEXT:       br label %entry.split
; IR:          entry.split:
; IR-NEXT:       br i1 true, label %region.1, label %[[OLD:[0-9]+]]
; IR:          region.1:
; IR-NEXT:       store i32 %x, ptr %[[T]]
; IR-NEXT:       %[[X:.+]] = load i32, ptr %[[T]]
; IR-NEXT:       %[[R:[0-9]+]] = add i32 %[[X]], 1
; IR-NEXT:       ret i32 %[[R]]
define i32 @one(ptr %a, ptr %b) "pre_loopopt" {
entry:
  %x = load i32, ptr %a
  %y = add i32 %x, 1
  store i32 %y, ptr %b
  ret i32 %y
}

; The compare of the if before the loop is left in the entry block.
; CHECK-LABEL: Function: guard
; CHECK:         ; live-in 3:%n 4:%a
; CHECK-NEXT:    ; live-out
; CHECK-NEXT:    if (%n sgt 5) {
; CHECK-NEXT:       %a[0] = store 1
; CHECK-NEXT:    }
; CHECK-NEXT:    loop i1 = 0 to 99 step 1 [nsw] [ivtype i64]
; CHECK-NEXT:    |   %a[i1] = store i1
; CHECK-NEXT:    end loop i1
; CHECK-NEXT:    ir: ret void
define void @guard(ptr noalias %a, i64 %n) {
entry:
  %c = icmp sgt i64 %n, 5
  br i1 %c, label %then, label %loop
then:
  store i64 1, ptr %a
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ 0, %then ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %e = icmp eq i64 %i.next, 100
  br i1 %e, label %exit, label %loop
exit:
  ret void
}

; Both compares are in the header; the inner if tests %c, not the header's
; %d. The same holds in a region of the loop alone.
; CHECK-LABEL: Function: early
; CHECK:         loop i1 = 0 to 99 step 1 [nsw] [ivtype i64]
; CHECK-NEXT:    |   if (i1 slt %n) {
; CHECK-NEXT:    |      if (i1 sgt %m) {
; CHECK-NEXT:    |         %a[i1] = store i1
; LOOP-LABEL:  Function: early
; LOOP:          loop i1 = 0 to 99 step 1 [nsw] [ivtype i64]
; LOOP-NEXT:     |   if (i1 slt %n) {
; LOOP-NEXT:     |      if (i1 sgt %m) {
; LOOP-NEXT:     |         %a[i1] = store i1
define void @early(ptr noalias %a, i64 %n, i64 %m) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %c = icmp sgt i64 %i, %m
  %d = icmp slt i64 %i, %n
  br i1 %d, label %inner, label %latch
inner:
  br i1 %c, label %then, label %latch
then:
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %e = icmp eq i64 %i.next, 100
  br i1 %e, label %exit, label %loop
exit:
  ret void
}

; A return inside the loop ends the new code where the goto to it leads;
; the loop's fall-through returns the other value.
; IR-LABEL:    define i64 @two.exits(
; IR:          region.1:
; IR:          loop.[[L:[0-9]+]]:
; IR:            br i1 %hir.cmp.[[IF:[0-9]+]], label %then.[[IF]], label %ifmerge.[[IF]]
; IR:          hir.L.[[RET:[0-9]+]]:
; IR-NEXT:       %[[OUT:.+]] = load i64, ptr %t{{[0-9]+}}
; IR-NEXT:       ret i64 %[[OUT]]
; IR:          afterloop.[[L]]:
; IR-NEXT:       ret i64 -1
define i64 @two.exits(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %f = icmp eq i64 %v, 7
  br i1 %f, label %found, label %latch
found:
  ret i64 %i
latch:
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %e = icmp eq i64 %i.next, 100
  br i1 %e, label %exit, label %loop
exit:
  ret i64 -1
}

; The loop's own exit is unreachable: the return at 50 always comes first.
; IR-LABEL:    define void @dead.end(
; IR:          region.1:
; IR:          afterloop.{{[0-9]+}}:
; IR-NEXT:       unreachable
define void @dead.end(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %body ]
  %f = icmp eq i64 %i, 50
  br i1 %f, label %done, label %body
done:
  ret void
body:
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %e = icmp eq i64 %i.next, 100
  br i1 %e, label %exit, label %loop
exit:
  unreachable
}
