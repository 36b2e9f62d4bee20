; A mad the program defines itself is its own function, not the library's:
; its calls stay. A chain whose float mad the program defines (or declares
; with another type) is computed with the fused multiply-add itself.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-half-mad-promotion %s | FileCheck %s

target triple = "x86_64-pc-linux"

define half @_Z3madDhDhDh(half %a, half %b, half %c) {
  ret half %a
}

declare <2 x half> @_Z3madDv2_DhS_S_(<2 x half>, <2 x half>, <2 x half>)
declare <4 x half> @_Z3madDv4_DhS_S_(<4 x half>, <4 x half>, <4 x half>)

define <2 x float> @_Z3madDv2_fS_S_(<2 x float> %a, <2 x float> %b, <2 x float> %c) {
  ret <2 x float> %a
}

declare <4 x float> @_Z3madDv4_fS_S_(<4 x float>, <4 x float>)

; CHECK-LABEL: define half @own(
; CHECK-NEXT: %m1 = call half @_Z3madDhDhDh(half %a, half %a, half %a)
; CHECK-NEXT: %m2 = call half @_Z3madDhDhDh(half %m1, half %a, half %a)
define half @own(half %a) {
  %m1 = call half @_Z3madDhDhDh(half %a, half %a, half %a)
  %m2 = call half @_Z3madDhDhDh(half %m1, half %a, half %a)
  ret half %m2
}

; CHECK-LABEL: define <2 x half> @own_float(
; CHECK: %m1 = call <2 x float> @llvm.fma.v2f32(
; CHECK-NEXT: %m2 = call <2 x float> @llvm.fma.v2f32(<2 x float> %m1,
define <2 x half> @own_float(<2 x half> %a) {
  %m1 = call <2 x half> @_Z3madDv2_DhS_S_(<2 x half> %a, <2 x half> %a, <2 x half> %a)
  %m2 = call <2 x half> @_Z3madDv2_DhS_S_(<2 x half> %m1, <2 x half> %a, <2 x half> %a)
  ret <2 x half> %m2
}

; CHECK-LABEL: define <4 x half> @other_type(
; CHECK: %m1 = call <4 x float> @llvm.fma.v4f32(
; CHECK-NEXT: %m2 = call <4 x float> @llvm.fma.v4f32(<4 x float> %m1,
define <4 x half> @other_type(<4 x half> %a) {
  %m1 = call <4 x half> @_Z3madDv4_DhS_S_(<4 x half> %a, <4 x half> %a, <4 x half> %a)
  %m2 = call <4 x half> @_Z3madDv4_DhS_S_(<4 x half> %m1, <4 x half> %a, <4 x half> %a)
  ret <4 x half> %m2
}
