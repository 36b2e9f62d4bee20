; Converting to subscripts and lowering them again computes the addresses
; instcombine alone computes (flags aside), also where a GEP steps by an
; allocation size larger than the type's bits: <3 x float> by 16 bytes,
; x86_fp80 by 16.
;
; RUN: zemyx-opt -disable-output -passes='instcombine,print<scalar-evolution>' %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -disable-output -passes='convert-to-subscript,lower-subscript,instcombine,print<scalar-evolution>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

%S = type { i32, [4 x float] }

; CHECK-LABEL: Classifying expressions for: @vectors
; CHECK: %g = getelementptr
; CHECK-NEXT: -->  ((16 * %i){{(<nsw>)?}} + %p)
; CHECK: %h = getelementptr
; CHECK-NEXT: -->  (48 + (128 * %i){{(<nsw>)?}} + %p)
define void @vectors(ptr %p, i64 %i, <3 x float> %v) {
  %g = getelementptr inbounds <3 x float>, ptr %p, i64 %i
  store <3 x float> %v, ptr %g, align 16
  %h = getelementptr inbounds [8 x <3 x float>], ptr %p, i64 %i, i64 3
  store <3 x float> %v, ptr %h, align 16
  ret void
}

; CHECK-LABEL: Classifying expressions for: @extended
; CHECK: %g = getelementptr
; CHECK-NEXT: -->  ((16 * %j){{(<nsw>)?}} + (80 * %i){{(<nsw>)?}} + %p)
define void @extended(ptr %p, i64 %i, i64 %j, x86_fp80 %v) {
  %g = getelementptr inbounds [5 x x86_fp80], ptr %p, i64 %i, i64 %j
  store x86_fp80 %v, ptr %g, align 16
  ret void
}

; CHECK-LABEL: Classifying expressions for: @fields
; CHECK: %g = getelementptr
; CHECK-NEXT: -->  (4 + (4 * (sext i32 %m to i64)){{(<nsw>)?}} + (20 * %k){{(<nsw>)?}} + %p)
define void @fields(ptr %p, i64 %k, i32 %m, float %v) {
  %g = getelementptr inbounds %S, ptr %p, i64 %k, i32 1, i32 %m
  store float %v, ptr %g, align 4
  ret void
}
