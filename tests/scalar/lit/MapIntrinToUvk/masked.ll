; Masked calls between the two conventions.
; - 512 bits, (source, <16 x i1> mask, x), on a 256-bit target: the mask
;   becomes an all-ones/zero <16 x i32> vector, each 8-lane call takes its
;   half last, and the joined result keeps the source where the mask is
;   clear.
; - 128 bits, (x, <4 x i32> mask), high accuracy, on a 512-bit target whose
;   only high masked variant is 16 lanes: the mask becomes <4 x i1>
;   (compared with all ones), the call (undef source, mask, x) is widened
;   and its lower lanes taken. On the 256-bit target nothing fits: each lane
;   is a scalar call, its mask bit choosing between it and the argument.
; - The same call at medium accuracy widens to the 8-lane narrow variant,
;   mask and argument repeated.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s \
; RUN:   | FileCheck %s --check-prefix=SPLIT
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='uvk-trans<fixture-catalogue>' -S %s \
; RUN:   | FileCheck %s --check-prefix=WIDEN
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s --check-prefix=CC3
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s --check-prefix=CC4

target triple = "x86_64-unknown-linux-gnu"

declare <16 x float> @__kvlm_sinf16_mask(<16 x float>, <16 x i1>, <16 x float>)
declare <4 x float> @__kvlm_sinf4_mask(<4 x float>, <4 x i32>)

; SPLIT-LABEL: define <16 x float> @mask512(
; SPLIT: %select.maskcvt = select <16 x i1> %m, <16 x i32> splat (i32 -1), <16 x i32> zeroinitializer
; SPLIT: [[X0:%.*]] = shufflevector <16 x float> %x, <16 x float> poison, <8 x i32> <i32 0,
; SPLIT: [[M0:%.*]] = shufflevector <16 x i32> %select.maskcvt, <16 x i32> poison, <8 x i32> <i32 0,
; SPLIT: %vcall = call cc216 <8 x float> @__kvlm_sinf8_mask_a3(<8 x float> [[X0]], <8 x i32> [[M0]])
; SPLIT: [[M1:%.*]] = shufflevector <16 x i32> %select.maskcvt, <16 x i32> poison, <8 x i32> <i32 8,
; SPLIT: %vcall1 = call cc216 <8 x float> @__kvlm_sinf8_mask_a3(<8 x float> {{%.*}}, <8 x i32> [[M1]])
; SPLIT: %shuffle.comb = shufflevector <8 x float> %vcall, <8 x float> %vcall1
; SPLIT: %select.merge = select <16 x i1> %m, <16 x float> %shuffle.comb, <16 x float> %src
; SPLIT: ret <16 x float> %select.merge
define <16 x float> @mask512(<16 x float> %src, <16 x i1> %m, <16 x float> %x) {
  %r = call <16 x float> @__kvlm_sinf16_mask(<16 x float> %src, <16 x i1> %m, <16 x float> %x) #0
  ret <16 x float> %r
}

; SPLIT-LABEL: define <4 x float> @mask128(
; SPLIT-NOT: __kvlm
; SPLIT: %arg = extractelement <4 x float> %x, i64 0
; SPLIT: [[S0:%.*]] = call float @sinf(float %arg)
; SPLIT: [[B0:%.*]] = extractelement <4 x i32> %m, i64 0
; SPLIT: [[ON0:%.*]] = icmp ne i32 [[B0]], 0
; SPLIT: [[X0:%.*]] = extractelement <4 x float> %x, i64 0
; SPLIT: [[R0:%.*]] = select i1 [[ON0]], float [[S0]], float [[X0]]
; SPLIT: %ins = insertelement <4 x float> poison, float [[R0]], i64 0
; SPLIT-COUNT-3: call float @sinf(

; WIDEN-LABEL: define <4 x float> @mask128(
; WIDEN: %icmp.maskcvt = icmp eq <4 x i32> %m, splat (i32 -1)
; WIDEN: %shuffle.dup = shufflevector <4 x i1> %icmp.maskcvt, <4 x i1> poison, <16 x i32>
; WIDEN: %shuffle.dup1 = shufflevector <4 x float> %x, <4 x float> poison, <16 x i32>
; WIDEN: %vcall = call cc217 <16 x float> @__kvlm_sinf16_ha_mask_a4(<16 x float> undef, <16 x i1> %shuffle.dup, <16 x float> %shuffle.dup1)
; WIDEN: shufflevector <16 x float> %vcall, <16 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
define <4 x float> @mask128(<4 x float> %x, <4 x i32> %m) #1 {
  %r = call <4 x float> @__kvlm_sinf4_mask(<4 x float> %x, <4 x i32> %m) #2
  ret <4 x float> %r
}

; SPLIT-LABEL: define <4 x float> @mask128_medium(
; SPLIT: %shuffle.dup = shufflevector <4 x float> %x, <4 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 0, i32 1, i32 2, i32 3>
; SPLIT: %shuffle.dup1 = shufflevector <4 x i32> %m, <4 x i32> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 0, i32 1, i32 2, i32 3>
; SPLIT: %vcall = call cc216 <8 x float> @__kvlm_sinf8_mask_a3(<8 x float> %shuffle.dup, <8 x i32> %shuffle.dup1)
define <4 x float> @mask128_medium(<4 x float> %x, <4 x i32> %m) {
  %r = call <4 x float> @__kvlm_sinf4_mask(<4 x float> %x, <4 x i32> %m) #0
  ret <4 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
attributes #1 = { "prefer-vector-width"="512" }
attributes #2 = { "zor-use-kvlm"="true" }

; CC3-NOT: {{cc21[2-57-9]|cc22[0-2]}}
; CC4-NOT: {{cc21[2-68-9]|cc22[0-2]}}
