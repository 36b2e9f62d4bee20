; Latches and counts that reject a loop while its inner nest stays a region;
; an inner loop whose count cannot be computed keeps its parent out unless
; the stress-testing mode says otherwise.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -loopopt-stress-testing-mode=3 2>&1 | FileCheck %s --check-prefix=STRESS

; CHECK-LABEL: HIR regions of unconditional.latch: 1
; CHECK: OutermostLoops: %inner
; STRESS-LABEL: HIR regions of unconditional.latch: 1
; STRESS: OutermostLoops: %inner
define void @unconditional.latch(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %done = icmp eq i64 %i, %n
  br i1 %done, label %exit, label %inner.pre
inner.pre:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.pre ], [ %j.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %j
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ult i64 %j.next, 64
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  br label %outer
exit:
  ret void
}

; CHECK-LABEL: HIR regions of constant.latch: 1
; CHECK: OutermostLoops: %inner
define void @constant.latch(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %done = icmp eq i64 %i, %n
  br i1 %done, label %exit, label %inner.pre
inner.pre:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.pre ], [ %j.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %j
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ult i64 %j.next, 64
  br i1 %c, label %inner, label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  br i1 true, label %outer, label %exit
exit:
  ret void
}

; The count 2^64 - 1 wraps the trip count to zero.
; CHECK-LABEL: HIR regions of all.ones: 0
define void @all.ones(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i8, ptr %a, i64 %i
  store i8 0, ptr %p
  %i.next = add i64 %i, 1
  %c = icmp ne i64 %i.next, 0
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of unknown.inner: 1
; CHECK: OutermostLoops: %inner
; STRESS-LABEL: HIR regions of unknown.inner: 1
; STRESS: OutermostLoops: %outer
define void @unknown.inner(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %q = phi ptr [ %a, %outer ], [ %q.next, %inner ]
  %q.next = load ptr, ptr %q
  %z = icmp eq ptr %q.next, null
  br i1 %z, label %outer.latch, label %inner
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %outer, label %exit
exit:
  ret void
}
