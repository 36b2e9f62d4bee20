; A complex call: "__kvlm_cabsf4" on <8 x float> has 4 lanes of 64 bits,
; so a 256-bit target takes it whole. In stress mode every vector-math call
; is scalarised instead: 16 scalar calls for the 16-lane sine; the complex
; call has no scalar form and stays.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -kvlm-trans-stress-mode \
; RUN:   -S %s | FileCheck %s --check-prefix=STRESS
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s --check-prefix=CC3

target triple = "x86_64-unknown-linux-gnu"

declare <8 x float> @__kvlm_cabsf4(<8 x float>)
declare <16 x float> @__kvlm_sinf16(<16 x float>)

; CHECK-LABEL: define <8 x float> @complex(
; CHECK: %vcall = call cc216 <8 x float> @__kvlm_cabsf4_a3(<8 x float> %z)
; STRESS-LABEL: define <8 x float> @complex(
; STRESS: call <8 x float> @__kvlm_cabsf4(<8 x float> %z)
define <8 x float> @complex(<8 x float> %z) {
  %r = call <8 x float> @__kvlm_cabsf4(<8 x float> %z) #0
  ret <8 x float> %r
}

; STRESS-LABEL: define <16 x float> @sine(
; STRESS-NOT: __kvlm
; STRESS-COUNT-16: call afn float @sinf(
; STRESS-NOT: call
; STRESS: ret <16 x float>
define <16 x float> @sine(<16 x float> %x) {
  %r = call afn <16 x float> @__kvlm_sinf16(<16 x float> %x)
  ret <16 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }

; CC3-NOT: {{cc21[2-57-9]|cc22[0-2]}}
