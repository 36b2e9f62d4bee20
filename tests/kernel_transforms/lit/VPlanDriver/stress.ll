; The two development stress modes take every loop of the function, SIMD
; region or not, and end with the generic remark: the construction mode
; after planning (an unsupported loop is skipped without a remark, and with
; "vplan-build-stress-only-innermost" so is an outer loop); the code
; generation mode takes the innermost loops that LLVM's loop vectoriser
; finds legal without run-time pointer checks (shown with the plans built
; and then refused).
;
; RUN: zemyx-opt -disable-output -vpo-vplan-build-stress-test -zemyx-opt-report=medium \
; RUN:   -pass-remarks=VPlan.Vectorization -passes='function(vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=CONSTR --implicit-check-not="way vectorized"
; RUN: zemyx-opt -disable-output -vpo-vplan-build-stress-test -vplan-build-stress-only-innermost \
; RUN:   -zemyx-opt-report=medium -passes='function(vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=INNERMOST
; RUN: zemyx-opt -disable-output -vplan-build-vect-candidates=1 -disable-vplan-codegen \
; RUN:   -zemyx-opt-report=medium -passes='function(vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=CG

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CONSTR-LABEL: Begin optimization report for: nest
; CONSTR-EMPTY:
; CONSTR-NEXT: LOOP BEGIN
; CONSTR-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CONSTR-EMPTY:
; CONSTR-NEXT: LOOP BEGIN
; CONSTR-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CONSTR-NEXT: LOOP END
; CONSTR-NEXT: LOOP END
; INNERMOST-LABEL: Begin optimization report for: nest
; INNERMOST-EMPTY:
; INNERMOST-NEXT: LOOP BEGIN
; INNERMOST-EMPTY:
; INNERMOST-NEXT: LOOP BEGIN
; INNERMOST-NEXT: remark #15436: loop was not vectorized:  {{$}}
; INNERMOST-NEXT: LOOP END
; INNERMOST-NEXT: LOOP END
; CG-LABEL: Begin optimization report for: nest
; CG-EMPTY:
; CG-NEXT: LOOP BEGIN
; CG-EMPTY:
; CG-NEXT: LOOP BEGIN
; CG-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CG-NEXT: LOOP END
; CG-NEXT: LOOP END
define void @nest(ptr noalias %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr i32, ptr %a, i64 %j
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %inner, label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  ret void
}

; Unsupported: no remark in the construction mode. LLVM's loop vectoriser
; takes the switch, so the code generation mode does too, but no plan is
; made of it: the loop is refused with an empty reason.
; CONSTR-LABEL: Begin optimization report for: with_switch
; CONSTR-EMPTY:
; CONSTR-NEXT: LOOP BEGIN
; CONSTR-NEXT: LOOP END
; CG-LABEL: Begin optimization report for: with_switch
; CG-EMPTY:
; CG-NEXT: LOOP BEGIN
; CG-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CG-NEXT: LOOP END
define void @with_switch(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  switch i32 %v, label %latch [ i32 1, label %one ]
one:
  store i32 0, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Two pointers that may overlap need run-time checks: no candidate (the
; construction mode takes it).
; CONSTR-LABEL: Begin optimization report for: copy
; CONSTR-EMPTY:
; CONSTR-NEXT: LOOP BEGIN
; CONSTR-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CONSTR-NEXT: LOOP END
; CG-LABEL: Begin optimization report for: copy
; CG-EMPTY:
; CG-NEXT: LOOP BEGIN
; CG-NEXT: LOOP END
define void @copy(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pb = getelementptr i32, ptr %b, i64 %i
  %v = load i32, ptr %pb
  %pa = getelementptr i32, ptr %a, i64 %i
  store i32 %v, ptr %pa
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
