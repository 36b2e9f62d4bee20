; Scalar math calls and intrinsics.
; - llvm.sin.f64 with default attributes resolves to "sin": it stays.
; - "sin" asking for arch-consistency becomes "__bwr_sin".
; - "sinf" with "zor-use-kvlm" and high precision becomes a 1-lane call of
;   the high vector-math entry point, under the tier's convention.
; - With static dispatch of libm forced to AVX2, "sin" takes the avx2
;   column of the libm table.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='uvk-trans<fixture-catalogue>' -static-dispatch-libm \
; RUN:   -force-dispatch-mathlib-to=AVX2 -S %s | FileCheck %s --check-prefix=FORCE
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -zemyx-enable-kvlm=false \
; RUN:   -S %s | FileCheck %s --check-prefix=NOKVLM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s --check-prefix=CC3
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='uvk-trans<fixture-catalogue>' -static-dispatch-libm \
; RUN:   -force-dispatch-mathlib-to=AVX2 -S %s | FileCheck %s --check-prefix=CC4

target triple = "x86_64-unknown-linux-gnu"

declare double @llvm.sin.f64(double)
declare double @sin(double)
declare float @sinf(float)

; CHECK-LABEL: define double @intrinsic(
; CHECK: call double @llvm.sin.f64(double %x)
define double @intrinsic(double %x) {
  %r = call double @llvm.sin.f64(double %x)
  ret double %r
}

; CHECK-LABEL: define double @reproducible(
; CHECK: call double @__bwr_sin(double %x)
define double @reproducible(double %x) {
  %r = call double @sin(double %x) #0
  ret double %r
}

; CHECK-LABEL: define float @one_lane(
; CHECK: [[V:%.*]] = insertelement <1 x float> poison, float %x, i64 0
; CHECK: [[C:%.*]] = call cc216 <1 x float> @__kvlm_sinf1_ha_a3(<1 x float> [[V]])
; CHECK: %r = extractelement <1 x float> [[C]], i64 0
; CHECK: ret float %r
; NOKVLM-LABEL: define float @one_lane(
; NOKVLM: call float @sinf(float %x)
define float @one_lane(float %x) {
  %r = call float @sinf(float %x) #1
  ret float %r
}

; FORCE-LABEL: define double @dispatched(
; FORCE: call double @__libm_sin_a3(double %x)
; CHECK-LABEL: define double @dispatched(
; CHECK: call double @sin(double %x)
define double @dispatched(double %x) {
  %r = call double @sin(double %x)
  ret double %r
}

; Constrained calls are left alone.
; CHECK-LABEL: define double @strict(
; CHECK: call double @sin(double %x) #[[STRICT:[0-9]+]]
define double @strict(double %x) strictfp {
  %r = call double @sin(double %x) #2
  ret double %r
}

; CHECK: declare cc216 <1 x float> @__kvlm_sinf1_ha_a3(<1 x float>)

attributes #0 = { "zor-arch-consistency"="true" }
attributes #1 = { "zor-use-kvlm"="true" "zor-precision"="high" }
attributes #2 = { strictfp "zor-arch-consistency"="true" }

; CC3-NOT: {{cc21[2-57-9]|cc22[0-2]}}
; CC4-NOT: {{cc21[2-68-9]|cc22[0-2]}}
