; The initial plan of a 16-lane vector variant: one loop of exactly 16
; iterations whose lane index is the loop's induction, each typed private a
; memory-only private (scalar in memory, arrays copied whole), and the
; linear and uniform arguments, whose memory only the preheader reads,
; import nothing.
;
; RUN: zemyx-opt -passes='vec-clone,function(print<vplan-initial>)' -disable-output %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: Initial VPlan of function '_ZGVbN16ulv_foo':
; CHECK:       Loops:
; CHECK-NEXT:    Loop at depth 1: header [[H:BB[0-9]+]], latch [[L:BB[0-9]+]], blocks [[H]], [[L]]
; CHECK-NEXT:      trip count: min 16, max 16, count 16, exact
; CHECK-NEXT:  Loop at [[H]]: source loop 'simd.loop.header', start unknown, report none
; CHECK-NEXT:    Entities of loop at [[H]]:
; CHECK-NEXT:      induction kind 1 start i32 0 step i32 1 multiplier 1 start-const i32 0 end-const i32 16 update %vp.indvar opcode 0 linked [%vp.index, %vp.indvar]
; CHECK-NEXT:      private kind 0 tag 2 explicit type i32 memory-only linked [%vp.tmp] memory %vp.tmp
; CHECK-NEXT:      private kind 0 tag 1 explicit type [2 x float] memory-only linked [%vp.acc] memory %vp.acc
; CHECK-NEXT:      loop induction %vp.index
; CHECK-NEXT:      import error 0
; CHECK-NEXT:  After the import check:
; CHECK-NEXT:    Entities of loop at [[H]]:
; CHECK-NEXT:      induction kind 1
; CHECK-NEXT:      private kind 0 tag 2
; CHECK-NEXT:      private kind 0 tag 1
; CHECK-NEXT:      loop induction %vp.index
; CHECK-NEXT:      import error 0
; CHECK-NOT:   alloca.p
; CHECK-NOT:   alloca.q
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
