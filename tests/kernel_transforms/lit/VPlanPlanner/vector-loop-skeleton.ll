; The vector loop's skeleton for a loop counted by a normalised induction:
; the preheader computes "vector.trip.count" from the latch's bound, and a
; new compare "vector.loop.exitcond" of the induction's increment against
; it decides the latch branch, in place of the source compare. Its
; predicate follows the bound (exclusive `<`, inclusive `<=`) and the
; latch's successor order (going on or leaving on true): unsigned
; less-than, less-or-equal, greater-or-equal, greater-than. The increment
; is marked as wrapping in neither sense. A test for inequality keeps an
; equality test and the increment's own flags: its counter may run the
; type's whole range, which the vector counter then wraps to a vector trip
; count of 0. A unit-step loop counted from elsewhere than 0 keeps its own
; counter, compared with the vector trip count of its bound, also of a
; constant one.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=early -disable-output %s 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'excl_header_first':
; CHECK:         normalized induction: strict
; CHECK:         i64 %vp.vector.trip.count = VectorTripCountCalculation i64 %vp.n
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK:         i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i1 %vp.vector.loop.exitcond = icmp ult i64 %vp.i.next, i64 %vp.vector.trip.count
; CHECK-NEXT:    br [[H]], [[EXIT:BB[0-9]+]], i1 %vp.vector.loop.exitcond
; CHECK-NOT:     %vp.c =
; CHECK:       Loops:
define void @excl_header_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'excl_exit_first':
; CHECK:         normalized induction: strict
; CHECK:         i64 %vp.vector.trip.count = VectorTripCountCalculation i64 %vp.n
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK:         i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i1 %vp.vector.loop.exitcond = icmp uge i64 %vp.i.next, i64 %vp.vector.trip.count
; CHECK-NEXT:    br [[EXIT:BB[0-9]+]], [[H]], i1 %vp.vector.loop.exitcond
; CHECK-NOT:     %vp.c =
; CHECK:       Loops:
define void @excl_exit_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp uge i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'incl_header_first':
; CHECK:         normalized induction: non-strict
; CHECK:         i64 %vp.vector.trip.count = VectorTripCountCalculation i64 %vp.n
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK:         i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i1 %vp.vector.loop.exitcond = icmp ule i64 %vp.i.next, i64 %vp.vector.trip.count
; CHECK-NEXT:    br [[H]], [[EXIT:BB[0-9]+]], i1 %vp.vector.loop.exitcond
; CHECK-NOT:     %vp.c =
; CHECK:       Loops:
define void @incl_header_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp ule i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'incl_exit_first':
; CHECK:         normalized induction: non-strict
; CHECK:         i64 %vp.vector.trip.count = VectorTripCountCalculation i64 %vp.n
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK:         i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i1 %vp.vector.loop.exitcond = icmp ugt i64 %vp.i.next, i64 %vp.vector.trip.count
; CHECK-NEXT:    br [[EXIT:BB[0-9]+]], [[H]], i1 %vp.vector.loop.exitcond
; CHECK-NOT:     %vp.c =
; CHECK:       Loops:
define void @incl_exit_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp ult i64 %n, %i.next
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'ne_header_first':
; CHECK:         normalized induction: strict
; CHECK:         i64 %vp.vector.trip.count = VectorTripCountCalculation i64 %vp.n
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK:         i64 %vp.i.next = add nuw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i1 %vp.vector.loop.exitcond = icmp ne i64 %vp.i.next, i64 %vp.vector.trip.count
; CHECK-NEXT:    br [[H]], [[EXIT:BB[0-9]+]], i1 %vp.vector.loop.exitcond
; CHECK-NOT:     %vp.c =
; CHECK:       Loops:
define void @ne_header_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'from_one_constant':
; CHECK:         normalized induction: none
; CHECK:         i64 %vp.vector.trip.count = VectorTripCountCalculation i64 100
; CHECK-NEXT:    br [[H:BB[0-9]+]]
; CHECK:       {{^}}[[H]]: ; preds:
; CHECK:         i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i1 %vp.vector.loop.exitcond = icmp ult i64 %vp.i.next, i64 %vp.vector.trip.count
; CHECK-NEXT:    br [[H]], [[EXIT:BB[0-9]+]], i1 %vp.vector.loop.exitcond
; CHECK:       Loops:
define void @from_one_constant(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [1, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
