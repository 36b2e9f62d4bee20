; Subscript calls become pointer arithmetic: an element GEP when the
; constant stride is a multiple of the element's allocation size, a byte
; GEP otherwise (also for an element of size 0 or of unknown size,
; whatever the call promises), the base for a zero stride; distribute-point
; directives go. The index difference and the product are no-signed-wrap (an
; in-bounds address lies within the index range of its base). With
; "enable-subscript-lowering" off nothing changes.
;
; RUN: zemyx-opt -S -passes=lower-subscript %s | FileCheck %s
; RUN: zemyx-opt -S -passes=lower-subscript -enable-subscript-lowering=false %s | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

%opaque = type opaque

declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare ptr @llvm.zemyx.subscript.p0.i32.i64.p0.i32.i64(i8, i32, i64, ptr, i32, i64)
declare <4 x ptr> @llvm.zemyx.subscript.v4p0.i64.i64.p0.v4i64.i64(i8, i64, i64, ptr, <4 x i64>, i64)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define ptr @element_stride(
; CHECK-NEXT: %[[REL:.*]] = sub nsw i64 %i, 1
; CHECK-NEXT: %[[SCALED:.*]] = mul nsw i64 %[[REL]], 2
; CHECK-NEXT: %q = getelementptr inbounds float, ptr %p, i64 %[[SCALED]]
; OFF: call ptr @llvm.zemyx.subscript
define ptr @element_stride(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 1, i64 8, ptr elementtype(float) %p, i64 %i, i64 0)
  ret ptr %q
}

; CHECK-LABEL: define ptr @unit_stride(
; CHECK-NEXT: %q = getelementptr inbounds float, ptr %p, i64 %i
define ptr @unit_stride(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(float) %p, i64 %i, i64 0)
  ret ptr %q
}

; CHECK-LABEL: define ptr @byte_stride(
; CHECK-NEXT: %[[OFFSET:.*]] = mul nsw i64 %i, 6
; CHECK-NEXT: %q = getelementptr inbounds i8, ptr %p, i64 %[[OFFSET]]
define ptr @byte_stride(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 6, ptr elementtype(float) %p, i64 %i, i64 0)
  ret ptr %q
}

; An exact promise the stride breaks, and an empty element: bytes.
; CHECK-LABEL: define ptr @broken_promise(
; CHECK-NEXT: %[[OFFSET:.*]] = mul nsw i64 %i, 6
; CHECK-NEXT: %q = getelementptr inbounds i8, ptr %p, i64 %[[OFFSET]]
define ptr @broken_promise(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 6, ptr elementtype(float) %p, i64 %i, i64 0)
  ret ptr %q
}

; CHECK-LABEL: define ptr @empty_element(
; CHECK-NEXT: %[[OFFSET:.*]] = mul nsw i64 %i, 4
; CHECK-NEXT: %q = getelementptr inbounds i8, ptr %p, i64 %[[OFFSET]]
define ptr @empty_element(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype({}) %p, i64 %i, i64 0)
  ret ptr %q
}

; An element of unknown size: bytes.
; CHECK-LABEL: define ptr @opaque_element(
; CHECK-NEXT: %[[OFFSET:.*]] = mul nsw i64 %i, 8
; CHECK-NEXT: %q = getelementptr inbounds i8, ptr %p, i64 %[[OFFSET]]
define ptr @opaque_element(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 8, ptr elementtype(%opaque) %p, i64 %i, i64 0)
  ret ptr %q
}

; A stride known only at run time: bytes, index and bound widened first.
; CHECK-LABEL: define ptr @variable_stride(
; CHECK-NEXT: %[[I:.*]] = sext i32 %i to i64
; CHECK-NEXT: %[[LB:.*]] = sext i32 %lb to i64
; CHECK-NEXT: %[[REL:.*]] = sub nsw i64 %[[I]], %[[LB]]
; CHECK-NEXT: %[[OFFSET:.*]] = mul nsw i64 %[[REL]], %stride
; CHECK-NEXT: %q = getelementptr inbounds i8, ptr %p, i64 %[[OFFSET]]
define ptr @variable_stride(ptr %p, i32 %lb, i64 %stride, i32 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i32.i64.p0.i32.i64(i8 0, i32 %lb, i64 %stride, ptr elementtype(i32) %p, i32 %i, i64 0)
  ret ptr %q
}

; CHECK-LABEL: define ptr @zero_stride(
; CHECK-NEXT: ret ptr %p
define ptr @zero_stride(ptr %p, i64 %i) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 0, ptr elementtype(double) %p, i64 %i, i64 0)
  ret ptr %q
}

; CHECK-LABEL: define <4 x ptr> @vector_index(
; CHECK-NEXT: %[[BASES:.*]] = insertelement <4 x ptr> poison, ptr %p, i64 0
; CHECK-NEXT: %[[SPLAT:.*]] = shufflevector <4 x ptr> %[[BASES]], <4 x ptr> poison, <4 x i32> zeroinitializer
; CHECK-NEXT: %q = getelementptr inbounds double, <4 x ptr> %[[SPLAT]], <4 x i64> %i
define <4 x ptr> @vector_index(ptr %p, <4 x i64> %i) {
  %q = call <4 x ptr> @llvm.zemyx.subscript.v4p0.i64.i64.p0.v4i64.i64(i8 0, i64 0, i64 8, ptr elementtype(double) %p, <4 x i64> %i, i64 0)
  ret <4 x ptr> %q
}

; Two dimensions, the outer call the inner one's base.
; CHECK-LABEL: define ptr @two_dimensions(
; CHECK-NEXT: %[[ROW:.*]] = mul nsw i64 %i, 20
; CHECK-NEXT: %row = getelementptr inbounds double, ptr %p, i64 %[[ROW]]
; CHECK-NEXT: %q = getelementptr inbounds double, ptr %row, i64 %j
define ptr @two_dimensions(ptr %p, i64 %i, i64 %j) {
  %row = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 1, i64 0, i64 160, ptr elementtype(double) %p, i64 %i, i64 0)
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 8, ptr elementtype(double) %row, i64 %j, i64 0)
  ret ptr %q
}

; CHECK-LABEL: define void @distribute_point(
; CHECK-NEXT: store i32 0, ptr %p
; CHECK-NEXT: ret void
; OFF-LABEL: define void @distribute_point(
; OFF-NEXT: call token @llvm.directive.region.entry() [ "DIR.PRAGMA.DISTRIBUTE_POINT"() ]
define void @distribute_point(ptr %p) {
  %t = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.DISTRIBUTE_POINT"() ]
  store i32 0, ptr %p
  call void @llvm.directive.region.exit(token %t) [ "DIR.PRAGMA.END.DISTRIBUTE_POINT"() ]
  ret void
}
