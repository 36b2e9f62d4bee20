; Zero fills (0, -0.0) stay: the matrix code generator zeroes a tile. Any
; other fill becomes a zero fill "mat.init" and a loop over the work-item's
; slice, left at once when the length is 0 or less; the fill's users see
; the loop's "mat". A value behind a pointer is loaded once, before the loop.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-fill %s | FileCheck %s
; RUN: zemyx-opt -disable-output -passes=sycl-kernel-resolve-matrix-fill,verify %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float, i32, i32, metadata, metadata)
declare <256 x i16> @llvm.experimental.matrix.fill.v256i16.p0(ptr, i32, i32, metadata, metadata)
declare <256 x i8> @llvm.experimental.matrix.fill.v256i8.i8(i8, i32, i32, metadata, metadata)
declare void @use(<256 x float>)

; CHECK-LABEL: define void @zeros(
; CHECK-NEXT: call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 0.000000e+00,
; CHECK-NEXT: call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float -0.000000e+00,
; CHECK-NEXT: call <256 x i8> @llvm.experimental.matrix.fill.v256i8.i8(i8 0,
; CHECK-NOT: matrix.fill.slice.loop
define void @zeros() {
  %a = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 0.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %b = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float -0.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %c = call <256 x i8> @llvm.experimental.matrix.fill.v256i8.i8(i8 0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.a")
  call void @use(<256 x float> %a)
  call void @use(<256 x float> %b)
  ret void
}

; CHECK-LABEL: define void @one(
; CHECK-NEXT: entry:
; CHECK-NEXT: %mat.init = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 0.000000e+00, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; CHECK-NEXT: %slice.length = call i64 @llvm.experimental.matrix.wi.slice.length.v256f32(<256 x float> %mat.init, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; CHECK-NEXT: br label %matrix.fill.slice.loop.header
; CHECK: matrix.fill.slice.loop.header:
; CHECK-NEXT: %element.index = phi i64 [ 0, %entry ], [ %element.index.inc, %matrix.fill.slice.loop ]
; CHECK-NEXT: %mat = phi <256 x float> [ %mat.init, %entry ], [ %mat.update, %matrix.fill.slice.loop ]
; CHECK-NEXT: [[IN:%.*]] = icmp slt i64 %element.index, %slice.length
; CHECK-NEXT: br i1 [[IN]], label %matrix.fill.slice.loop, label %matrix.fill.slice.loop.end
; CHECK: matrix.fill.slice.loop:
; CHECK-NEXT: %mat.update = call <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float> %mat, i32 16, i32 16, float 1.000000e+00, i64 %element.index, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; CHECK-NEXT: %element.index.inc = add nuw i64 %element.index, 1
; CHECK-NEXT: br label %matrix.fill.slice.loop.header
; CHECK: matrix.fill.slice.loop.end:
; CHECK-NEXT: call void @use(<256 x float> %mat)
; CHECK-NEXT: call void @use(<256 x float> %mat)
define void @one() {
entry:
  %m = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 1.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @use(<256 x float> %m)
  call void @use(<256 x float> %m)
  ret void
}

; CHECK-LABEL: define <256 x i16> @through_pointer(
; CHECK: %loaded.fill.data = load i16, ptr %p, align 2
; CHECK-NEXT: %mat.init = call <256 x i16> @llvm.experimental.matrix.fill.v256i16.i16(i16 0,
; CHECK-NOT: load i16
; CHECK: call <256 x i16> @llvm.experimental.matrix.wi.slice.insertelement.v256i16.i64(<256 x i16> %mat, i32 8, i32 32, i16 %loaded.fill.data, i64 %element.index,
define <256 x i16> @through_pointer(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.fill.v256i16.p0(ptr %p, i32 8, i32 32, metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <256 x i16> %m
}

; A non-constant value inside a loop, and a fill no path reaches, are
; lowered like any other (the verifier run above checks them).
; CHECK-LABEL: define void @in_loop(
; CHECK: matrix.fill.slice.loop.end:
; CHECK-NEXT: call void @use(<256 x float> %mat)
; CHECK-LABEL: define void @unreachable(
; CHECK: dead:
; CHECK: matrix.fill.slice.loop.header:
define void @in_loop(float %x, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %v = sitofp i32 %i to float
  %m = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float %v, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @use(<256 x float> %m)
  %i.next = add i32 %i, 1
  %done = icmp eq i32 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @unreachable(float %x) optnone noinline {
entry:
  ret void
dead:
  %m = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float %x, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @use(<256 x float> %m)
  ret void
}
