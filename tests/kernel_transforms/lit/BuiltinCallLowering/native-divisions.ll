; native_recip and native_divide of float and double, scalars and vectors,
; become the division the library computes; calls of another shape, and a
; function of the name that the module defines, stay calls.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-builtin-call-to-inst %s | FileCheck %s

declare float @_Z12native_recipf(float)
declare <16 x float> @_Z12native_recipDv16_f(<16 x float>)
declare <3 x double> @_Z12native_recipDv3_d(<3 x double>)
declare float @_Z13native_divideff(float, float)
declare <8 x float> @_Z13native_divideDv8_fS_(<8 x float>, <8 x float>)
declare <2 x double> @_Z13native_divideDv2_dS_(<2 x double>, <2 x double>)
declare half @_Z12native_recipDh(half)
declare float @_Z12native_recipDv2_f(<2 x float>)

define float @_Z13native_divideDv4_fS_(float %x, float %y) {
  %r = fdiv float %y, %x
  ret float %r
}

; CHECK-LABEL: define void @k(
; CHECK-NEXT: %r1 = fdiv float 1.000000e+00, %x
; CHECK-NEXT: %r16 = fdiv <16 x float> splat (float 1.000000e+00), %v16
; CHECK-NEXT: %rd3 = fdiv <3 x double> splat (double 1.000000e+00), %d3
; CHECK-NEXT: %q1 = fdiv float %x, %y
; CHECK-NEXT: %q8 = fdiv fast <8 x float> %v8, %w8
; CHECK-NEXT: %qd2 = fdiv arcp <2 x double> %d2, %e2
; CHECK-NEXT: %h = call half @_Z12native_recipDh(half %hx)
; CHECK-NEXT: %odd = call float @_Z12native_recipDv2_f(<2 x float> %v2)
; CHECK-NEXT: %own = call float @_Z13native_divideDv4_fS_(float %x, float %y)
define void @k(ptr %out, float %x, float %y, <16 x float> %v16, <3 x double> %d3,
               <8 x float> %v8, <8 x float> %w8, <2 x double> %d2, <2 x double> %e2,
               half %hx, <2 x float> %v2) {
  %r1 = call float @_Z12native_recipf(float %x)
  %r16 = call <16 x float> @_Z12native_recipDv16_f(<16 x float> %v16)
  %rd3 = call <3 x double> @_Z12native_recipDv3_d(<3 x double> %d3)
  %q1 = call float @_Z13native_divideff(float %x, float %y)
  %q8 = call fast <8 x float> @_Z13native_divideDv8_fS_(<8 x float> %v8, <8 x float> %w8)
  %qd2 = call arcp <2 x double> @_Z13native_divideDv2_dS_(<2 x double> %d2, <2 x double> %e2)
  %h = call half @_Z12native_recipDh(half %hx)
  %odd = call float @_Z12native_recipDv2_f(<2 x float> %v2)
  %own = call float @_Z13native_divideDv4_fS_(float %x, float %y)
  store volatile float %r1, ptr %out
  store volatile <16 x float> %r16, ptr %out
  store volatile <3 x double> %rd3, ptr %out
  store volatile float %q1, ptr %out
  store volatile <8 x float> %q8, ptr %out
  store volatile <2 x double> %qd2, ptr %out
  store volatile half %h, ptr %out
  store volatile float %odd, ptr %out
  store volatile float %own, ptr %out
  ret void
}
