; A vector built lane by lane from loads of base[zext(idx[k])] becomes one
; masked gather, the extension applied to the whole index vector, on
; targets with legal gathers. Chains of 3 or 6 lanes, a chain whose last
; insert fills lane 0, a store between a load and the last insert,
; differing alignments, bases or index vectors, a link with a second use,
; volatile or atomic loads, loads in another block, "prefer-no-gather", or
; an AVX2 target (no legal masked gathers in LLVM 22) leave the chain.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes=fold-loads-to-gather -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v4 -mattr=+prefer-no-gather -passes=fold-loads-to-gather -S %s \
; RUN:   | FileCheck %s --check-prefix=NONE
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=fold-loads-to-gather -S %s | FileCheck %s --check-prefix=NONE

target triple = "x86_64-unknown-linux-gnu"

; NONE-NOT: masked.gather

; CHECK-LABEL: define <4 x float> @four(
; CHECK-NEXT:    [[WIDE:%.*]] = zext <4 x i32> %idx to <4 x i64>
; CHECK-NEXT:    [[ADDR:%.*]] = getelementptr float, ptr %base, <4 x i64> [[WIDE]]
; CHECK-NEXT:    %v3 = call <4 x float> @llvm.masked.gather.v4f32.v4p0(<4 x ptr> align 4 [[ADDR]], <4 x i1> splat (i1 true), <4 x float> poison)
; CHECK-NEXT:    ret <4 x float> %v3

; CHECK-LABEL: define <8 x float> @eight_no_extension(
; CHECK-NEXT:    [[ADDR:%.*]] = getelementptr float, ptr %base, <8 x i32> %idx
; CHECK-NEXT:    %v7 = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 [[ADDR]], <8 x i1> splat (i1 true), <8 x float> poison)
; CHECK-NEXT:    ret <8 x float> %v7

; CHECK-LABEL: define <3 x float> @three(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <6 x float> @six(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @ends_at_lane_0(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @store_between(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @alignments_differ(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @bases_differ(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @index_vectors_differ(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @second_use(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @volatile_load(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @atomic_load(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @loads_in_another_block(
; CHECK-NOT:   masked.gather
; CHECK-LABEL: define <4 x float> @call_writing_memory(
; CHECK-NOT:   masked.gather
; CHECK:       }

define <4 x float> @four(ptr %base, <4 x i32> %idx) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <8 x float> @eight_no_extension(ptr %base, <8 x i32> %idx) #0 {
  %i0 = extractelement <8 x i32> %idx, i64 0
  %p0 = getelementptr inbounds float, ptr %base, i32 %i0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <8 x float> undef, float %l0, i64 0
  %i1 = extractelement <8 x i32> %idx, i64 1
  %p1 = getelementptr inbounds float, ptr %base, i32 %i1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <8 x float> %v0, float %l1, i64 1
  %i2 = extractelement <8 x i32> %idx, i64 2
  %p2 = getelementptr inbounds float, ptr %base, i32 %i2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <8 x float> %v1, float %l2, i64 2
  %i3 = extractelement <8 x i32> %idx, i64 3
  %p3 = getelementptr inbounds float, ptr %base, i32 %i3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <8 x float> %v2, float %l3, i64 3
  %i4 = extractelement <8 x i32> %idx, i64 4
  %p4 = getelementptr inbounds float, ptr %base, i32 %i4
  %l4 = load float, ptr %p4, align 4
  %v4 = insertelement <8 x float> %v3, float %l4, i64 4
  %i5 = extractelement <8 x i32> %idx, i64 5
  %p5 = getelementptr inbounds float, ptr %base, i32 %i5
  %l5 = load float, ptr %p5, align 4
  %v5 = insertelement <8 x float> %v4, float %l5, i64 5
  %i6 = extractelement <8 x i32> %idx, i64 6
  %p6 = getelementptr inbounds float, ptr %base, i32 %i6
  %l6 = load float, ptr %p6, align 4
  %v6 = insertelement <8 x float> %v5, float %l6, i64 6
  %i7 = extractelement <8 x i32> %idx, i64 7
  %p7 = getelementptr inbounds float, ptr %base, i32 %i7
  %l7 = load float, ptr %p7, align 4
  %v7 = insertelement <8 x float> %v6, float %l7, i64 7
  ret <8 x float> %v7
}

define <3 x float> @three(ptr %base, <3 x i32> %idx) #0 {
  %i0 = extractelement <3 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <3 x float> undef, float %l0, i64 0
  %i1 = extractelement <3 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <3 x float> %v0, float %l1, i64 1
  %i2 = extractelement <3 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <3 x float> %v1, float %l2, i64 2
  ret <3 x float> %v2
}

define <6 x float> @six(ptr %base, <6 x i32> %idx) #0 {
  %i0 = extractelement <6 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <6 x float> undef, float %l0, i64 0
  %i1 = extractelement <6 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <6 x float> %v0, float %l1, i64 1
  %i2 = extractelement <6 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <6 x float> %v1, float %l2, i64 2
  %i3 = extractelement <6 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <6 x float> %v2, float %l3, i64 3
  %i4 = extractelement <6 x i32> %idx, i64 4
  %z4 = zext i32 %i4 to i64
  %p4 = getelementptr inbounds float, ptr %base, i64 %z4
  %l4 = load float, ptr %p4, align 4
  %v4 = insertelement <6 x float> %v3, float %l4, i64 4
  %i5 = extractelement <6 x i32> %idx, i64 5
  %z5 = zext i32 %i5 to i64
  %p5 = getelementptr inbounds float, ptr %base, i64 %z5
  %l5 = load float, ptr %p5, align 4
  %v5 = insertelement <6 x float> %v4, float %l5, i64 5
  ret <6 x float> %v5
}

define <4 x float> @ends_at_lane_0(ptr %base, <4 x i32> %idx) #0 {
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> undef, float %l3, i64 3
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v3, float %l2, i64 2
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v2, float %l1, i64 1
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> %v1, float %l0, i64 0
  ret <4 x float> %v0
}

define <4 x float> @store_between(ptr %base, <4 x i32> %idx, ptr %q) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  store float 0.0, ptr %q
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <4 x float> @alignments_differ(ptr %base, <4 x i32> %idx) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 8
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <4 x float> @bases_differ(ptr %base, <4 x i32> %idx, ptr %other) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %other, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <4 x float> @index_vectors_differ(ptr %base, <4 x i32> %idx, <4 x i32> %idx2) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx2, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <4 x float> @second_use(ptr %base, <4 x i32> %idx, ptr %keep) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  store <4 x float> %v1, ptr %keep
  ret <4 x float> %v3
}

define <4 x float> @volatile_load(ptr %base, <4 x i32> %idx) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load volatile float, ptr %p2, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <4 x float> @atomic_load(ptr %base, <4 x i32> %idx) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %z0 = zext i32 %i0 to i64
  %p0 = getelementptr inbounds float, ptr %base, i64 %z0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %z1 = zext i32 %i1 to i64
  %p1 = getelementptr inbounds float, ptr %base, i64 %z1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %z2 = zext i32 %i2 to i64
  %p2 = getelementptr inbounds float, ptr %base, i64 %z2
  %l2 = load atomic float, ptr %p2 unordered, align 4
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %z3 = zext i32 %i3 to i64
  %p3 = getelementptr inbounds float, ptr %base, i64 %z3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

define <4 x float> @loads_in_another_block(ptr %base, <4 x i32> %idx) #0 {
entry:
  %i0 = extractelement <4 x i32> %idx, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %p0 = getelementptr inbounds float, ptr %base, i32 %i0
  %l0 = load float, ptr %p0, align 4
  br label %next
next:
  %j0 = extractelement <4 x i32> %idx, i64 0
  %j1 = extractelement <4 x i32> %idx, i64 1
  %j2 = extractelement <4 x i32> %idx, i64 2
  %j3 = extractelement <4 x i32> %idx, i64 3
  %q0 = getelementptr inbounds float, ptr %base, i32 %j0
  %m0 = load float, ptr %q0, align 4
  %q1 = getelementptr inbounds float, ptr %base, i32 %j1
  %m1 = load float, ptr %q1, align 4
  %q2 = getelementptr inbounds float, ptr %base, i32 %j2
  %m2 = load float, ptr %q2, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %v1 = insertelement <4 x float> %v0, float %m1, i64 1
  %v2 = insertelement <4 x float> %v1, float %m2, i64 2
  %q3 = getelementptr inbounds float, ptr %base, i32 %j3
  %m3 = load float, ptr %q3, align 4
  %v3 = insertelement <4 x float> %v2, float %m3, i64 3
  %s = fadd float %m0, 0.0
  %w = insertelement <4 x float> %v3, float %s, i64 0
  ret <4 x float> %v3
}

declare void @clobber()

define <4 x float> @call_writing_memory(ptr %base, <4 x i32> %idx) #0 {
  %i0 = extractelement <4 x i32> %idx, i64 0
  %p0 = getelementptr inbounds float, ptr %base, i32 %i0
  %l0 = load float, ptr %p0, align 4
  %v0 = insertelement <4 x float> undef, float %l0, i64 0
  %i1 = extractelement <4 x i32> %idx, i64 1
  %p1 = getelementptr inbounds float, ptr %base, i32 %i1
  %l1 = load float, ptr %p1, align 4
  %v1 = insertelement <4 x float> %v0, float %l1, i64 1
  %i2 = extractelement <4 x i32> %idx, i64 2
  %p2 = getelementptr inbounds float, ptr %base, i32 %i2
  %l2 = load float, ptr %p2, align 4
  call void @clobber()
  %v2 = insertelement <4 x float> %v1, float %l2, i64 2
  %i3 = extractelement <4 x i32> %idx, i64 3
  %p3 = getelementptr inbounds float, ptr %base, i32 %i3
  %l3 = load float, ptr %p3, align 4
  %v3 = insertelement <4 x float> %v2, float %l3, i64 3
  ret <4 x float> %v3
}

attributes #0 = { "prefer-vector-width"="512" }
