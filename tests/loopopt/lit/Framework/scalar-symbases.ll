; Scalar symbase assignment: the first temp is 3, a phi component shares one
; symbase, a live-out copy has its own, a value of an inner loop used after
; the region is live out of every enclosing loop, and without temps the
; largest symbase stays 2.
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir>,verify<hir>' \
; RUN:   -hir-framework-debug=scalar-symbase-assignment -hir-details -hir-framework-details \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Function: sum
; CHECK-NEXT: ; max symbase 6
; CHECK:         ; live-in 3:0 4:0
; CHECK-NEXT:    ; live-out 5:%w.lcssa 6:%s.out
; CHECK-NEXT:    loop i1 [nsw] [ivtype i64] [live-out: 5 6]
; CHECK:         |   loop i2 [nsw] [ivtype i64] [live-out: 3 5]
; CHECK:         |   |   ir: %t.next = add i64 %t, %v{{.*}} ; symbase 3
; CHECK-NEXT:    |   |   ir: %w = mul i64 %v, 3 ; symbase 5
; CHECK:         |   end loop i2
; CHECK-NEXT:    |   ir: %s.out = call {{.*}}!out.de.ssa {{.*}} ; symbase 6
; CHECK:         |   ir: %i.in = call {{.*}}!in.de.ssa {{.*}} ; symbase 4
; CHECK-NEXT:    end loop i1
define i64 @sum(ptr %a, i64 %n, i64 %m) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %s = phi i64 [ 0, %entry ], [ %s.inner, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %t = phi i64 [ %s, %outer ], [ %t.next, %inner ]
  %p = getelementptr inbounds i64, ptr %a, i64 %j
  %v = load i64, ptr %p
  %t.next = add i64 %t, %v
  %w = mul i64 %v, 3
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %outer.latch, label %inner
outer.latch:
  %s.inner = phi i64 [ %t.next, %inner ]
  %w.lcssa = phi i64 [ %w, %inner ]
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %n
  br i1 %id, label %exit, label %outer
exit:
  %r = phi i64 [ %s.inner, %outer.latch ]
  %w2 = phi i64 [ %w.lcssa, %outer.latch ]
  %res = add i64 %r, %w2
  ret i64 %res
}

; The region starts after the entry block and holds no phi of its own entry,
; no component and no live-out: no temp.
; CHECK-LABEL: Function: no.temps
; CHECK-NEXT: ; max symbase 2
; CHECK:         ; live-in{{$}}
; CHECK-NEXT:    ; live-out{{$}}
define void @no.temps(ptr %a, i64 %n) #0 {
entry:
  %g = icmp sgt i64 %n, 0
  br i1 %g, label %pre, label %exit
pre:
  store i64 7, ptr %a
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %post, label %loop
post:
  store i64 8, ptr %a
  br label %exit
exit:
  ret void
}

attributes #0 = { "prefer-function-level-region" }
