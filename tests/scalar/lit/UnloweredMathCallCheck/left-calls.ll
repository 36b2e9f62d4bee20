; Math calls left for instruction selection fail the build, each named with
; its function: an fpbuiltin call, a generic vector-math call the mapping
; did not take (complex without a variant, mapping switched off), a name
; the tier's library does not export (16 lanes on AVX2), and an entry point
; called under another convention. Calls the mapping made pass.
;
; RUN: not zemyx-opt -mcpu=x86-64-v3 -passes='unlowered-math-call-check<fixture-catalogue>' \
; RUN:   -disable-output %s 2>&1 | FileCheck %s
; RUN: not zemyx-opt -mcpu=x86-64-v3 \
; RUN:   -passes='uvk-trans<fixture-catalogue>,unlowered-math-call-check<fixture-catalogue>' \
; RUN:   -disable-output %s 2>&1 | FileCheck %s --check-prefix=MAPPED

target triple = "x86_64-unknown-linux-gnu"

declare float @llvm.fpbuiltin.sin.f32(float)
declare <8 x float> @__kvlm_cexpf4(<8 x float>)
declare <16 x float> @__kvlm_sinf16(<16 x float>)
declare <8 x float> @__kvlm_sinf8_a3(<8 x float>)

; CHECK: error: the call of llvm.fpbuiltin.sin.f32 was left for instruction selection: no implementation was selected for it (in function 'fpbuiltin':
; MAPPED: error: the call of llvm.fpbuiltin.sin.f32 was left
define float @fpbuiltin(float %x) {
  %r = call float @llvm.fpbuiltin.sin.f32(float %x) #1
  ret float %r
}

; CHECK: error: the call of __kvlm_cexpf4 was left for instruction selection: the vector-math library of tier 'a3' has no entry point of that name, type and convention (in function 'complex': %r = call <8 x float> @__kvlm_cexpf4(<8 x float> %z)
; MAPPED: error: the call of __kvlm_cexpf4 was left
define <8 x float> @complex(<8 x float> %z) {
  %r = call <8 x float> @__kvlm_cexpf4(<8 x float> %z) #0
  ret <8 x float> %r
}

; CHECK: error: the call of __kvlm_sinf16 was left for instruction selection: {{.*}} (in function 'generic':
; MAPPED-NOT: call of __kvlm_sinf16
define <16 x float> @generic(<16 x float> %x) {
  %r = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #0
  ret <16 x float> %r
}

; CHECK: error: the call of __kvlm_sinf8_a3 was left for instruction selection: {{.*}} (in function 'wrong_convention':
; MAPPED: error: the call of __kvlm_sinf8_a3 was left
define <8 x float> @wrong_convention(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_sinf8_a3(<8 x float> %x)
  ret <8 x float> %r
}

; CHECK-NOT: in function 'mapped'
; MAPPED-NOT: in function 'mapped'
define <8 x float> @mapped(<8 x float> %x) {
  %r = call cc216 <8 x float> @__kvlm_sinf8_a3(<8 x float> %x)
  ret <8 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
attributes #1 = { "fpbuiltin-max-error"="4.0" }
