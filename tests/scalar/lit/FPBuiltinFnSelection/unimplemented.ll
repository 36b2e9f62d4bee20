; Calls no implementation fits fail the build with the errors' texts,
; naming the function and the call; the pass goes on over the others.
;
; RUN: not zemyx-opt -mcpu=x86-64-v3 -passes=fpbuiltin-fn-selection -disable-output %s 2>&1 \
; RUN:   | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare float @llvm.fpbuiltin.sin.f32(float)
declare float @llvm.fpbuiltin.fadd.f32(float, float)
declare float @llvm.fpbuiltin.fmul.f32(float)

; CHECK-DAG: error: Unexpected fpbuiltin requiring 0.5 max error. (in function 'sin_half_ulp': %r = call float @llvm.fpbuiltin.sin.f32(float %x) #0)
define float @sin_half_ulp(float %x) {
  %r = call float @llvm.fpbuiltin.sin.f32(float %x) #0
  ret float %r
}

; CHECK-DAG: error: llvm.fpbuiltin.sin.f32 was called with required accuracy = 4 but no suitable implementation was found. (in function 'sin_four_ulps':
define float @sin_four_ulps(float %x) {
  %r = call float @llvm.fpbuiltin.sin.f32(float %x) #1
  ret float %r
}

; CHECK-DAG: error: llvm.fpbuiltin.sin.f32 was called with required accuracy = (none) but no suitable implementation was found. (in function 'sin_no_accuracy':
define float @sin_no_accuracy(float %x) {
  %r = call float @llvm.fpbuiltin.sin.f32(float %x)
  ret float %r
}

; CHECK-DAG: error: llvm.fpbuiltin.fadd.f32 was called with unrecognized floating-point attributes. (in function 'unknown_attribute':
define float @unknown_attribute(float %x, float %y) {
  %r = call float @llvm.fpbuiltin.fadd.f32(float %x, float %y) #2
  ret float %r
}

; CHECK-DAG: error: llvm.fpbuiltin.fmul.f32 was called with operands its operation does not take (in function 'one_operand':
define float @one_operand(float %x) {
  %r = call float @llvm.fpbuiltin.fmul.f32(float %x) #0
  ret float %r
}

attributes #0 = { "fpbuiltin-max-error"="0.5" }
attributes #1 = { "fpbuiltin-max-error"="4.0" }
attributes #2 = { "fpbuiltin-max-error"="0.5" "fpbuiltin-rounding"="dynamic" }
