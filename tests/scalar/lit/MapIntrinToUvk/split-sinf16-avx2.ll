; A 16-lane float sine on a 256-bit target: the widest variant is 8 lanes,
; so the call becomes two 8-lane calls of the AVX2 entry point joined by a
; shuffle. The call asks for OpenCL's 4 ulps: the medium row serves. The
; same call without any permission for the vector-math library (no afn, no
; "zor-use-kvlm") is scalarised. Every vector-math call carries the tier's
; convention (216 for AVX2) and no other of the catalogue's numbers.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s \
; RUN:   | FileCheck %s --check-prefix=CC

target triple = "x86_64-unknown-linux-gnu"

declare <16 x float> @__kvlm_sinf16(<16 x float>)

; CHECK-LABEL: define <16 x float> @opencl_bound(
; CHECK: [[LO:%.*]] = shufflevector <16 x float> %x, <16 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK: [[A:%.*]] = call cc216 <8 x float> @__kvlm_sinf8_a3(<8 x float> [[LO]])
; CHECK: [[HI:%.*]] = shufflevector <16 x float> %x, <16 x float> poison, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK: [[B:%.*]] = call cc216 <8 x float> @__kvlm_sinf8_a3(<8 x float> [[HI]])
; CHECK: %shuffle.comb = shufflevector <8 x float> [[A]], <8 x float> [[B]], <16 x i32> <i32 0,
; CHECK: ret <16 x float> %shuffle.comb
define <16 x float> @opencl_bound(<16 x float> %x) {
  %r = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #0
  ret <16 x float> %r
}

; CHECK-LABEL: define <16 x float> @no_permission(
; CHECK-NOT: __kvlm
; CHECK-COUNT-16: call float @sinf(float
; CHECK: ret <16 x float>
define <16 x float> @no_permission(<16 x float> %x) {
  %r = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #1
  ret <16 x float> %r
}

; The declaration the mapping adds has the tier's convention too.
; CHECK: declare cc216 <8 x float> @__kvlm_sinf8_a3(<8 x float>)

; CC-NOT: {{cc21[2-57-9]|cc22[0-2]}}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
attributes #1 = { "zor-max-error"="4" }
