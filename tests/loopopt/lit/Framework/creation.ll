; Creation places each block by a pre-order walk of the dominator tree: arms
; only one side reaches nest in the if after the goto made for them, join
; points follow at the same level, and a loop is its header label, body and
; latch if jumping back.
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' -hir-framework-debug=creation \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Function: diamond
; CHECK:      region 1 {
; CHECK-NEXT:    [[HEAD:L[0-9]+]]:
; CHECK:         if (ir: %c) {
; CHECK-NEXT:       goto %then
; CHECK-NEXT:       L{{[0-9]+}}:
; CHECK-NEXT:       ir: store i32 1, ptr %p
; CHECK-NEXT:       goto %latch
; CHECK-NEXT:    } else {
; CHECK-NEXT:       goto %else
; CHECK-NEXT:       L{{[0-9]+}}:
; CHECK-NEXT:       ir: store i32 2, ptr %p
; CHECK-NEXT:       goto %latch
; CHECK-NEXT:    }
; CHECK-NEXT:    L{{[0-9]+}}:
; CHECK-NEXT:    ir: %i.next = add
; CHECK:         if (ir: %done) {
; CHECK-NEXT:       goto exit %exit
; CHECK-NEXT:    } else {
; CHECK-NEXT:       goto %loop
; CHECK-NEXT:    }
; CHECK-NEXT: }
define void @diamond(ptr %a, i64 %n, i32 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %c = icmp sgt i32 %v, %x
  br i1 %c, label %then, label %else
then:
  store i32 1, ptr %p
  br label %latch
else:
  store i32 2, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; Both edges of the branch reach %join: it follows the if.
; CHECK-LABEL: Function: same.succ
; CHECK:         if (ir: %c) {
; CHECK-NEXT:       goto %join
; CHECK-NEXT:    } else {
; CHECK-NEXT:       goto %join
; CHECK-NEXT:    }
; CHECK-NEXT:    L{{[0-9]+}}:
; CHECK-NEXT:    ir: %p = getelementptr
define void @same.succ(ptr %a, i64 %n, i1 %c) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %join ]
  br i1 %c, label %join, label %join
join:
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; Two cases jump to %shared: it follows the switch; the blocks of one case
; each nest in their case.
; CHECK-LABEL: Function: switch.shared
; CHECK:         switch (ir: %k) {
; CHECK-NEXT:    case 3:
; CHECK-NEXT:       goto %shared
; CHECK-NEXT:    case 5:
; CHECK-NEXT:       goto %shared
; CHECK-NEXT:    case 7:
; CHECK-NEXT:       goto %own
; CHECK-NEXT:       L{{[0-9]+}}:
; CHECK-NEXT:       ir: store i64 2, ptr %p
; CHECK-NEXT:       goto %latch
; CHECK-NEXT:    default:
; CHECK-NEXT:       goto %dflt
; CHECK-NEXT:       L{{[0-9]+}}:
; CHECK-NEXT:       ir: store i64 3, ptr %p
; CHECK-NEXT:       goto %latch
; CHECK-NEXT:    }
; CHECK-NEXT:    L{{[0-9]+}}:
; CHECK-NEXT:    ir: store i64 1, ptr %p
; CHECK-NEXT:    goto %latch
; CHECK-NEXT:    L{{[0-9]+}}:
; CHECK-NEXT:    ir: %i.next = add
define void @switch.shared(ptr %a, i64 %n, i32 %k) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  switch i32 %k, label %dflt [ i32 3, label %shared
                               i32 5, label %shared
                               i32 7, label %own ]
shared:
  store i64 1, ptr %p
  br label %latch
own:
  store i64 2, ptr %p
  br label %latch
dflt:
  store i64 3, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; A function without regions has an empty framework.
; CHECK-LABEL: Function: no.region
; CHECK-NOT:  region
define void @no.region(ptr %a) {
entry:
  store i64 1, ptr %a
  ret void
}
