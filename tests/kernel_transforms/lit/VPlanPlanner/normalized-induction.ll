; The normalised-induction query on the latch compare of each loop: the
; increment of an induction from 0 by 1 against an invariant bound, in each
; operand order and successor order; strict when the loop runs while the
; increment is below the bound. Other starts and steps are not normalised.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'lt_inc_first':
; CHECK:       normalized induction: strict
define void @lt_inc_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'gt_bound_first':
; CHECK:       normalized induction: strict
define void @gt_bound_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ugt i64 %n, %i.next
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'le_inc_first':
; CHECK:       normalized induction: non-strict
define void @le_inc_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ule i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'ne_header_first':
; CHECK:       normalized induction: strict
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
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'eq_exit_first':
; CHECK:       normalized induction: strict
define void @eq_exit_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'sge_exit_first':
; CHECK:       normalized induction: strict
define void @sge_exit_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp sge i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'ge_bound_first':
; CHECK:       normalized induction: non-strict
define void @ge_bound_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp sge i64 %n, %i.next
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'starts_at_1':
; CHECK:       normalized induction: none
define void @starts_at_1(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [1, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'steps_by_2':
; CHECK:       normalized induction: none
define void @steps_by_2(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  %i.next = add nuw nsw i64 %i, 2
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
