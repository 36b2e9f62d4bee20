; fpbuiltin calls plain IR implements: arithmetic at 0.5 ulp becomes the
; instruction with the call's flags and "fpmath" metadata of the accuracy;
; sqrt becomes llvm.sqrt (the target has a fast square root); ldexp becomes
; llvm.ldexp; an accuracy above 0.5 without an alternative function still
; gets the exact instruction. An accuracy that is no positive finite number
; (negative, NaN, beyond float) also gets the exact instruction, without
; metadata no IR may carry. A function without such calls is unchanged.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=fpbuiltin-fn-selection,verify -S %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare float @llvm.fpbuiltin.fdiv.f32(float, float)
declare <4 x float> @llvm.fpbuiltin.fmul.v4f32(<4 x float>, <4 x float>)
declare double @llvm.fpbuiltin.sqrt.f64(double)
declare float @llvm.fpbuiltin.ldexp.f32.i32(float, i32)

; CHECK-LABEL: define float @fdiv_half_ulp(
; CHECK: %r = fdiv fast float %x, %y, !fpmath [[HALF:![0-9]+]]
; CHECK: ret float %r
define float @fdiv_half_ulp(float %x, float %y) {
  %r = call fast float @llvm.fpbuiltin.fdiv.f32(float %x, float %y) #0
  ret float %r
}

; CHECK-LABEL: define <4 x float> @fmul_vector(
; CHECK: %r = fmul <4 x float> %x, %y, !fpmath [[TWO:![0-9]+]]
define <4 x float> @fmul_vector(<4 x float> %x, <4 x float> %y) {
  %r = call <4 x float> @llvm.fpbuiltin.fmul.v4f32(<4 x float> %x, <4 x float> %y) #1
  ret <4 x float> %r
}

; CHECK-LABEL: define double @sqrt(
; CHECK: %r = call nnan double @llvm.sqrt.f64(double %x), !fpmath [[TWO]]
define double @sqrt(double %x) {
  %r = call nnan double @llvm.fpbuiltin.sqrt.f64(double %x) #1
  ret double %r
}

; CHECK-LABEL: define float @ldexp(
; CHECK: %r = call float @llvm.ldexp.f32.i32(float %x, i32 %e), !fpmath [[HALF]]
define float @ldexp(float %x, i32 %e) {
  %r = call float @llvm.fpbuiltin.ldexp.f32.i32(float %x, i32 %e) #0
  ret float %r
}

; CHECK-LABEL: define float @fdiv_odd_accuracies(
; CHECK: %negative = fdiv float %x, %y{{$}}
; CHECK: %nan = fdiv float %x, %y{{$}}
; CHECK: %beyond = fdiv float %x, %y{{$}}
define float @fdiv_odd_accuracies(float %x, float %y) {
  %negative = call float @llvm.fpbuiltin.fdiv.f32(float %x, float %y) #2
  %nan = call float @llvm.fpbuiltin.fdiv.f32(float %x, float %y) #3
  %beyond = call float @llvm.fpbuiltin.fdiv.f32(float %x, float %y) #4
  %a = fadd float %negative, %nan
  %b = fadd float %a, %beyond
  ret float %b
}

; CHECK-LABEL: define float @untouched(
; CHECK-NEXT: fadd float %x, 1.000000e+00
define float @untouched(float %x) {
  %r = fadd float %x, 1.0
  ret float %r
}

; CHECK-NOT: llvm.fpbuiltin.{{.*}}(
; CHECK: [[HALF]] = !{float 5.000000e-01}
; CHECK: [[TWO]] = !{float 2.500000e+00}

attributes #0 = { "fpbuiltin-max-error"="0.5" }
attributes #1 = { "fpbuiltin-max-error"="2.5" }
attributes #2 = { "fpbuiltin-max-error"="-1" }
attributes #3 = { "fpbuiltin-max-error"="nan" }
attributes #4 = { "fpbuiltin-max-error"="1e300" }
