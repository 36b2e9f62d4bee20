; The masked plan of the largest candidate factor, made from its non-masked
; plan: the loop counts from zero to "norm.ub" and goes on while any lane is
; below it ("new_latch"); the header tests each lane's index (the header
; mask) and skips the body when no lane is inside; the body sees the source
; index "new.ind". Values carried around the latch, and values used after
; the loop, pass through PHIs of "new_latch" that keep their value when the
; body is skipped; a last private's final takes the lanes the mask kept,
; starting from its live-in.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=masked -disable-output %s 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; Only the induction: no live-value PHI in the new latch.
; CHECK-LABEL: Planner of function 'iota':
; CHECK:         VPlan '{{.*}}.cloned.masked' (Masked)
; CHECK-NOT:     VectorTripCountCalculation
; CHECK:         InductionInit i64 0, i64 1
; CHECK:         i64 %vp.norm.ub = sub nuw nsw i64 %vp.n, i64 [[S0:%vp.livein.[0-9]+]]
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK-NEXT:    i64 %vp.i = phi
; CHECK-NEXT:    i64 %vp.new.ind = add nuw nsw i64 %vp.i, i64 [[S0]]
; CHECK-NEXT:    i1 [[HM:%[0-9]+]] = icmp ult i64 %vp.i, i64 %vp.norm.ub
; CHECK-NEXT:    br [[BODY:BB[0-9]+]], new_latch, i1 [[HM]]
; CHECK:       {{^}}[[BODY]]: ; preds: [[H]]
; CHECK:         store i64 %vp.new.ind
; CHECK:       {{^}}new_latch: ; preds: [[BODY]], [[H]]
; CHECK-NEXT:    i64 %vp.i.next = add
; CHECK-NEXT:    i1 [[CMP:%[0-9]+]] = icmp ult i64 %vp.i.next, i64 %vp.norm.ub
; CHECK-NEXT:    i1 [[AZ:%[0-9]+]] = AllZeroCheck i1 [[CMP]]
; CHECK-NEXT:    br {{BB[0-9]+}}, [[H]], i1 [[AZ]]
; CHECK:       Loops:
; CHECK-NEXT:    Loop at depth 1: header [[H]], latch new_latch, blocks [[H]], new_latch, [[BODY]]
define void @iota(ptr %a, i64 %start, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ %start, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A sum: its back-edge value comes through the new latch, from the body's
; update or, when the body is skipped, the header PHI itself.
; CHECK-LABEL: Planner of function 'sum':
; CHECK:         VPlan '{{.*}}.cloned.masked' (Masked)
; CHECK:       {{^}}[[H:BB[0-9]+]]: ; preds: {{BB[0-9]+}}, new_latch{{$}}
; CHECK:         i32 %vp.s = phi [ i32 %vp.sred.init, {{BB[0-9]+}} ], [ i32 [[NP:%[0-9]+]], new_latch ]
; CHECK:       {{^}}[[BODY:BB[0-9]+]]: ; preds: [[H]]
; CHECK:         i32 %vp.s.next = add i32 %vp.s,
; CHECK:       {{^}}new_latch: ; preds:
; CHECK-NEXT:    i32 [[NP]] = phi [ i32 %vp.s.next, [[BODY]] ], [ i32 %vp.s, [[H]] ]
; CHECK:         ReductionFinal i32 [[NP]]
define void @sum(ptr %a, ptr %res, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %res, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %s.next, %loop ]
  store i32 %r, ptr %res
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A last private in a register: its final takes the header mask and the
; private's live-in, the value when no lane assigned it.
; CHECK-LABEL: Planner of function 'last':
; CHECK:         VPlan '{{.*}}.cloned.masked' (Masked)
; CHECK:       {{^}}[[H:BB[0-9]+]]: ; preds: {{BB[0-9]+}}, new_latch{{$}}
; CHECK:         i1 [[HM:%[0-9]+]] = icmp ult i64
; CHECK:       {{^}}new_latch: ; preds:
; CHECK-NEXT:    i32 [[NP:%[0-9]+]] = phi [ i32 %vp.w, {{BB[0-9]+}} ], [ i32 [[IN:%vp.livein.[0-9]+]], [[H]] ]
; CHECK:         i32 %vp.w.priv.final = PrivateFinalMasked i32 [[NP]], i1 [[HM]], i32 [[IN]]
; CHECK-NOT:     PrivateFinalUncond
define void @last(ptr %a, ptr %res, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %w = mul i32 %v, 3
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %w.l = phi i32 [ %w, %loop ]
  store i32 %w.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %x
  store i32 %r, ptr %res
  ret void
}

; A narrow counter widened for the address: the extension reads the source
; index.
; CHECK-LABEL: Planner of function 'widened':
; CHECK:         VPlan '{{.*}}.cloned.masked' (Masked)
; CHECK:         i32 %vp.new.ind = add nuw nsw i32
; CHECK:         i64 %vp.ie = zext i32 %vp.new.ind
define void @widened(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = zext i32 %i to i64
  %p = getelementptr inbounds float, ptr %a, i64 %ie
  store float 1.0, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Loops whose latch does not test the induction's increment against the
; vector trip count have no masked form: no masked plan is made, and the
; loops after them are planned as before. A latch that tests the counter's
; PHI, as the scalar clean-ups leave `i + 1 < 8`:
; CHECK-LABEL: Planner of function 'phi_test':
; CHECK:         normalized induction: none
; CHECK-NOT:     (Masked)
; CHECK:         masked plan: none
define void @phi_test(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp samesign ult i32 %i, 7
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A pointer walked to an end pointer, with no integer counter:
; CHECK-LABEL: Planner of function 'pointer_walk':
; CHECK-NOT:     (Masked)
; CHECK:         masked plan: none
define void @pointer_walk(ptr %a, ptr %end) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %q = phi ptr [ %a, %region ], [ %q.next, %loop ]
  store i32 0, ptr %q
  %q.next = getelementptr inbounds i32, ptr %q, i64 1
  %c = icmp ne ptr %q.next, %end
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'after_refused':
; CHECK:         VPlan '{{.*}}.cloned.masked' (Masked)
; CHECK:         new_latch
define void @after_refused(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  store i64 %i, ptr %p, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
