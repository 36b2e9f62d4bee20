; Temp clean-up: a load with one use in its own loop is folded into that use
; (an operand, an if or a switch condition), or takes over the destination
; of the copy that uses it; a dead load goes; a load used twice, written
; before its use or used in another loop stays; a call that touches only
; memory nobody can name does not stop it. A live-out copy's uses read the
; copied temp: moving its redefinition after the use when nothing stands
; between, and only in the inner loops that run before the redefinition.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-temp-cleanup,print<hir>,verify<hir>)' \
; RUN:   -hir-details-no-verbose-indent -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-temp-cleanup,print<hir>,verify<hir>)' \
; RUN:   -hir-details-no-verbose-indent -hir-details -disable-output %s 2>&1 | FileCheck %s --check-prefix=LIVE
; Switched off, the HIR is what the framework built.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-temp-cleanup,print<hir>)' \
; RUN:   -disable-hir-temp-cleanup -disable-output %s > %t.off 2>&1
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>)' \
; RUN:   -disable-output %s > %t.none 2>&1
; RUN: diff %t.off %t.none
; Lowered back, every function verifies.
; RUN: zemyx-opt -passes='function(loop-simplify,lcssa,hir-ssa-deconstruction,hir-temp-cleanup,hir-cg,verify)' \
; RUN:   -force-hir-cg -disable-output %s

; CHECK-LABEL: Function: fold
; CHECK:      loop i1
; CHECK-NEXT: |   %x = fadd %A[i1], 1.000000e+00
; CHECK-NEXT: |   %B[i1] = store %x
; CHECK-NEXT: end loop i1

; CHECK-LABEL: Function: twice
; CHECK:      |   %t = load %A[i1]
; CHECK-NEXT: |   %x = fmul %t, %t

; CHECK-LABEL: Function: clobber
; CHECK:      |   %t = load %A[i1]
; CHECK-NEXT: |   %A[i1] = store 0.000000e+00
; CHECK-NEXT: |   %x = fadd %t, 1.000000e+00
; CHECK:      |   %y = fadd %C[i1], 2.000000e+00

; CHECK-LABEL: Function: inacc_call
; CHECK:      |   %x = fadd %A[i1], 1.000000e+00
; CHECK-NEXT: |   %B[i1] = store %x
; CHECK-NEXT: |   ir: call void @llvm.sideeffect()
; CHECK-NEXT: |   %y = fadd %C[i1], 2.000000e+00

; CHECK-LABEL: Function: dead
; CHECK:      loop i1
; CHECK-NEXT: |   %B[i1] = store 1.000000e+00
; CHECK-NEXT: end loop i1

