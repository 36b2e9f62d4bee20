; X86 gather intrinsics become llvm.masked.gather where the subtarget
; prefers no gather instructions: AVX2 masks by each element's sign bit
; (constant masks folded, others shifted), AVX-512 masks as they are; two
; indices for four results gather two lanes and widen with zeros. Either
; option off, or a subtarget without "prefer-no-gather", leaves the calls.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -mattr=+prefer-no-gather -passes=x86-inst-combine -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes=x86-inst-combine -S %s | FileCheck %s --check-prefix=KEEP
; RUN: zemyx-opt -mcpu=x86-64-v4 -mattr=+prefer-no-gather -scalarize-avx2-gather-intrinsic=false \
; RUN:   -passes=x86-inst-combine -S %s | FileCheck %s --check-prefixes=KEEP2,REWRITE512
; RUN: zemyx-opt -mcpu=x86-64-v4 -mattr=+prefer-no-gather -scalarize-avx512-gather-intrinsic=false \
; RUN:   -passes=x86-inst-combine -S %s | FileCheck %s --check-prefixes=REWRITE2,KEEP512

target triple = "x86_64-unknown-linux-gnu"

declare <4 x i32> @llvm.x86.avx2.gather.q.d(<4 x i32>, ptr, <2 x i64>, <4 x i32>, i8)
declare <8 x float> @llvm.x86.avx2.gather.d.ps.256(<8 x float>, ptr, <8 x i32>, <8 x float>, i8)
declare <16 x float> @llvm.x86.avx512.mask.gather.dps.512(<16 x float>, ptr, <16 x i32>, <16 x i1>, i32)

; CHECK-LABEL: define <4 x i32> @q_d(
; CHECK-NEXT:    [[PASS:%.*]] = shufflevector <4 x i32> %src, <4 x i32> poison, <2 x i32> <i32 0, i32 1>
; CHECK-NEXT:    [[ADDR:%.*]] = getelementptr inbounds i32, ptr %base, <2 x i64> %idx
; CHECK-NEXT:    [[G:%.*]] = call <2 x i32> @llvm.masked.gather.v2i32.v2p0(<2 x ptr> align 1 [[ADDR]], <2 x i1> <i1 true, i1 false>, <2 x i32> [[PASS]])
; CHECK-NEXT:    %r = shufflevector <2 x i32> [[G]], <2 x i32> zeroinitializer, <4 x i32> <i32 0, i32 1, i32 2, i32 2>
; CHECK-NEXT:    ret <4 x i32> %r
; KEEP-LABEL: define <4 x i32> @q_d(
; KEEP-NEXT:    call <4 x i32> @llvm.x86.avx2.gather.q.d(
; KEEP2-LABEL: define <4 x i32> @q_d(
; KEEP2-NEXT:    call <4 x i32> @llvm.x86.avx2.gather.q.d(
; REWRITE2-LABEL: define <4 x i32> @q_d(
; REWRITE2:       call <2 x i32> @llvm.masked.gather
define <4 x i32> @q_d(<4 x i32> %src, ptr %base, <2 x i64> %idx) {
  %r = call <4 x i32> @llvm.x86.avx2.gather.q.d(<4 x i32> %src, ptr %base, <2 x i64> %idx, <4 x i32> <i32 -1, i32 0, i32 -1, i32 0>, i8 4)
  ret <4 x i32> %r
}

; CHECK-LABEL: define <8 x float> @d_ps_variable_mask(
; CHECK-NEXT:    [[BITS:%.*]] = bitcast <8 x float> %mask to <8 x i32>
; CHECK-NEXT:    [[SIGN:%.*]] = lshr <8 x i32> [[BITS]], splat (i32 31)
; CHECK-NEXT:    [[M:%.*]] = trunc <8 x i32> [[SIGN]] to <8 x i1>
; CHECK-NEXT:    [[ADDR:%.*]] = getelementptr inbounds i8, ptr %base, <8 x i32> %idx
; CHECK-NEXT:    %r = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 1 [[ADDR]], <8 x i1> [[M]], <8 x float> %src)
define <8 x float> @d_ps_variable_mask(<8 x float> %src, ptr %base, <8 x i32> %idx, <8 x float> %mask) {
  %r = call <8 x float> @llvm.x86.avx2.gather.d.ps.256(<8 x float> %src, ptr %base, <8 x i32> %idx, <8 x float> %mask, i8 1)
  ret <8 x float> %r
}

; CHECK-LABEL: define <16 x float> @dps_512(
; CHECK-NEXT:    [[ADDR:%.*]] = getelementptr inbounds i64, ptr %base, <16 x i32> %idx
; CHECK-NEXT:    %r = call <16 x float> @llvm.masked.gather.v16f32.v16p0(<16 x ptr> align 1 [[ADDR]], <16 x i1> %mask, <16 x float> %src)
; REWRITE512-LABEL: define <16 x float> @dps_512(
; REWRITE512:       call <16 x float> @llvm.masked.gather
; KEEP512-LABEL: define <16 x float> @dps_512(
; KEEP512-NEXT:    call <16 x float> @llvm.x86.avx512.mask.gather.dps.512(
define <16 x float> @dps_512(<16 x float> %src, ptr %base, <16 x i32> %idx, <16 x i1> %mask) {
  %r = call <16 x float> @llvm.x86.avx512.mask.gather.dps.512(<16 x float> %src, ptr %base, <16 x i32> %idx, <16 x i1> %mask, i32 8)
  ret <16 x float> %r
}
