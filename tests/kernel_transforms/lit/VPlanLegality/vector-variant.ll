; The loop of a 16-lane vector variant is legal: the lane index is the main
; induction, the body's allocas are privates, and the uniform argument
; imports nothing.
;
; RUN: zemyx-opt -passes='vec-clone,function(print<vplan-legality>)' -disable-output %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: Legality of function 'foo':
; CHECK-NEXT: Legality of function '_ZGVbN16ulv_foo':
; CHECK-NEXT: SIMD loop at 'simd.loop.header': legal
; CHECK-NEXT: induction %index kind 1 start 0
; CHECK-NEXT: main induction %index
; CHECK-NEXT: widest induction type i32
; CHECK-NEXT: linear %alloca.q type ptr pointee i8 step 1
; CHECK-NEXT: private %tmp kind private type i32
; CHECK-NEXT: private %acc kind private type [2 x float]
; CHECK-NEXT: allowed live-outs %index %indvar
; CHECK-NOT: alloca.p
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
