; Hostile blocks: 10,000 chained additions (trees cut at the size limit,
; every cut a leaf of the tree above it), 34 trees sharing one group (more
; than a cluster holds), vectors, i1 and i128 leaves, poison and undef
; operands. Whatever the pass does, the result verifies and compiles, and
; the shared group of the 34 trees is computed once per cluster.
;
; RUN: zemyx-opt -S -passes=addsub-reassoc %s -o %t.ll
; RUN: FileCheck %s < %t.ll
; RUN: opt -passes=verify -disable-output %t.ll
; RUN: llc -o /dev/null %t.ll
; RUN: python3 %S/Inputs/chain.py 10000 > %t.chain.ll
; RUN: zemyx-opt -S -passes=addsub-reassoc %t.chain.ll -o %t.chain.out.ll
; RUN: opt -passes=verify -disable-output %t.chain.out.ll
; RUN: llc -o /dev/null %t.chain.out.ll

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; A cluster holds 33 trees; the first tree of the block, left over, keeps
; its own additions.
; CHECK-LABEL: define void @many(
; CHECK: %ab0 = add i32 %a, %b
; CHECK: [[T:%[0-9]+]] = add i32 {{%[0-9]+}}, %b
; CHECK-COUNT-33: add i32 [[T]], %x
; CHECK: ret void
define void @many(i32 %a, i32 %b, i32 %c, ptr %p, ptr %q) {
  %x0 = load volatile i32, ptr %q
  %ab0 = add i32 %a, %b
  %abc0 = add i32 %ab0, %c
  %r0 = add i32 %abc0, %x0
  store volatile i32 %r0, ptr %p
  %x1 = load volatile i32, ptr %q
  %ab1 = add i32 %a, %b
  %abc1 = add i32 %ab1, %c
  %r1 = add i32 %abc1, %x1
  store volatile i32 %r1, ptr %p
  %x2 = load volatile i32, ptr %q
  %ab2 = add i32 %a, %b
  %abc2 = add i32 %ab2, %c
  %r2 = add i32 %abc2, %x2
  store volatile i32 %r2, ptr %p
  %x3 = load volatile i32, ptr %q
  %ab3 = add i32 %a, %b
  %abc3 = add i32 %ab3, %c
  %r3 = add i32 %abc3, %x3
  store volatile i32 %r3, ptr %p
  %x4 = load volatile i32, ptr %q
  %ab4 = add i32 %a, %b
  %abc4 = add i32 %ab4, %c
  %r4 = add i32 %abc4, %x4
  store volatile i32 %r4, ptr %p
  %x5 = load volatile i32, ptr %q
  %ab5 = add i32 %a, %b
  %abc5 = add i32 %ab5, %c
  %r5 = add i32 %abc5, %x5
  store volatile i32 %r5, ptr %p
  %x6 = load volatile i32, ptr %q
  %ab6 = add i32 %a, %b
  %abc6 = add i32 %ab6, %c
  %r6 = add i32 %abc6, %x6
  store volatile i32 %r6, ptr %p
  %x7 = load volatile i32, ptr %q
  %ab7 = add i32 %a, %b
  %abc7 = add i32 %ab7, %c
  %r7 = add i32 %abc7, %x7
  store volatile i32 %r7, ptr %p
  %x8 = load volatile i32, ptr %q
  %ab8 = add i32 %a, %b
  %abc8 = add i32 %ab8, %c
  %r8 = add i32 %abc8, %x8
  store volatile i32 %r8, ptr %p
  %x9 = load volatile i32, ptr %q
  %ab9 = add i32 %a, %b
  %abc9 = add i32 %ab9, %c
  %r9 = add i32 %abc9, %x9
  store volatile i32 %r9, ptr %p
  %x10 = load volatile i32, ptr %q
  %ab10 = add i32 %a, %b
  %abc10 = add i32 %ab10, %c
  %r10 = add i32 %abc10, %x10
  store volatile i32 %r10, ptr %p
  %x11 = load volatile i32, ptr %q
  %ab11 = add i32 %a, %b
  %abc11 = add i32 %ab11, %c
  %r11 = add i32 %abc11, %x11
  store volatile i32 %r11, ptr %p
  %x12 = load volatile i32, ptr %q
  %ab12 = add i32 %a, %b
  %abc12 = add i32 %ab12, %c
  %r12 = add i32 %abc12, %x12
  store volatile i32 %r12, ptr %p
  %x13 = load volatile i32, ptr %q
  %ab13 = add i32 %a, %b
  %abc13 = add i32 %ab13, %c
  %r13 = add i32 %abc13, %x13
  store volatile i32 %r13, ptr %p
  %x14 = load volatile i32, ptr %q
  %ab14 = add i32 %a, %b
  %abc14 = add i32 %ab14, %c
  %r14 = add i32 %abc14, %x14
  store volatile i32 %r14, ptr %p
  %x15 = load volatile i32, ptr %q
  %ab15 = add i32 %a, %b
  %abc15 = add i32 %ab15, %c
  %r15 = add i32 %abc15, %x15
  store volatile i32 %r15, ptr %p
  %x16 = load volatile i32, ptr %q
  %ab16 = add i32 %a, %b
  %abc16 = add i32 %ab16, %c
  %r16 = add i32 %abc16, %x16
  store volatile i32 %r16, ptr %p
  %x17 = load volatile i32, ptr %q
  %ab17 = add i32 %a, %b
  %abc17 = add i32 %ab17, %c
  %r17 = add i32 %abc17, %x17
  store volatile i32 %r17, ptr %p
  %x18 = load volatile i32, ptr %q
  %ab18 = add i32 %a, %b
  %abc18 = add i32 %ab18, %c
  %r18 = add i32 %abc18, %x18
  store volatile i32 %r18, ptr %p
  %x19 = load volatile i32, ptr %q
  %ab19 = add i32 %a, %b
  %abc19 = add i32 %ab19, %c
  %r19 = add i32 %abc19, %x19
  store volatile i32 %r19, ptr %p
  %x20 = load volatile i32, ptr %q
  %ab20 = add i32 %a, %b
  %abc20 = add i32 %ab20, %c
  %r20 = add i32 %abc20, %x20
  store volatile i32 %r20, ptr %p
  %x21 = load volatile i32, ptr %q
  %ab21 = add i32 %a, %b
  %abc21 = add i32 %ab21, %c
  %r21 = add i32 %abc21, %x21
  store volatile i32 %r21, ptr %p
  %x22 = load volatile i32, ptr %q
  %ab22 = add i32 %a, %b
  %abc22 = add i32 %ab22, %c
  %r22 = add i32 %abc22, %x22
  store volatile i32 %r22, ptr %p
  %x23 = load volatile i32, ptr %q
  %ab23 = add i32 %a, %b
  %abc23 = add i32 %ab23, %c
  %r23 = add i32 %abc23, %x23
  store volatile i32 %r23, ptr %p
  %x24 = load volatile i32, ptr %q
  %ab24 = add i32 %a, %b
  %abc24 = add i32 %ab24, %c
  %r24 = add i32 %abc24, %x24
  store volatile i32 %r24, ptr %p
  %x25 = load volatile i32, ptr %q
  %ab25 = add i32 %a, %b
  %abc25 = add i32 %ab25, %c
  %r25 = add i32 %abc25, %x25
  store volatile i32 %r25, ptr %p
  %x26 = load volatile i32, ptr %q
  %ab26 = add i32 %a, %b
  %abc26 = add i32 %ab26, %c
  %r26 = add i32 %abc26, %x26
  store volatile i32 %r26, ptr %p
  %x27 = load volatile i32, ptr %q
  %ab27 = add i32 %a, %b
  %abc27 = add i32 %ab27, %c
  %r27 = add i32 %abc27, %x27
  store volatile i32 %r27, ptr %p
  %x28 = load volatile i32, ptr %q
  %ab28 = add i32 %a, %b
  %abc28 = add i32 %ab28, %c
  %r28 = add i32 %abc28, %x28
  store volatile i32 %r28, ptr %p
  %x29 = load volatile i32, ptr %q
  %ab29 = add i32 %a, %b
  %abc29 = add i32 %ab29, %c
  %r29 = add i32 %abc29, %x29
  store volatile i32 %r29, ptr %p
  %x30 = load volatile i32, ptr %q
  %ab30 = add i32 %a, %b
  %abc30 = add i32 %ab30, %c
  %r30 = add i32 %abc30, %x30
  store volatile i32 %r30, ptr %p
  %x31 = load volatile i32, ptr %q
  %ab31 = add i32 %a, %b
  %abc31 = add i32 %ab31, %c
  %r31 = add i32 %abc31, %x31
  store volatile i32 %r31, ptr %p
  %x32 = load volatile i32, ptr %q
  %ab32 = add i32 %a, %b
  %abc32 = add i32 %ab32, %c
  %r32 = add i32 %abc32, %x32
  store volatile i32 %r32, ptr %p
  %x33 = load volatile i32, ptr %q
  %ab33 = add i32 %a, %b
  %abc33 = add i32 %ab33, %c
  %r33 = add i32 %abc33, %x33
  store volatile i32 %r33, ptr %p
  ret void
}

; CHECK-LABEL: define void @odd_types(
; CHECK: ret void
define void @odd_types(<4 x i32> %a, <4 x i32> %b, <4 x i32> %c, <4 x i32> %x, i1 %p1, i1 %p2, i1 %p3, i128 %w, i128 %z, ptr %p) {
  %ab = add <4 x i32> %a, %b
  %abc = add <4 x i32> %ab, %c
  %r1 = add <4 x i32> %abc, %x
  %ab2 = add <4 x i32> %a, %b
  %abc2 = sub <4 x i32> %ab2, %c
  %r2 = add <4 x i32> %abc2, poison
  %s = shl <4 x i32> %ab2, <i32 3, i32 3, i32 3, i32 3>
  store volatile <4 x i32> %r1, ptr %p
  store volatile <4 x i32> %r2, ptr %p
  store volatile <4 x i32> %s, ptr %p
  %q1 = add i1 %p1, %p2
  %q2 = add i1 %q1, %p3
  %q3 = sub i1 %q2, true
  %q4 = add i1 %p1, %p2
  %q5 = add i1 %q4, %p3
  %q6 = add i1 %q5, undef
  store volatile i1 %q3, ptr %p
  store volatile i1 %q6, ptr %p
  %w1 = add i128 %w, %z
  %w2 = add i128 %w1, 170141183460469231731687303715884105727
  %w3 = add i128 %w2, undef
  %w4 = add i128 %w, %z
  %w5 = add i128 %w4, 170141183460469231731687303715884105727
  %w6 = sub i128 %w5, poison
  store volatile i128 %w3, ptr %p
  store volatile i128 %w6, ptr %p
  ret void
}
