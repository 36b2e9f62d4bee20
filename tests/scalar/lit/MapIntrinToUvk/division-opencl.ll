; In an OpenCL C module vector division is left to the code generator;
; math calls are still mapped.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s --check-prefix=CC3

target triple = "x86_64-unknown-linux-gnu"

declare <8 x float> @__kvlm_sinf8(<8 x float>)

; CHECK-LABEL: define <4 x i32> @by_variable(
; CHECK: sdiv <4 x i32> %a, %b
; CHECK-NOT: call
define <4 x i32> @by_variable(<4 x i32> %a, <4 x i32> %b) {
  %q = sdiv <4 x i32> %a, %b
  ret <4 x i32> %q
}

; CHECK-LABEL: define <8 x float> @math(
; CHECK: call cc216 <8 x float> @__kvlm_sinf8_a3(
define <8 x float> @math(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_sinf8(<8 x float> %x) #0
  ret <8 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }

!opencl.ocl.version = !{!0}
!0 = !{i32 3, i32 0}

; CC3-NOT: {{cc21[2-57-9]|cc22[0-2]}}
