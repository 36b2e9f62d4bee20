; A SIMD loop whose latch tests its counter's PHI against a bound, as the
; scalar clean-ups leave `i + 1 < 8` (`i < 7`), is made to test the
; increment against bound + 1 before plans are built, keeping the
; predicate, the operand order and the branch's sense; an inclusive test of
; the increment, `i + 1 <= bound`, becomes the exclusive `i + 1 < bound + 1`
; in the compare's own shape. The loop is then vectorised. Tests where
; bound + 1, or the PHI's increment at the test that leaves the loop, could
; wrap are left as they are.
;
; RUN: zemyx-opt -S -disable-vplan-codegen -mcpu=x86-64-v3 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=FORM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=VEC
;
; Before the rewrite, the tests of the PHI have no masked form: the masked
; plan is refused, not made; the tests of the increment have one.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-planner-test)' \
; RUN:   -vplan-planner-test-stop=masked -disable-output %s 2>&1 | FileCheck %s --check-prefix=MASKED

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)


; The clean-ups' form of `i + 1 < 8`.
; FORM-LABEL: define void @ult_phi(
; FORM: %c.inc = icmp ult i32 %i.next, 8
; FORM: br i1 %c.inc, label %loop, label %exit
; MASKED-LABEL: Planner of function 'ult_phi':
; MASKED:         masked plan: none
; VEC-LABEL: define void @ult_phi(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @ult_phi(ptr %a, i32 %n) {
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

; The PHI on the right; an increment without flags.
; FORM-LABEL: define void @ugt_phi_right(
; FORM: %c.inc = icmp ugt i32 8, %i.next
define void @ugt_phi_right(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp ugt i32 7, %i
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A signed test that leaves when it holds.
; FORM-LABEL: define void @sge_leaves(
; FORM: %c.inc = icmp sge i32 %i.next, 12
; FORM: br i1 %c.inc, label %exit, label %loop
; VEC-LABEL: define void @sge_leaves(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @sge_leaves(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sge i32 %i, 11
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @ne_phi(
; FORM: %c.inc = icmp ne i64 %i.next, 16
define void @ne_phi(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw i64 %i, 1
  %c = icmp ne i64 %i, 15
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The constant first in the increment.
; FORM-LABEL: define void @eq_leaves(
; FORM: %c.inc = icmp eq i64 %i.next, 16
define void @eq_leaves(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add i64 1, %i
  %c = icmp eq i64 %i, 15
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; `i <= 14` is `i + 1 <= 15`, and that the exclusive `i + 1 < 16`.
; FORM-LABEL: define void @ule_phi(
; FORM: %c.inc = icmp ult i32 %i.next, 16
; FORM-NEXT: br i1 %c.inc, label %loop, label %exit
; VEC-LABEL: define void @ule_phi(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @ule_phi(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i, 14
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A bound known below the largest value gets `bound + 1` before the loop.
; FORM-LABEL: define void @invariant_bound(
; FORM: [[B:%[0-9]+]] = add nuw i64 %m, 1
; FORM: %c.inc = icmp ult i64 %i.next, [[B]]
; VEC-LABEL: define void @invariant_bound(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @invariant_bound(ptr %a, i32 %n) {
entry:
  %m = zext i32 %n to i64
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i, %m
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A signed bound, the PHI on the right.
; FORM-LABEL: define void @sgt_phi_right(
; FORM: %c.inc = icmp sgt i32 16, %i.next
define void @sgt_phi_right(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sgt i32 15, %i
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An unsigned test on i8 may pass the largest signed value when the increment has no signed flag.
; FORM-LABEL: define void @i8_ult_unsigned(
; FORM: %c.inc = icmp ult i8 %i.next, -128
define void @i8_ult_unsigned(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i8 %i
  store i32 0, ptr %p
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i, 127
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: bound + 1 wraps.
; FORM-LABEL: define void @ult_umax(
; FORM: %c = icmp ult i32 %i, -1
define void @ult_umax(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i, -1
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: the bound may be the largest value.
; FORM-LABEL: define void @ult_unknown_bound(
; FORM: %c = icmp ult i32 %i, %n
define void @ult_unknown_bound(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: the PHI leaves at bound + 1, the largest value, where its increment wraps.
; FORM-LABEL: define void @ule_umax_less_one(
; FORM: %c = icmp ule i32 %i, -2
define void @ule_umax_less_one(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i, -2
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: a start that may be the largest signed value leaves at once, where its increment wraps.
; FORM-LABEL: define void @slt_unknown_start(
; FORM: %c = icmp slt i32 %i, 100
define void @slt_unknown_start(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ %n, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: bound + 1 wraps as a signed value.
; FORM-LABEL: define void @ne_nsw_smax(
; FORM: %c = icmp ne i32 %i, 2147483647
define void @ne_nsw_smax(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp ne i32 %i, 2147483647
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: a test that goes on while the counter is above the bound.
; FORM-LABEL: define void @sgt_goes_on(
; FORM: %c = icmp sgt i32 %i, 7
define void @sgt_goes_on(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sgt i32 %i, 7
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: not a unit step.
; FORM-LABEL: define void @step_two(
; FORM: %c = icmp ult i32 %i, 14
define void @step_two(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 2
  %c = icmp ult i32 %i, 14
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: the PHI leaves at 127, where an increment that claims no signed wrap would be poison.
; FORM-LABEL: define void @i8_ult_nsw_leaves_at_smax(
; FORM: %c = icmp ult i8 %i, 127
define void @i8_ult_nsw_leaves_at_smax(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i8 %i
  store i32 0, ptr %p
  %i.next = add nsw i8 %i, 1
  %c = icmp ult i8 %i, 127
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Inclusive tests of the increment, in each shape: bound on the right going
; on, bound on the left going on, bound on the right leaving, bound on the
; left leaving. Each is made exclusive against bound + 1.
; FORM-LABEL: define void @ule_inc(
; FORM: [[B:%[0-9]+]] = add nuw i32 %m, 1
; FORM: %c = icmp ult i32 %i.next, [[B]]
; FORM-NEXT: br i1 %c, label %loop, label %exit
; MASKED-LABEL: Planner of function 'ule_inc':
; MASKED:         VPlan '{{.*}}.cloned.masked' (Masked)
; VEC-LABEL: define void @ule_inc(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @ule_inc(ptr %a, i32 %n) {
entry:
  %m = and i32 %n, 1023
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, %m
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @uge_bound_left(
; FORM: %c = icmp ugt i64 40, %i.next
; FORM-NEXT: br i1 %c, label %loop, label %exit
define void @uge_bound_left(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add i64 %i, 1
  %c = icmp uge i64 39, %i.next
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @sgt_leaves_inc(
; FORM: [[B:%[0-9]+]] = add nsw i32 %k, 1
; FORM: %c = icmp sge i32 %i.next, [[B]]
; FORM-NEXT: br i1 %c, label %exit, label %loop
; VEC-LABEL: define void @sgt_leaves_inc(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @sgt_leaves_inc(ptr %a, i32 %n) {
entry:
  %k = and i32 %n, 4095
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sgt i32 %i.next, %k
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @ult_bound_left_leaves(
; FORM: %c = icmp ule i32 21, %i.next
; FORM-NEXT: br i1 %c, label %exit, label %loop
define void @ult_bound_left_leaves(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nuw i32 %i, 1
  %c = icmp ult i32 20, %i.next
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: an inclusive bound that is, or may be, the largest value.
; FORM-LABEL: define void @ule_inc_umax(
; FORM: %c = icmp ule i32 %i.next, -1
define void @ule_inc_umax(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp ule i32 %i.next, -1
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @sle_inc_unknown(
; MASKED-LABEL: Planner of function 'sle_inc_unknown':
; FORM: %c = icmp sle i32 %i.next, %n
define void @sle_inc_unknown(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sle i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A narrower count sign-extended is never the largest signed value, nor is
; it plus one: a signed inclusive test of it is made exclusive, whether
; the latch tests the increment or the PHI, goes on or leaves, and the
; loop is vectorised.
; FORM-LABEL: define void @sle_inc_sext16(
; FORM: [[B:%[0-9]+]] = add nsw i32 %b, 1
; FORM: %c = icmp slt i32 %i.next, [[B]]
; FORM-NEXT: br i1 %c, label %loop, label %exit
; VEC-LABEL: define void @sle_inc_sext16(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @sle_inc_sext16(ptr %a, i16 %n) {
entry:
  %b = sext i16 %n to i32
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sle i32 %i.next, %b
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @sgt_leaves_sext8_i64(
; FORM: [[B:%[0-9]+]] = add nsw i64 %b, 1
; FORM: %c = icmp sge i64 %i.next, [[B]]
; FORM-NEXT: br i1 %c, label %exit, label %loop
; VEC-LABEL: define void @sgt_leaves_sext8_i64(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @sgt_leaves_sext8_i64(ptr %a, i8 %n) {
entry:
  %b = sext i8 %n to i64
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nsw i64 %i, 1
  %c = icmp sgt i64 %i.next, %b
  br i1 %c, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @sle_phi_sext16(
; FORM: [[B1:%[0-9]+]] = add nsw i32 %b, 1
; FORM: [[B2:%[0-9]+]] = add nsw i32 [[B1]], 1
; FORM: %c.inc = icmp slt i32 %i.next, [[B2]]
; VEC-LABEL: define void @sle_phi_sext16(
; VEC: vector.body:
; VEC: store <4 x i32> zeroinitializer
define void @sle_phi_sext16(ptr %a, i16 %n) {
entry:
  %b = sext i16 %n to i32
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add nsw i32 %i, 1
  %c = icmp sle i32 %i, %b
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: a sign-extended count compared unsigned may be the largest
; value, and so may a count of the counter's own width.
; FORM-LABEL: define void @ule_inc_sext16(
; FORM: %c = icmp ule i32 %i.next, %b
; VEC-LABEL: define void @ule_inc_sext16(
; VEC-NOT: vector.body:
define void @ule_inc_sext16(ptr %a, i16 %n) {
entry:
  %b = sext i16 %n to i32
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i32 %i
  store i32 0, ptr %p
  %i.next = add i32 %i, 1
  %c = icmp ule i32 %i.next, %b
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; FORM-LABEL: define void @sle_inc_i16(
; FORM: %c = icmp sle i16 %i.next, %n
; VEC-LABEL: define void @sle_inc_i16(
; VEC-NOT: vector.body:
define void @sle_inc_i16(ptr %a, i16 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i16 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i16 %i
  store i32 0, ptr %p
  %i.next = add nsw i16 %i, 1
  %c = icmp sle i16 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
