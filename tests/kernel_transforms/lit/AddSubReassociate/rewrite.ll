; Trees of one block that share a group of leaves compute the group once,
; right before the first of their roots, and are rebuilt on top of it: the
; group added, subtracted when the trees hold it negated, divided by for
; the multiplicative family; leaves below a shift are shifted one by one.
;
; RUN: zemyx-opt -S -passes=addsub-reassoc %s -o %t.ll
; RUN: FileCheck %s < %t.ll
; RUN: opt -passes=verify -disable-output %t.ll
; RUN: llc -o /dev/null %t.ll
; RUN: zemyx-opt -S -passes=addsub-reassoc -addsub-reassoc-simplify-trunks=false %s \
; RUN:   | FileCheck %s --check-prefix=NOTRUNK
; RUN: zemyx-opt -S -passes=addsub-reassoc -addsub-reassoc-max-bb-iters=0 %s -o %t.off.ll
; RUN: zemyx-opt -S -passes=verify %s | diff - %t.off.ll
; RUN: zemyx-opt -S -passes=addsub-reassoc -addsub-reassoc-enable=false %s -o %t.off2.ll
; RUN: zemyx-opt -S -passes=verify %s | diff - %t.off2.ll
; An explicit tree count of 0 builds no tree.
; RUN: zemyx-opt -S -passes=addsub-reassoc -addsub-reassoc-max-tree-count=0 %s -o %t.off3.ll
; RUN: zemyx-opt -S -passes=verify %s | diff - %t.off3.ll
; A second pass over a block finds nothing more here.
; RUN: zemyx-opt -S -passes=addsub-reassoc -addsub-reassoc-max-bb-iters=2 %s | diff %t.ll -

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @two_trees(
; CHECK-NEXT: [[CA:%.*]] = add i32 %c, %a
; CHECK-NEXT: [[T:%.*]] = add i32 [[CA]], %b
; CHECK-NEXT: [[R1:%.*]] = add i32 [[T]], %x
; CHECK-NEXT: [[R2:%.*]] = add i32 [[T]], %y
; CHECK-NEXT: store i32 [[R1]], ptr %p
; CHECK-NEXT: store i32 [[R2]], ptr %q
; NOTRUNK-LABEL: define void @two_trees(
; NOTRUNK-NEXT: [[CA:%.*]] = add i32 %c, %a
; NOTRUNK-NEXT: [[T:%.*]] = add i32 [[CA]], %b
; NOTRUNK-NEXT: [[Z1:%.*]] = add i32 0, [[T]]
; NOTRUNK-NEXT: add i32 [[Z1]], %x
define void @two_trees(i32 %a, i32 %b, i32 %c, i32 %x, i32 %y, ptr %p, ptr %q) {
  %ab = add i32 %a, %b
  %abc = add i32 %ab, %c
  %r1 = add i32 %abc, %x
  %ab2 = add i32 %a, %b
  %abc2 = add i32 %ab2, %c
  %r2 = add i32 %abc2, %y
  store i32 %r1, ptr %p
  store i32 %r2, ptr %q
  ret void
}

; The second tree holds the group negated.
; CHECK-LABEL: define void @negated(
; CHECK: [[T:%.*]] = add i32 {{%.*}}, %a
; CHECK-NEXT: add i32 [[T]], %x
; CHECK-NEXT: sub i32 %x, [[T]]
define void @negated(i32 %a, i32 %b, i32 %c, i32 %x, ptr %p, ptr %q) {
  %ab = add i32 %a, %b
  %abc = add i32 %ab, %c
  %r1 = add i32 %abc, %x
  %xa = sub i32 %x, %a
  %xab = sub i32 %xa, %b
  %r2 = sub i32 %xab, %c
  store i32 %r1, ptr %p
  store i32 %r2, ptr %q
  ret void
}

; Both trees subtract a, b and c: the group is made positive.
; CHECK-LABEL: define void @all_negative(
; CHECK-NEXT: [[CB:%.*]] = add i32 %c, %b
; CHECK-NEXT: [[T:%.*]] = add i32 [[CB]], %a
; CHECK-NEXT: sub i32 %x, [[T]]
; CHECK-NEXT: sub i32 %y, [[T]]
define void @all_negative(i32 %a, i32 %b, i32 %c, i32 %x, i32 %y, ptr %p, ptr %q) {
  %xa = sub i32 %x, %a
  %xab = sub i32 %xa, %b
  %r1 = sub i32 %xab, %c
  %ya = sub i32 %y, %a
  %yab = sub i32 %ya, %b
  %r2 = sub i32 %yab, %c
  store i32 %r1, ptr %p
  store i32 %r2, ptr %q
  ret void
}

; Every new floating-point operation carries every fast-math flag.
; CHECK-LABEL: define void @fp(
; CHECK-NEXT: [[CA:%.*]] = fmul fast float %c, %a
; CHECK-NEXT: [[T:%.*]] = fmul fast float [[CA]], %b
; CHECK-NEXT: fdiv fast float %x, [[T]]
; CHECK-NEXT: fdiv fast float %y, [[T]]
define void @fp(float %a, float %b, float %c, float %x, float %y, ptr %p, ptr %q) {
  %ab = fmul fast float %a, %b
  %abc = fmul fast float %ab, %c
  %r1 = fdiv fast float %x, %abc
  %ab2 = fmul fast float %a, %b
  %abc2 = fmul fast float %ab2, %c
  %r2 = fdiv fast float %y, %abc2
  store float %r1, ptr %p
  store float %r2, ptr %q
  ret void
}

; (a + b) << 3 under the root gives the leaves a and b, each shifted.
; CHECK-LABEL: define void @shifted(
; CHECK-NEXT: [[B3:%.*]] = shl i32 %b, 3
; CHECK-NEXT: [[A3:%.*]] = shl i32 %a, 3
; CHECK-NEXT: [[CA:%.*]] = add i32 %c, [[A3]]
; CHECK-NEXT: [[T:%.*]] = add i32 [[CA]], [[B3]]
; CHECK-NEXT: add i32 [[T]], %x
; CHECK-NEXT: add i32 [[T]], %y
define void @shifted(i32 %a, i32 %b, i32 %c, i32 %x, i32 %y, ptr %p, ptr %q) {
  %ab = add i32 %a, %b
  %abs = shl i32 %ab, 3
  %abc = add i32 %abs, %c
  %r1 = add i32 %abc, %x
  %ab2 = add i32 %a, %b
  %abs2 = shl i32 %ab2, 3
  %abc2 = add i32 %abs2, %c
  %r2 = add i32 %abc2, %y
  store i32 %r1, ptr %p
  store i32 %r2, ptr %q
  ret void
}

; Two trees sharing two leaves save one instruction for two trees: left.
; CHECK-LABEL: define void @two_shared(
; CHECK-NEXT: %ab = add i32 %a, %b
; CHECK-NEXT: %r1 = add i32 %ab, %x
define void @two_shared(i32 %a, i32 %b, i32 %x, i32 %y, ptr %p, ptr %q) {
  %ab = add i32 %a, %b
  %r1 = add i32 %ab, %x
  %ab2 = add i32 %a, %b
  %r2 = add i32 %ab2, %y
  store i32 %r1, ptr %p
  store i32 %r2, ptr %q
  ret void
}

; Additions without every fast-math flag are no trees.
; CHECK-LABEL: define void @not_fast(
; CHECK-NEXT: %ab = fadd reassoc nsz float %a, %b
define void @not_fast(float %a, float %b, float %c, float %x, float %y, ptr %p, ptr %q) {
  %ab = fadd reassoc nsz float %a, %b
  %abc = fadd reassoc nsz float %ab, %c
  %r1 = fadd reassoc nsz float %abc, %x
  %ab2 = fadd reassoc nsz float %a, %b
  %abc2 = fadd reassoc nsz float %ab2, %c
  %r2 = fadd reassoc nsz float %abc2, %y
  store float %r1, ptr %p
  store float %r2, ptr %q
  ret void
}

; An `or` whose operands may share bits is a leaf (the sums below it are
; the trees); `or disjoint`, and an `or` of bits that cannot overlap, add:
; the two last sums are one.
; CHECK-LABEL: define void @ors(
; CHECK: %r1 = or i32 [[G:%.*]], %x
; CHECK-NEXT: %r2 = or i32 [[G]], %y
; CHECK-NOT: {{= or}}
; CHECK: store volatile i32 [[S:%[0-9]+]], ptr %p
; CHECK-NEXT: store volatile i32 [[S]], ptr %p
; CHECK-NEXT: ret void
define void @ors(i32 %a, i32 %b, i32 %c, i32 %x, i32 %y, i32 %w, ptr %p) {
  %ab = add i32 %a, %b
  %abc = add i32 %ab, %c
  %r1 = or i32 %abc, %x
  %ab2 = add i32 %a, %b
  %abc2 = add i32 %ab2, %c
  %r2 = or i32 %abc2, %y
  store volatile i32 %r1, ptr %p
  store volatile i32 %r2, ptr %p
  %wh = shl i32 %w, 8
  %al = and i32 %a, 255
  %bl = and i32 %b, 255
  %cl = and i32 %c, 255
  %s1 = or disjoint i32 %wh, %al
  %s2 = add i32 %s1, %bl
  %s3 = add i32 %s2, %cl
  %t1 = or i32 %wh, %al
  %t2 = add i32 %t1, %bl
  %t3 = add i32 %t2, %cl
  store volatile i32 %s3, ptr %p
  store volatile i32 %t3, ptr %p
  ret void
}
