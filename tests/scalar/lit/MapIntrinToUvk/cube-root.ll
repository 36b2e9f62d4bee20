; pow(x, 1/3) becomes cbrt(x) when the call's flags allow approximate
; functions and ignore signed zeros; the cube root is then mapped like any
; call. The permission to use the vector-math library alone does not allow
; it: pow(-8, 1/3) is NaN, cbrt(-8) is -2. An exponent of 0.3333 (not the
; float nearest to 1/3) is left a power.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s \
; RUN:   | FileCheck %s --check-prefix=CC

target triple = "x86_64-unknown-linux-gnu"

declare <8 x float> @__kvlm_powf8(<8 x float>, <8 x float>)

; CHECK-LABEL: define <8 x float> @third(
; CHECK-NOT: powf
; CHECK: %vcall = call nsz afn cc216 <8 x float> @__kvlm_cbrtf8_a3(<8 x float> %x)
; CHECK: ret <8 x float> %vcall
define <8 x float> @third(<8 x float> %x) {
  %r = call nsz afn <8 x float> @__kvlm_powf8(<8 x float> %x, <8 x float> splat (float 0x3FD5555560000000)) #0
  ret <8 x float> %r
}

; CHECK-LABEL: define <8 x float> @third_exact_flags(
; CHECK-NOT: cbrt
; CHECK: %vcall = call cc216 <8 x float> @__kvlm_powf8_a3(<8 x float> %x, <8 x float> splat (float 0x3FD5555560000000))
define <8 x float> @third_exact_flags(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_powf8(<8 x float> %x, <8 x float> splat (float 0x3FD5555560000000)) #0
  ret <8 x float> %r
}

; CHECK-LABEL: define <8 x float> @almost_third(
; CHECK: %vcall = call cc216 <8 x float> @__kvlm_powf8_a3(<8 x float> %x, <8 x float> splat (float 0x3FD554C980000000))
define <8 x float> @almost_third(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_powf8(<8 x float> %x, <8 x float> splat (float 0x3FD554C980000000)) #0
  ret <8 x float> %r
}

; Without permission to use the library, no rewrite (and scalar powf).
; CHECK-LABEL: define <8 x float> @no_permission(
; CHECK-NOT: cbrt
; CHECK: call float @powf(
define <8 x float> @no_permission(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_powf8(<8 x float> %x, <8 x float> splat (float 0x3FD5555560000000))
  ret <8 x float> %r
}

; The cube root's declaration is the tier's too.
; CHECK: declare cc216 <8 x float> @__kvlm_cbrtf8(<8 x float>)
; CC-NOT: {{cc21[2-57-9]|cc22[0-2]}}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
