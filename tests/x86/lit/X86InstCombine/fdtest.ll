; Comparisons of the float classification routine "_fdtest" become bit
; tests of the float's pattern, only with the option on the one triple it
; names.
; Never on our Linux triple (fdtest-linux.test).
;
; RUN: llc-22 --load=%plugin -O3 -link-msvc-cpp-runtime-lib -stop-after=x86-inst-combine %s -o - | FileCheck %s
; RUN: llc-22 --load=%plugin -O3 -stop-after=x86-inst-combine %s -o - | FileCheck %s --check-prefix=KEEP

target triple = "x86_64-pc-windows-msvc"

declare i16 @_fdtest(ptr)

; CHECK-LABEL: define i1 @is_nan(
; CHECK-NEXT:    [[L:%.*]] = load i32, ptr %p
; CHECK-NEXT:    [[E:%.*]] = and i32 [[L]], 2139095040
; CHECK-NEXT:    [[EX:%.*]] = icmp eq i32 [[E]], 2139095040
; CHECK-NEXT:    [[F:%.*]] = and i32 [[L]], 8388607
; CHECK-NEXT:    [[FR:%.*]] = icmp ne i32 [[F]], 0
; CHECK-NEXT:    %c = and i1 [[EX]], [[FR]]
; CHECK-NEXT:    ret i1 %c
; KEEP-LABEL: define i1 @is_nan(
; KEEP-NEXT:    call i16 @_fdtest(
define i1 @is_nan(ptr %p) {
  %t = call i16 @_fdtest(ptr %p)
  %c = icmp eq i16 %t, 2
  ret i1 %c
}

; CHECK-LABEL: define i1 @not_finite(
; CHECK:         [[FIN:%.*]] = icmp ne i32 {{%.*}}, 2139095040
; CHECK-NEXT:    %c = xor i1 [[FIN]], true
define i1 @not_finite(ptr %p) {
  %t = call i16 @_fdtest(ptr %p)
  %c = icmp sge i16 %t, 1
  ret i1 %c
}

; CHECK-LABEL: define i1 @not_normal(
; CHECK:         [[N:%.*]] = and i1
; CHECK-NEXT:    %c = xor i1 [[N]], true
define i1 @not_normal(ptr %p) {
  %t = call i16 @_fdtest(ptr %p)
  %c = icmp ne i16 %t, -1
  ret i1 %c
}

; CHECK-LABEL: define i1 @is_infinite(
; CHECK:         [[M:%.*]] = and i32 {{%.*}}, 2147483647
; CHECK-NEXT:    %c = icmp eq i32 [[M]], 2139095040
define i1 @is_infinite(ptr %p) {
  %t = call i16 @_fdtest(ptr %p)
  %c = icmp eq i16 %t, 1
  ret i1 %c
}

; Zero is no answer the rewrite knows.
; CHECK-LABEL: define i1 @is_zero(
; CHECK-NEXT:    call i16 @_fdtest(
define i1 @is_zero(ptr %p) {
  %t = call i16 @_fdtest(ptr %p)
  %c = icmp eq i16 %t, 0
  ret i1 %c
}
