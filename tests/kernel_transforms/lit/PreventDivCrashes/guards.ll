; Every integer division and remainder divides by 1 where its divisor is 0
; or, signed, where it computes INT_MIN / -1; lane by lane for vectors.
; Constant unsigned divisors fold to themselves; floating division and
; functions without division are left alone. A remainder written as
; X - (X / Y) * Y (LLVM's DivRemPairs, for want of a vector
; divide-with-remainder) is a remainder again first: guarded, X / 0 is X and
; that form would give X where X % 0 is 0.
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

; CHECK-LABEL: define <4 x i32> @decomposed_pair(
; CHECK: %q = sdiv <4 x i32> %x.fr, %NewDivisor
; CHECK-NOT: mul
; CHECK: %r.rem = srem <4 x i32> %x.fr, %NewDivisor{{[0-9]+}}
; CHECK-NEXT: %s = add <4 x i32> %q, %r.rem
; CHECK-NOT: mul
; CHECK: ret
define <4 x i32> @decomposed_pair(<4 x i32> %x, <4 x i32> %y) {
  %x.fr = freeze <4 x i32> %x
  %y.fr = freeze <4 x i32> %y
  %q = sdiv <4 x i32> %x.fr, %y.fr
  %m = mul <4 x i32> %q, %y.fr
  %r = sub <4 x i32> %x.fr, %m
  %s = add <4 x i32> %q, %r
  ret <4 x i32> %s
}

; The quotient only the product read goes with it.
; CHECK-LABEL: define i32 @decomposed_commuted(
; CHECK-NOT: udiv
; CHECK: %ur.rem = urem i32 %a, %NewDivisor
; CHECK-NEXT: ret i32 %ur.rem
define i32 @decomposed_commuted(i32 %a, i32 %b) {
  %u = udiv i32 %a, %b
  %um = mul i32 %b, %u
  %ur = sub i32 %a, %um
  ret i32 %ur
}

; Another dividend, another divisor: products stay.
; CHECK-LABEL: define i32 @not_a_remainder(
; CHECK: %m = mul i32 %q, %y
; CHECK-NEXT: %r = sub i32 %z, %m
; CHECK: %n = mul i32 %q, %z
; CHECK-NEXT: %t = sub i32 %x, %n
define i32 @not_a_remainder(i32 %x, i32 %y, i32 %z) {
  %q = sdiv i32 %x, %y
  %m = mul i32 %q, %y
  %r = sub i32 %z, %m
  %n = mul i32 %q, %z
  %t = sub i32 %x, %n
  %s = add i32 %r, %t
  ret i32 %s
}
