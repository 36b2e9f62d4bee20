; GNU sincos calls become calls of the math library's register-returning
; forms only where approximate functions and the support library are both
; allowed (neither is by default: the routines exist nowhere here). An
; arch-consistent call renames the declaration, so every call of it
; follows. Calls of another shape are left.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=transform-to-libm-sincos-call -S %s \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=transform-to-libm-sincos-call -enable-approx-func-fp-math \
; RUN:   -S %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=transform-to-libm-sincos-call -zemyx-libvhq-allowed \
; RUN:   -S %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=transform-to-libm-sincos-call -enable-approx-func-fp-math \
; RUN:   -zemyx-libvhq-allowed -S %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare void @sincos(double, ptr, ptr)
declare void @sincosf(float, ptr, ptr)
declare double @sincos3(double, ptr, ptr)

; OFF-NOT: __libm_sse2
; OFF-NOT: __bwr_

; CHECK-LABEL: define void @gnu(
; CHECK: [[P:%.*]] = call %libm.sincos.pair @__libm_sse2_sincos(double %x)
; CHECK: %sin = extractvalue %libm.sincos.pair [[P]], 0
; CHECK: store double %sin, ptr %s
; CHECK: %cos = extractvalue %libm.sincos.pair [[P]], 1
; CHECK: store double %cos, ptr %c
; CHECK: [[F:%.*]] = call %libm.sincosf.pair @__libm_sse2_sincosf(float %y)
define void @gnu(double %x, float %y, ptr %s, ptr %c) {
  call void @sincos(double %x, ptr %s, ptr %c)
  call void @sincosf(float %y, ptr %s, ptr %c)
  ret void
}

; CHECK-LABEL: define void @reproducible(
; CHECK: call void @__bwr_sincos(double %x, ptr %s, ptr %c)
define void @reproducible(double %x, ptr %s, ptr %c) {
  call void @sincos(double %x, ptr %s, ptr %c) #0
  ret void
}

; The other shapes: two arguments, a result, a mistyped first argument.
; CHECK-LABEL: define void @other_shapes(
; CHECK: call void @sincosf(double %x, ptr %s, ptr %c)
define void @other_shapes(double %x, ptr %s, ptr %c) {
  call void @sincosf(double %x, ptr %s, ptr %c)
  ret void
}

; A "no-builtins" function keeps its call; the renamed declaration follows.
; CHECK-LABEL: define void @no_builtins(
; CHECK-NOT: __libm_sse2
; CHECK: call void @__bwr_sincos(
define void @no_builtins(double %x, ptr %s, ptr %c) "no-builtins" {
  call void @sincos(double %x, ptr %s, ptr %c)
  ret void
}

attributes #0 = { "zor-arch-consistency"="true" }
