; On a 32-bit target the transform does nothing.
;
; RUN: zemyx-opt -mcpu=pentium4 -passes=transform-to-libm-sincos-call -enable-approx-func-fp-math \
; RUN:   -zemyx-libvhq-allowed -S %s | FileCheck %s

target triple = "i386-unknown-linux-gnu"

declare void @sincos(double, ptr, ptr)

; CHECK: call void @sincos(double %x, ptr %s, ptr %c)
; CHECK-NOT: __libm_sse2
define void @f(double %x, ptr %s, ptr %c) {
  call void @sincos(double %x, ptr %s, ptr %c)
  ret void
}
