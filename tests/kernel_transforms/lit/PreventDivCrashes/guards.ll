; Every integer division and remainder divides by 1 where its divisor is 0
; or, signed, where it computes INT_MIN / -1; lane by lane for vectors.
; Constant unsigned divisors fold to themselves; floating division and
; functions without division are left alone.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-prevent-div-crashes %s | FileCheck %s

target triple = "x86_64-pc-linux"

; CHECK-LABEL: define i32 @sdiv(
; CHECK: %IsDivisorNegOne = icmp eq i32 %d, -1
; CHECK: %IsDividendMinInt = icmp eq i32 %x, -2147483648
; CHECK: %IsIntegerOverflow = and i1 %IsDivisorNegOne, %IsDividendMinInt
; CHECK: %IsDivisorZero = icmp eq i32 %d, 0
; CHECK: %IsDivisorBad = or i1 %IsIntegerOverflow, %IsDivisorZero
; CHECK: %NewDivisor = select i1 %IsDivisorBad, i32 1, i32 %d
; CHECK: sdiv i32 %x, %NewDivisor
define i32 @sdiv(i32 %x, i32 %d) {
  %r = sdiv i32 %x, %d
  ret i32 %r
}

; CHECK-LABEL: define i64 @urem(
; CHECK-NOT: IsDivisorNegOne
; CHECK: %IsDivisorZero = icmp eq i64 %d, 0
; CHECK: %IsDivisorBad = or i1 false, %IsDivisorZero
; CHECK: %NewDivisor = select i1 %IsDivisorBad, i64 1, i64 %d
; CHECK: urem i64 %x, %NewDivisor
define i64 @urem(i64 %x, i64 %d) {
  %r = urem i64 %x, %d
  ret i64 %r
}

; CHECK-LABEL: define <4 x i32> @srem_vector(
; CHECK: %IsDivisorNegOne = icmp eq <4 x i32> %d, splat (i32 -1)
; CHECK: %IsDividendMinInt = icmp eq <4 x i32> %x, splat (i32 -2147483648)
; CHECK: %IsIntegerOverflow = and <4 x i1>
; CHECK: %IsDivisorZero = icmp eq <4 x i32> %d, zeroinitializer
; CHECK: %IsDivisorBad = or <4 x i1>
; CHECK: %NewDivisor = select <4 x i1> %IsDivisorBad, <4 x i32> splat (i32 1), <4 x i32> %d
; CHECK: srem <4 x i32> %x, %NewDivisor
define <4 x i32> @srem_vector(<4 x i32> %x, <4 x i32> %d) {
  %r = srem <4 x i32> %x, %d
  ret <4 x i32> %r
}

; CHECK-LABEL: define i32 @constant_divisors(
; CHECK-NEXT: %u = udiv i32 %x, 7
; CHECK-NEXT: %IsDividendMinInt = icmp eq i32 %x, -2147483648
; CHECK: %s = sdiv i32 %x, %NewDivisor
define i32 @constant_divisors(i32 %x) {
  %u = udiv i32 %x, 7
  %s = sdiv i32 %x, -1
  %r = add i32 %u, %s
  ret i32 %r
}

; CHECK-LABEL: define float @untouched(
; CHECK-NEXT: %r = fdiv float %x, %d
; CHECK-NEXT: ret float %r
define float @untouched(float %x, float %d) {
  %r = fdiv float %x, %d
  ret float %r
}