; CHECK-LABEL: Function: cond
; CHECK:      |   if (%A[i1] sgt %k) {

; CHECK-LABEL: Function: sw
; CHECK:      |   switch (%A[i1]) {

; CHECK-LABEL: Function: nest
; CHECK:      |   %t = load %A[i1]
; CHECK-NEXT: |   loop i2
; CHECK-NEXT: |   |   %B[%n*i1 + i2] = store %t

; CHECK-LABEL: Function: sum
; CHECK:      |   %s = fadd %s, %A[i1]

; The update moves after the store that read the old value; the load it
; reads stays, as the update moved.
; CHECK-LABEL: Function: sum_copy
; CHECK:      |   %v = load %a[i1]
; CHECK-NEXT: |   %b[i1] = store %sum
; CHECK-NEXT: |   %sum = add %sum, %v
; CHECK-NEXT: end loop i1

; CHECK-LABEL: Function: deferred
; CHECK:      |   %s.out = call %s
; CHECK-NEXT: |   loop i2
; CHECK-NEXT: |   |   %B[%n*i1 + i2] = store %s
; CHECK-NEXT: |   end loop i2
; CHECK-NEXT: |   %s = mul %s, %A[i1]
; CHECK-NEXT: |   %C[i1] = store %s.out

; The live-out load takes the copy's place and its symbase in the loop's
; live-out list.
; LIVE-LABEL: Function: prev
; LIVE:      loop i1 {{.*}} [live-out: [[P:[0-9]+]]]
; LIVE-NEXT: |   %B[i1] {{.*}} = store %p {sb:[[P]] def:nonlinear}
; LIVE-NEXT: |   %p {sb:[[P]] def:nonlinear} = load %A[i1]
; LIVE-NEXT: end loop i1

declare void @llvm.sideeffect()

define void @fold(ptr %A, ptr %B, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  %x = fadd float %t, 1.0
  %pb = getelementptr inbounds float, ptr %B, i64 %i
  store float %x, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @twice(ptr %A, ptr %B, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  %x = fmul float %t, %t
  %pb = getelementptr inbounds float, ptr %B, i64 %i
  store float %x, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @clobber(ptr %A, ptr %B, ptr %C, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  store float 0.0, ptr %pa
  %x = fadd float %t, 1.0
  %pb = getelementptr inbounds float, ptr %B, i64 %i
  store float %x, ptr %pb
  %pc = getelementptr inbounds float, ptr %C, i64 %i
  %u = load float, ptr %pc
  %y = fadd float %u, 2.0
  store float %y, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @inacc_call(ptr %A, ptr %B, ptr %C, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  %x = fadd float %t, 1.0
  %pb = getelementptr inbounds float, ptr %B, i64 %i
  store float %x, ptr %pb
  %pc = getelementptr inbounds float, ptr %C, i64 %i
  %u = load float, ptr %pc
  call void @llvm.sideeffect()
  %y = fadd float %u, 2.0
  store float %y, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @dead(ptr %A, ptr %B, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  %pb = getelementptr inbounds float, ptr %B, i64 %i
  store float 1.0, ptr %pb
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @cond(ptr %A, ptr %B, i64 %n, i32 %k) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %A, i64 %i
  %t = load i32, ptr %pa
  %c = icmp sgt i32 %t, %k
  br i1 %c, label %then, label %latch
then:
  %pb = getelementptr inbounds i32, ptr %B, i64 %i
  store i32 1, ptr %pb
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @sw(ptr %A, ptr %B, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %A, i64 %i
  %t = load i32, ptr %pa
  %pb = getelementptr inbounds i32, ptr %B, i64 %i
  switch i32 %t, label %latch [ i32 1, label %one
                                i32 2, label %two ]
one:
  store i32 10, ptr %pb
  br label %latch
two:
  store i32 20, ptr %pb
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @nest(ptr %A, ptr %B, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %row = mul nsw i64 %i, %n
  %ij = add nsw i64 %row, %j
  %pb = getelementptr inbounds float, ptr %B, i64 %ij
  store float %t, ptr %pb
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %n
  br i1 %jd, label %olatch, label %inner
olatch:
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %outer
exit:
  ret void
}

define float @sum(ptr %A, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi float [ 0.0, %entry ], [ %s.next, %loop ]
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  %s.next = fadd float %s, %t
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret float %s.next
}

define i32 @sum_copy(ptr %a, ptr %b) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %sum = phi i32 [ 0, %ph ], [ %sum.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %sum.next = add i32 %sum, %v
  store i32 %sum, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %sum.next, %loop ]
  ret i32 %r
}

define void @deferred(ptr %A, ptr %B, ptr %C, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %olatch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %row = mul nsw i64 %i, %n
  %ij = add nsw i64 %row, %j
  %pb = getelementptr inbounds i32, ptr %B, i64 %ij
  store i32 %s, ptr %pb
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %n
  br i1 %jd, label %olatch, label %inner
olatch:
  %pa = getelementptr inbounds i32, ptr %A, i64 %i
  %a = load i32, ptr %pa
  %s.next = mul i32 %s, %a
  %pc = getelementptr inbounds i32, ptr %C, i64 %i
  store i32 %s, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %outer
exit:
  ret void
}

define float @prev(ptr %A, ptr %B, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = phi float [ 0.0, %entry ], [ %t, %loop ]
  %pb = getelementptr inbounds float, ptr %B, i64 %i
  store float %p, ptr %pb
  %pa = getelementptr inbounds float, ptr %A, i64 %i
  %t = load float, ptr %pa
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret float %t
}
