; With denormals flushed, a float fma whose exact result lies in
; [2^-126 - 2^-150, 2^-126) comes out as 0. After every float fma, scalar or
; vector, a zero result is replaced by +-2^-126 where a*b + c, recomputed in
; double, reaches that threshold; the sign is the exact value's. Double and
; half fma and other calls are left alone.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-flushed-fma-fixup %s | FileCheck %s

target triple = "x86_64-pc-linux"

; CHECK-LABEL: define float @scalar(
; CHECK-NEXT: %r = call float @llvm.fma.f32(float %a, float %b, float %c)
; CHECK-NEXT: [[A:%.*]] = fpext float %a to double
; CHECK-NEXT: [[B:%.*]] = fpext float %b to double
; CHECK-NEXT: [[C:%.*]] = fpext float %c to double
; CHECK-NEXT: [[P:%.*]] = fmul double [[A]], [[B]]
; CHECK-NEXT: [[E:%.*]] = fadd double [[P]], [[C]]
; CHECK-NEXT: [[M:%.*]] = call double @llvm.fabs.f64(double [[E]])
; CHECK-NEXT: [[UP:%.*]] = fcmp oge double [[M]], 0x380FFFFFE0000000
; CHECK-NEXT: [[ZERO:%.*]] = fcmp oeq float %r, 0.000000e+00
; CHECK-NEXT: [[S:%.*]] = call double @llvm.copysign.f64(double 0x3810000000000000, double [[E]])
; CHECK-NEXT: [[N:%.*]] = fptrunc double [[S]] to float
; CHECK-NEXT: [[FIX:%.*]] = and i1 [[ZERO]], [[UP]]
; CHECK-NEXT: [[R:%.*]] = select i1 [[FIX]], float [[N]], float %r
; CHECK-NEXT: %u = fadd float [[R]], 1.000000e+00
; CHECK-NEXT: %w = fmul float [[R]], %u
define float @scalar(float %a, float %b, float %c) {
  %r = call float @llvm.fma.f32(float %a, float %b, float %c)
  %u = fadd float %r, 1.0
  %w = fmul float %r, %u
  ret float %w
}

; CHECK-LABEL: define <4 x float> @vector(
; CHECK-NEXT: %r = call <4 x float> @llvm.fma.v4f32(
; CHECK-COUNT-3: fpext <4 x float>
; CHECK: [[E:%.*]] = fadd <4 x double>
; CHECK: fcmp oge <4 x double> {{%.*}}, splat (double 0x380FFFFFE0000000)
; CHECK: fcmp oeq <4 x float> %r, zeroinitializer
; CHECK: call <4 x double> @llvm.copysign.v4f64(<4 x double> splat (double 0x3810000000000000), <4 x double> [[E]])
; CHECK: [[R:%.*]] = select <4 x i1> {{%.*}}, <4 x float> {{%.*}}, <4 x float> %r
; CHECK-NEXT: ret <4 x float> [[R]]
define <4 x float> @vector(<4 x float> %a, <4 x float> %b, <4 x float> %c) {
  %r = call <4 x float> @llvm.fma.v4f32(<4 x float> %a, <4 x float> %b, <4 x float> %c)
  ret <4 x float> %r
}

; CHECK-LABEL: define double @others(
; CHECK-NEXT: %d = call double @llvm.fma.f64(double %a, double %b, double %c)
; CHECK-NEXT: %h = call half @llvm.fma.f16(half %x, half %x, half %x)
; CHECK-NEXT: %m = call float @llvm.fmuladd.f32(float %f, float %f, float %f)
; CHECK-NEXT: ret double %d
define double @others(double %a, double %b, double %c, half %x, float %f) {
  %d = call double @llvm.fma.f64(double %a, double %b, double %c)
  %h = call half @llvm.fma.f16(half %x, half %x, half %x)
  %m = call float @llvm.fmuladd.f32(float %f, float %f, float %f)
  ret double %d
}
