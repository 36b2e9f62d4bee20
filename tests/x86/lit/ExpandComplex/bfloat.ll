; A complex type without a run-time routine fails the build, naming the
; call and its function; the call is left as it was.
;
; RUN: not zemyx-opt -passes=expand-complex -S %s 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare <2 x bfloat> @llvm.zemyx.complex.fdiv.v2bf16(<2 x bfloat>, <2 x bfloat>)

; CHECK: error: Cannot find libcall for intrinsic (in function 'f': %r = call <2 x bfloat> @llvm.zemyx.complex.fdiv.v2bf16
; CHECK: define <2 x bfloat> @f(
; CHECK-NEXT: %r = call <2 x bfloat> @llvm.zemyx.complex.fdiv.v2bf16
define <2 x bfloat> @f(<2 x bfloat> %x, <2 x bfloat> %y) {
  %r = call <2 x bfloat> @llvm.zemyx.complex.fdiv.v2bf16(<2 x bfloat> %x, <2 x bfloat> %y)
  ret <2 x bfloat> %r
}
