; Remainders of integral values become integer remainders when both ranges
; fit in 64 bits, cannot be NaN or infinite and the divisor cannot be zero.
; RUN: zemyx-opt -S -passes=frem-to-int-rem %s | FileCheck %s

; The sign of a zero result comes from the dividend: frem(-4, 2) is -0.
; CHECK-LABEL: define float @int32_by_positive(
; CHECK: %[[A:.*]] = fptosi float %x to i64
; CHECK-NEXT: %[[B:.*]] = fptosi float %y to i64
; CHECK-NEXT: %[[R:.*]] = srem i64 %[[A]], %[[B]]
; CHECK-NEXT: %[[F:.*]] = sitofp i64 %[[R]] to float
; CHECK-NEXT: %r = call float @llvm.copysign.f32(float %[[F]], float %x)
; CHECK-NOT: frem
define float @int32_by_positive(i32 %a, i32 %b) {
  %m = and i32 %b, 1023
  %d = add nuw nsw i32 %m, 1
  %x = sitofp i32 %a to float
  %y = sitofp i32 %d to float
  %r = frem float %x, %y
  ret float %r
}

; nsz: no sign restored. A constant divisor.
; CHECK-LABEL: define double @nsz_constant(
; CHECK: srem i64
; CHECK-NOT: copysign
; CHECK: ret double
define double @nsz_constant(i32 %a) {
  %x = sitofp i32 %a to double
  %r = frem nsz double %x, 3.0
  ret double %r
}

; Refusals, each for its own reason.
; CHECK-LABEL: define void @refused(
; CHECK-NOT: srem
; CHECK: ret void
define void @refused(i32 %a, i32 %b, i64 %l, float %f, ptr %out, i1 %c) {
  %x = sitofp i32 %a to float
  %y = sitofp i32 %b to float
  ; the divisor may be zero
  %r0 = frem float %x, %y
  store volatile float %r0, ptr %out
  ; the dividend's range reaches 2^63
  %big = sitofp i64 %l to float
  %r1 = frem float %big, 3.0
  store volatile float %r1, ptr %out
  ; not known to be integral
  %r2 = frem float %f, 3.0
  store volatile float %r2, ptr %out
  ; INT64_MIN may meet -1
  %half = ashr i64 %l, 1
  %min = or i64 %half, -9223372036854775808
  %dividend = sitofp i64 %min to double
  %r3 = frem double %dividend, -1.0
  store volatile double %r3, ptr %out
  ; an undefined divisor may be zero although it merges away in a phi
  br i1 %c, label %t, label %j
t:
  br label %j
j:
  %u = phi float [ 3.0, %t ], [ undef, %0 ]
  %r4 = frem float %x, %u
  store volatile float %r4, ptr %out
  ; vectors are left alone
  %v = insertelement <2 x float> poison, float %x, i64 0
  %r5 = frem <2 x float> %v, <float 3.0, float 3.0>
  store volatile <2 x float> %r5, ptr %out
  ret void
}

; The dividend excludes INT64_MIN, so a divisor of -1 is fine; the
; fast-math promise of no NaNs on a product that may be NaN is not taken.
; CHECK-LABEL: define void @guards(
; CHECK: srem i64
; CHECK: frem nnan float
; CHECK: ret void
define void @guards(i64 %l, i32 %a, ptr %out) {
  %half = ashr i64 %l, 1
  %x = sitofp i64 %half to double
  %r = frem double %x, -1.0
  store volatile double %r, ptr %out
  %f = sitofp i32 %a to float
  %sq = fmul float %f, %f
  %sq2 = fmul float %sq, %sq
  %sq3 = fmul float %sq2, %sq2
  %inf0 = fmul float %sq3, 0.0
  %r2 = frem nnan float %inf0, 3.0
  store volatile float %r2, ptr %out
  ret void
}

; A remainder of a remainder: both go.
; CHECK-LABEL: define float @chain(
; CHECK: srem
; CHECK: srem
; CHECK-NOT: frem
define float @chain(i16 %a) {
  %x = sitofp i16 %a to float
  %r = frem float %x, 7.0
  %s = frem float %r, 3.0
  ret float %s
}
