; The lane loop of a 16-lane vector variant: the lane index gets init, init
; step and final, all marked as the main induction, and its init reads
; live-in 0 (the lane loop starts at 0); each typed private its
; allocation, at the top of the preheader, with lifetime markers. The
; linear pointer (a typed pointer-to-pointer LINEAR clause) is loaded once
; in the preheader and each lane's value is made from the lane index, so
; its memory has no use in the loop and it gets no induction of its own:
; the fields below list the lane index's alone.
;
; RUN: zemyx-opt -passes='vec-clone,function(print<vplan-entity-lowering>)' -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Lowered entities of function '_ZGVbN16ulv_foo':
; CHECK:         ptr %vp.acc = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.acc, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    ptr %vp.tmp = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.tmp, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i32 %vp.index.ind.init = InductionInit i32 %vp.livein.0, i32 1
; CHECK-NEXT:    i32 %vp.index.ind.init.step = InductionInitStep i32 1
; CHECK:         i32 %vp.index = phi [ i32 %vp.index.ind.init, {{BB[0-9]+}} ], [ i32 %vp.indvar, {{BB[0-9]+}} ]
; CHECK:         i32 %vp.indvar = add nuw nsw i32 %vp.index, i32 %vp.index.ind.init.step
; CHECK:         i32 %vp.index.ind.final = InductionFinal i32 0, i32 1
; CHECK-NEXT:    call ptr %vp.tmp, ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    call ptr %vp.acc, ptr @llvm.lifetime.end.p0
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.acc: type [2 x float] align 4 entity 7
; CHECK-NEXT:    AllocatePrivate %vp.tmp: type i32 align 4 entity 7
; CHECK-NEXT:    InductionInit %vp.index.ind.init: opcode add main
; CHECK-NEXT:    InductionInitStep %vp.index.ind.init.step: opcode add main
; CHECK-NEXT:    InductionFinal %vp.index.ind.final: opcode add main

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define i32 @foo(ptr %p, ptr %q, i32 %i) #0 {
entry:
  %tmp = alloca i32
  %acc = alloca float, i32 2
  store i32 %i, ptr %tmp
  store float 0.0, ptr %acc
  %v = load i32, ptr %p
  %w = load i32, ptr %q
  %t = load i32, ptr %tmp
  %s = add i32 %v, %t
  %r = add i32 %s, %w
  ret i32 %r
}

attributes #0 = { "vector-variants"="_ZGVbN16ulv_foo" }
