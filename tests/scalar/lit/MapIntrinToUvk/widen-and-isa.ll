; Widening and the ISA set of AVX-512 targets.
; - A 4-lane high-accuracy call where only the 16-lane variant is high: the
;   arguments are repeated to 16 lanes ("shuffle.dup") and the lower 4 lanes
;   of the result taken.
; - With 512-bit vectors preferred the ISA set is "mainavx512" (column 11,
;   "_a4"); without, "mainavx512zmmlow" (column 12, "_a3" for 256 bits) and
;   the 16-lane call is split in two.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='uvk-trans<fixture-catalogue>' -S %s \
; RUN:   | FileCheck %s --check-prefix=CC

target triple = "x86_64-unknown-linux-gnu"

declare <4 x float> @__kvlm_sinf4(<4 x float>)
declare <8 x float> @__kvlm_sinf8(<8 x float>)
declare <16 x float> @__kvlm_sinf16(<16 x float>)

; CHECK-LABEL: define <4 x float> @widen(
; CHECK: %shuffle.dup = shufflevector <4 x float> %x, <4 x float> poison, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 0, i32 1, i32 2, i32 3, i32 0,
; CHECK: %vcall = call cc217 <16 x float> @__kvlm_sinf16_ha_a4(<16 x float> %shuffle.dup)
; CHECK: [[LOW:%.*]] = shufflevector <16 x float> %vcall, <16 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK: ret <4 x float> [[LOW]]
define <4 x float> @widen(<4 x float> %x) #0 {
  %r = call <4 x float> @__kvlm_sinf4(<4 x float> %x) #2
  ret <4 x float> %r
}

; CHECK-LABEL: define <16 x float> @wide_registers(
; CHECK: %vcall = call cc217 <16 x float> @__kvlm_sinf16_a4(<16 x float> %x)
; CHECK: ret <16 x float> %vcall
define <16 x float> @wide_registers(<16 x float> %x) #0 {
  %r = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #3
  ret <16 x float> %r
}

; CHECK-LABEL: define <8 x float> @wide_registers_8(
; CHECK: %vcall = call cc217 <8 x float> @__kvlm_sinf8_a4(<8 x float> %x)
define <8 x float> @wide_registers_8(<8 x float> %x) #0 {
  %r = call <8 x float> @__kvlm_sinf8(<8 x float> %x) #3
  ret <8 x float> %r
}

; CHECK-LABEL: define <16 x float> @narrow_registers(
; CHECK: call cc217 <8 x float> @__kvlm_sinf8_a3(
; CHECK: call cc217 <8 x float> @__kvlm_sinf8_a3(
; CHECK: %shuffle.comb
define <16 x float> @narrow_registers(<16 x float> %x) #1 {
  %r = call <16 x float> @__kvlm_sinf16(<16 x float> %x) #3
  ret <16 x float> %r
}

; CC-NOT: {{cc21[2-68-9]|cc22[0-2]}}

attributes #0 = { "prefer-vector-width"="512" }
attributes #1 = { "prefer-vector-width"="256" }
attributes #2 = { "zor-use-kvlm"="true" }
attributes #3 = { "zor-max-error"="4" "zor-use-kvlm"="true" }
