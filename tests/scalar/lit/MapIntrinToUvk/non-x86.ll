; Only x86 targets are mapped.
;
; RUN: zemyx-opt -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s

target triple = "aarch64-unknown-linux-gnu"

declare <4 x float> @__kvlm_sinf4(<4 x float>)

; CHECK: call <4 x float> @__kvlm_sinf4(<4 x float> %x)
define <4 x float> @f(<4 x float> %x) {
  %r = call <4 x float> @__kvlm_sinf4(<4 x float> %x) #0
  %q = sdiv <4 x i32> zeroinitializer, zeroinitializer
  ret <4 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
