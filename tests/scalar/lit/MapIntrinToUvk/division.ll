; Vector division outside OpenCL C and SPIR-V modules: by a variable it
; becomes a call of the library's generic entry point, which the call
; mapping then binds to the target's variant; by a constant, or with two
; elements, it stays. A narrower variant splits the operation.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s \
; RUN:   | FileCheck %s --check-prefix=CC

target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define <4 x i32> @by_variable(
; CHECK-NOT: sdiv
; CHECK: [[Q:%.*]] = call cc216 <4 x i32> @__kvlm_idiv4_a2(<4 x i32> %a, <4 x i32> %b)
; CHECK: ret <4 x i32> [[Q]]
define <4 x i32> @by_variable(<4 x i32> %a, <4 x i32> %b) {
  %q = sdiv <4 x i32> %a, %b
  ret <4 x i32> %q
}

; CHECK-LABEL: define <8 x i32> @split(
; CHECK: call cc216 <4 x i32> @__kvlm_idiv4_a2(
; CHECK: call cc216 <4 x i32> @__kvlm_idiv4_a2(
; CHECK: %shuffle.comb = shufflevector <4 x i32>
define <8 x i32> @split(<8 x i32> %a, <8 x i32> %b) {
  %q = sdiv <8 x i32> %a, %b
  ret <8 x i32> %q
}

; CHECK-LABEL: define <4 x i32> @by_constant(
; CHECK: sdiv <4 x i32> %a, splat (i32 7)
define <4 x i32> @by_constant(<4 x i32> %a) {
  %q = sdiv <4 x i32> %a, splat (i32 7)
  ret <4 x i32> %q
}

; CHECK-LABEL: define <2 x i64> @two_elements(
; CHECK: udiv <2 x i64> %a, %b
define <2 x i64> @two_elements(<2 x i64> %a, <2 x i64> %b) {
  %q = udiv <2 x i64> %a, %b
  ret <2 x i64> %q
}

; No entry point for unsigned division: it stays.
; CHECK-LABEL: define <4 x i32> @no_entry(
; CHECK: udiv <4 x i32> %a, %b
define <4 x i32> @no_entry(<4 x i32> %a, <4 x i32> %b) {
  %q = udiv <4 x i32> %a, %b
  ret <4 x i32> %q
}

; CC-NOT: {{cc21[2-57-9]|cc22[0-2]}}
