; Address computations become one subscript call per array dimension,
; with the GEPs that reach the innermost element type between them; ones
; with nothing to gain (structure or all-zero indices only, or not in
; bounds) stay.
;
; RUN: zemyx-opt -S -passes=convert-to-subscript %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

%S = type { i32, [4 x float] }

@table = global [8 x i32] zeroinitializer

; CHECK-LABEL: define ptr @flat(
; CHECK-NEXT: %g = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(float) %p, i64 %i, i64 0)
; CHECK-NEXT: ret ptr %g
define ptr @flat(ptr %p, i64 %i) {
  %g = getelementptr inbounds float, ptr %p, i64 %i
  ret ptr %g
}

; CHECK-LABEL: define ptr @matrix(
; CHECK-NEXT: %[[FIRST:.*]] = getelementptr inbounds [10 x [20 x double]], ptr %p, i64 0, i64 0, i64 0
; CHECK-NEXT: %[[R2:.*]] = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 2, i64 0, i64 1600, ptr elementtype(double) %[[FIRST]], i64 0, i64 0)
; CHECK-NEXT: %[[R1:.*]] = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 1, i64 0, i64 160, ptr elementtype(double) %[[R2]], i64 %i, i64 0)
; CHECK-NEXT: %g = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 8, ptr elementtype(double) %[[R1]], i64 %j, i64 0)
define ptr @matrix(ptr %p, i64 %i, i64 %j) {
  %g = getelementptr inbounds [10 x [20 x double]], ptr %p, i64 0, i64 %i, i64 %j
  ret ptr %g
}

; CHECK-LABEL: define ptr @field(
; CHECK-NEXT: %g = getelementptr inbounds %S, ptr %p, i64 0, i32 1
define ptr @field(ptr %p) {
  %g = getelementptr inbounds %S, ptr %p, i64 0, i32 1
  ret ptr %g
}

; CHECK-LABEL: define ptr @element_field(
; CHECK-NEXT: %[[K:.*]] = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 20, ptr elementtype(%S) %p, i64 %k, i64 0)
; CHECK-NEXT: %g = getelementptr inbounds %S, ptr %[[K]], i64 0, i32 1
define ptr @element_field(ptr %p, i64 %k) {
  %g = getelementptr inbounds %S, ptr %p, i64 %k, i32 1
  ret ptr %g
}

; CHECK-LABEL: define ptr @field_element(
; CHECK-NEXT: %[[K:.*]] = call ptr {{.*}}(i8 0, i64 0, i64 20, ptr elementtype(%S) %p, i64 %k, i64 0)
; CHECK-NEXT: %[[ROW:.*]] = getelementptr inbounds %S, ptr %[[K]], i64 0, i32 1, i64 0
; CHECK-NEXT: %g = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i32.i64(i8 0, i64 0, i64 4, ptr elementtype(float) %[[ROW]], i32 %m, i64 0)
define ptr @field_element(ptr %p, i64 %k, i32 %m) {
  %g = getelementptr inbounds %S, ptr %p, i64 %k, i32 1, i32 %m
  ret ptr %g
}

; The constant expression of the PHI is converted in its incoming block.
; CHECK-LABEL: define ptr @constant_in_phi(
; CHECK: left:
; CHECK-NEXT: %[[ROWS:.*]] = call ptr {{.*}}(i8 1, i64 0, i64 32, ptr elementtype(i32) @table, i64 0, i64 0)
; CHECK-NEXT: %[[ELEMENT:.*]] = call ptr {{.*}}(i8 0, i64 0, i64 4, ptr elementtype(i32) %[[ROWS]], i64 3, i64 0)
; CHECK-NEXT: br label %join
; CHECK: phi ptr [ %[[ELEMENT]], %left ], [ %p, %entry ]
define ptr @constant_in_phi(i1 %c, ptr %p) {
entry:
  br i1 %c, label %left, label %join
left:
  br label %join
join:
  %q = phi ptr [ getelementptr inbounds ([8 x i32], ptr @table, i64 0, i64 3), %left ], [ %p, %entry ]
  ret ptr %q
}

; CHECK-LABEL: define ptr @not_in_bounds(
; CHECK-NEXT: %g = getelementptr float, ptr %p, i64 %i
define ptr @not_in_bounds(ptr %p, i64 %i) {
  %g = getelementptr float, ptr %p, i64 %i
  ret ptr %g
}

; CHECK: declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64) #[[ATTRS:[0-9]+]]
; CHECK: attributes #[[ATTRS]] = { nounwind speculatable willreturn memory(none) }
