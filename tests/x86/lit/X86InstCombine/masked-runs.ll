; Above level 0, a masked load or store whose constant mask sets one run of a
; power of two lanes becomes a plain load or store of that run alone, at the
; run's first lane: lanes outside the run are never touched (they may point
; past the object), a load's other lanes take the pass-through value. A mask
; of any other shape (two runs, a run of three, not constant, undefined
; lanes), level 0 and the option off leave the masked access as it is.
;
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=NARROW
; RUN: llc-22 --load=%plugin -O0 -mcpu=x86-64-v4 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=KEPT
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 -x86-narrow-masked-runs=false \
; RUN:   -stop-after=x86-inst-combine %s -o - | FileCheck %s --check-prefix=KEPT
; The tree reduction of 16 lanes: the halves it stores and reads again are
; plain 256-, 128- and 64-bit accesses, none masked.
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 %s -o - | FileCheck %s --check-prefix=ASM

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare <16 x float> @llvm.masked.load.v16f32.p0(ptr, <16 x i1>, <16 x float>)
declare void @llvm.masked.store.v16f32.p0(<16 x float>, ptr, <16 x i1>)
declare <8 x i16> @llvm.masked.load.v8i16.p0(ptr, <8 x i1>, <8 x i16>)
declare void @llvm.masked.store.v8i16.p0(<8 x i16>, ptr, <8 x i1>)

; NARROW-LABEL: define <16 x float> @load_leading_half(
; NARROW-NEXT:    [[PART:%.*]] = load <8 x float>, ptr %p, align 64
; NARROW-NEXT:    [[WIDE:%.*]] = shufflevector <8 x float> [[PART]], <8 x float> poison, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 poison, i32 poison, i32 poison, i32 poison, i32 poison, i32 poison, i32 poison, i32 poison>
; NARROW-NEXT:    [[V:%.*]] = shufflevector <16 x float> [[WIDE]], <16 x float> zeroinitializer, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 24, i32 25, i32 26, i32 27, i32 28, i32 29, i32 30, i32 31>
; NARROW-NEXT:    ret <16 x float> [[V]]
; KEPT-LABEL: define <16 x float> @load_leading_half(
; KEPT:         call <16 x float> @llvm.masked.load.v16f32.p0(
define <16 x float> @load_leading_half(ptr %p) {
  %v = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> zeroinitializer)
  ret <16 x float> %v
}

; A run inside the vector: its first lane's address, the alignment that
; address keeps, the pass-through value around it.
; NARROW-LABEL: define <16 x float> @load_inner_run(
; NARROW-NEXT:    [[AT:%.*]] = getelementptr i8, ptr %p, i64 16
; NARROW-NEXT:    [[PART:%.*]] = load <4 x float>, ptr [[AT]], align 16
; NARROW-NEXT:    [[WIDE:%.*]] = shufflevector <4 x float> [[PART]], <4 x float> poison, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 poison,
; NARROW-NEXT:    [[V:%.*]] = shufflevector <16 x float> [[WIDE]], <16 x float> %other, <16 x i32> <i32 16, i32 17, i32 18, i32 19, i32 0, i32 1, i32 2, i32 3, i32 24,
; NARROW-NEXT:    ret <16 x float> [[V]]
define <16 x float> @load_inner_run(ptr %p, <16 x float> %other) {
  %v = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 64 %p, <16 x i1> <i1 false, i1 false, i1 false, i1 false, i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> %other)
  ret <16 x float> %v
}

; NARROW-LABEL: define void @store_inner_run(
; NARROW-NEXT:    [[AT:%.*]] = getelementptr i8, ptr %p, i64 24
; NARROW-NEXT:    [[PART:%.*]] = shufflevector <16 x float> %v, <16 x float> poison, <2 x i32> <i32 6, i32 7>
; NARROW-NEXT:    store <2 x float> [[PART]], ptr [[AT]], align 4
; NARROW-NEXT:    ret void
; KEPT-LABEL: define void @store_inner_run(
; KEPT:         call void @llvm.masked.store.v16f32.p0(
define void @store_inner_run(<16 x float> %v, ptr %p) {
  call void @llvm.masked.store.v16f32.p0(<16 x float> %v, ptr align 4 %p, <16 x i1> <i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>)
  ret void
}

; One lane: a scalar access.
; NARROW-LABEL: define <8 x i16> @one_lane(
; NARROW-NEXT:    [[AT:%.*]] = getelementptr i8, ptr %p, i64 6
; NARROW-NEXT:    [[X:%.*]] = load i16, ptr [[AT]], align 2
; NARROW:      [[SAT:%.*]] = getelementptr i8, ptr %q, i64 14
; NARROW-NEXT:    [[LAST:%.*]] = extractelement <8 x i16> %w, i64 7
; NARROW-NEXT:    store i16 [[LAST]], ptr [[SAT]], align 2
define <8 x i16> @one_lane(ptr %p, ptr %q, <8 x i16> %w) {
  %v = call <8 x i16> @llvm.masked.load.v8i16.p0(ptr align 16 %p, <8 x i1> <i1 false, i1 false, i1 false, i1 true, i1 false, i1 false, i1 false, i1 false>, <8 x i16> poison)
  call void @llvm.masked.store.v8i16.p0(<8 x i16> %w, ptr align 16 %q, <8 x i1> <i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 true>)
  ret <8 x i16> %v
}

; NARROW-LABEL: define void @other_masks(
; NARROW:      call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 false, i1 true,
; NARROW:      call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 true, i1 false,
; NARROW:      call void @llvm.masked.store.v16f32.p0(<16 x float> %v, ptr align 64 %p, <16 x i1> %m)
; NARROW:      call void @llvm.masked.store.v16f32.p0(<16 x float> %v, ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 undef,
; NARROW:      store <16 x float> %s, ptr %p
define void @other_masks(ptr %p, <16 x float> %v, <16 x i1> %m) {
  %two = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 false, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> zeroinitializer)
  %three = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> zeroinitializer)
  call void @llvm.masked.store.v16f32.p0(<16 x float> %v, ptr align 64 %p, <16 x i1> %m)
  call void @llvm.masked.store.v16f32.p0(<16 x float> %v, ptr align 64 %p, <16 x i1> <i1 true, i1 true, i1 undef, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>)
  %s = fadd <16 x float> %two, %three
  store <16 x float> %s, ptr %p
  ret void
}

; ASM-LABEL: reduce16:
; ASM-NOT:     {%k
; ASM:         vmovups %ymm{{[0-9]+}}, (%rdi)
; ASM-NOT:     {%k
; ASM:         retq
define float @reduce16(ptr %t, <16 x float> %x) {
  store <16 x float> %x, ptr %t, align 64
  %h8 = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 4 %t, <16 x i1> <i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> zeroinitializer)
  %u8p = getelementptr i8, ptr %t, i64 32
  %u8 = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 4 %u8p, <16 x i1> <i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> zeroinitializer)
  %s8 = fadd <16 x float> %h8, %u8
  call void @llvm.masked.store.v16f32.p0(<16 x float> %s8, ptr align 4 %t, <16 x i1> <i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>)
  %u4p = getelementptr i8, ptr %t, i64 16
  %u4 = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 4 %u4p, <16 x i1> <i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <16 x float> zeroinitializer)
  %s4 = fadd <16 x float> %s8, %u4
  call void @llvm.masked.store.v16f32.p0(<16 x float> %s4, ptr align 4 %t, <16 x i1> <i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>)
  %r = load float, ptr %t, align 4
  ret float %r
}
