; The work-item view becomes sub-group built-ins: the slice length of a
; 16 x 64 matrix asks for 1024 elements; extract and insert share one
; "rowslice.id"; a coordinate is (row, column) of element lid + S * index,
; a B matrix counted over its packed rows. A fill lowered first is lowered
; through here as well.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-wi-slice %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-fill,sycl-kernel-resolve-matrix-wi-slice %s | FileCheck %s --check-prefix=FILL

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @llvm.experimental.matrix.wi.slice.length.v1024i8(<1024 x i8>, i32, i32, metadata, metadata)
declare float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float>, i32, i32, i64, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float>, i32, i32, float, i64, metadata, metadata)
declare <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v256f32.i64(<256 x float>, i32, i32, i64, metadata, metadata)
declare <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v1024i8.i64(<1024 x i8>, i32, i32, i64, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float, i32, i32, metadata, metadata)

; CHECK-LABEL: define i64 @length(
; CHECK-NEXT: %sg.slice.length = call i64 @get_sub_group_slice_length.(i32 1024)
; CHECK-NEXT: ret i64 %sg.slice.length
define i64 @length(<1024 x i8> %m) {
  %n = call i64 @llvm.experimental.matrix.wi.slice.length.v1024i8(<1024 x i8> %m, i32 16, i32 64, metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret i64 %n
}

; CHECK-LABEL: define <256 x float> @elements(
; CHECK-NEXT: %rowslice.id = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 %i)
; CHECK-NEXT: %extract.elem = call float @sub_group_rowslice_extractelement.f32(i64 %rowslice.id)
; CHECK-NEXT: %twice = fmul float %extract.elem, 2.000000e+00
; CHECK-NEXT: [[ID:%.*]] = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 %i)
; CHECK-NEXT: call void @sub_group_rowslice_insertelement.f32(i64 [[ID]], float %twice)
; CHECK-NEXT: %mat.update = call <256 x float> @sub_group_insert_rowslice_to_matrix.v256f32(i64 [[ID]])
; CHECK-NEXT: ret <256 x float> %mat.update
define <256 x float> @elements(<256 x float> %m, i64 %i) {
  %e = call float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  %twice = fmul float %e, 2.0
  %u = call <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float> %m, i32 16, i32 16, float %twice, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret <256 x float> %u
}

; CHECK-LABEL: define <2 x i32> @coordinate_acc(
; CHECK-NEXT: %sg.size = call i32 @_Z22get_max_sub_group_sizev()
; CHECK-NEXT: %sg.lid = call i32 @_Z22get_sub_group_local_idv()
; CHECK-NEXT: [[I:%.*]] = trunc i64 %i to i32
; CHECK-NEXT: [[SI:%.*]] = mul nuw i32 %sg.size, [[I]]
; CHECK-NEXT: %linear.mat.coord = add nuw i32 %sg.lid, [[SI]]
; CHECK-NEXT: [[ROW:%.*]] = udiv i32 %linear.mat.coord, 16
; CHECK-NEXT: [[COL:%.*]] = urem i32 %linear.mat.coord, 16
; CHECK-NEXT: [[V:%.*]] = insertelement <2 x i32> poison, i32 [[ROW]], i32 0
; CHECK-NEXT: [[C:%.*]] = insertelement <2 x i32> [[V]], i32 [[COL]], i32 1
; CHECK-NEXT: ret <2 x i32> [[C]]
define <2 x i32> @coordinate_acc(<256 x float> %m, i64 %i) {
  %c = call <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret <2 x i32> %c
}

; An 8-bit B matrix of 64 columns: packed rows of 256 elements; the packed
; row and column map back as (row * 4 + column mod 4, column / 4).
; CHECK-LABEL: define <2 x i32> @coordinate_b(
; CHECK: %linear.mat.coord = add nuw i32 %sg.lid,
; CHECK-NEXT: [[PROW:%.*]] = udiv i32 %linear.mat.coord, 256
; CHECK-NEXT: [[PCOL:%.*]] = urem i32 %linear.mat.coord, 256
; CHECK-NEXT: [[R4:%.*]] = mul i32 [[PROW]], 4
; CHECK-NEXT: [[LANE:%.*]] = urem i32 [[PCOL]], 4
; CHECK-NEXT: [[ROW:%.*]] = add i32 [[R4]], [[LANE]]
; CHECK-NEXT: [[COL:%.*]] = udiv i32 [[PCOL]], 4
; CHECK-NEXT: [[V:%.*]] = insertelement <2 x i32> poison, i32 [[ROW]], i32 0
; CHECK-NEXT: insertelement <2 x i32> [[V]], i32 [[COL]], i32 1
define <2 x i32> @coordinate_b(<1024 x i8> %m, i64 %i) {
  %c = call <2 x i32> @llvm.experimental.matrix.wi.element.coordinate.v1024i8.i64(<1024 x i8> %m, i32 16, i32 64, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <2 x i32> %c
}

; FILL-LABEL: define <256 x float> @filled(
; FILL: %sg.slice.length = call i64 @get_sub_group_slice_length.(i32 256)
; FILL: matrix.fill.slice.loop:
; FILL-NEXT: %rowslice.id = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %mat, i32 16, i32 16, i64 %element.index)
; FILL-NEXT: call void @sub_group_rowslice_insertelement.f32(i64 %rowslice.id, float 1.000000e+00)
; FILL-NEXT: %mat.update = call <256 x float> @sub_group_insert_rowslice_to_matrix.v256f32(i64 %rowslice.id)
; FILL-NOT: call {{.*}}@llvm.experimental.matrix.wi
; FILL: ret <256 x float> %mat
define <256 x float> @filled() {
  %m = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 1.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret <256 x float> %m
}
