; Joint-matrix slices once the sub-group width VF is known: a slice length
; is the element count spread over VF work-items, rounded up; row-slice
; element calls become the matrix row-slice intrinsics at (row, column) of
; base id index * N. No row-slice id or insert-element call survives.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-sub-group-wi-call,instcombine %s | FileCheck %s
; RUN: zemyx-opt -disable-output -passes=sycl-kernel-resolve-sub-group-wi-call,verify %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @get_sub_group_slice_length.(i32)
declare i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float>, i32, i32, i64)
declare float @sub_group_rowslice_extractelement.f32(i64)
declare <4 x float> @sub_group_rowslice_extractelement.v4f32(i64)
declare void @sub_group_rowslice_insertelement.f32(i64, float)
declare <256 x float> @sub_group_insert_rowslice_to_matrix.v256f32(i64)

; CHECK-LABEL: define void @lengths(
; CHECK-NEXT: store volatile i64 64, ptr %out
define void @lengths(ptr %out) !vectorized_width !16 {
  %a = call i64 @get_sub_group_slice_length.(i32 1024)
  store volatile i64 %a, ptr %out
  ret void
}

; CHECK-LABEL: define void @at8(
; CHECK-NEXT: store volatile i64 2, ptr %out
; CHECK-NEXT: store volatile i64 1, ptr %out
; No element gives no length, and the largest count rounds up without
; wrapping.
; CHECK-NEXT: store volatile i64 0, ptr %out
; CHECK-NEXT: store volatile i64 536870912, ptr %out
define void @at8(ptr %out) !sg_emu_size !8 {
  %d = call i64 @get_sub_group_slice_length.(i32 10)
  store volatile i64 %d, ptr %out
  %e = call i64 @get_sub_group_slice_length.(i32 8)
  store volatile i64 %e, ptr %out
  %f = call i64 @get_sub_group_slice_length.(i32 0)
  store volatile i64 %f, ptr %out
  %g = call i64 @get_sub_group_slice_length.(i32 -1)
  store volatile i64 %g, ptr %out
  ret void
}

; A scalar at index 35 of 16 columns: row 2, column 3, element 0 of the
; 1-element slice. A 4-vector at index 3: base 12, row 0, column 12.
; CHECK-LABEL: define void @extracts(
; CHECK-NEXT: [[ONE:%.*]] = call <1 x float> @llvm.experimental.matrix.extract.row.slice.v1f32.v256f32(<256 x float> %m, i32 2, i32 3, i32 1, i32 16, i32 16, metadata !"matrix.rowmajor")
; CHECK-NEXT: [[E:%.*]] = extractelement <1 x float> [[ONE]], i64 0
; CHECK-NEXT: store float [[E]], ptr %out
; CHECK-NEXT: [[FOUR:%.*]] = call <4 x float> @llvm.experimental.matrix.extract.row.slice.v4f32.v256f32(<256 x float> %m, i32 0, i32 12, i32 4, i32 16, i32 16, metadata !"matrix.rowmajor")
; CHECK-NEXT: store <4 x float> [[FOUR]], ptr %out
; CHECK-NEXT: ret void
define void @extracts(<256 x float> %m, ptr %out) {
  %id = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 35)
  %e = call float @sub_group_rowslice_extractelement.f32(i64 %id)
  store float %e, ptr %out
  %id4 = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 3)
  %v = call <4 x float> @sub_group_rowslice_extractelement.v4f32(i64 %id4)
  store <4 x float> %v, ptr %out
  ret void
}

; instcombine turns the undef the pass wraps the element in into poison.
; CHECK-LABEL: define <256 x float> @insert(
; CHECK-NEXT: [[V:%.*]] = insertelement <1 x float> poison, float %x, i64 0
; CHECK-NEXT: [[M:%.*]] = call <256 x float> @llvm.experimental.matrix.insert.row.slice.v256f32.v1f32(<256 x float> %m, <1 x float> [[V]], i32 2, i32 3, i32 1, i32 16, i32 16, metadata !"matrix.rowmajor")
; CHECK-NEXT: ret <256 x float> [[M]]
define <256 x float> @insert(<256 x float> %m, float %x) {
  %id = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 35)
  call void @sub_group_rowslice_insertelement.f32(i64 %id, float %x)
  %u = call <256 x float> @sub_group_insert_rowslice_to_matrix.v256f32(i64 %id)
  ret <256 x float> %u
}

; A loop-header phi of the preheader's id: the matrix and the index get
; header phis of the preheader's values and undef from the latch.
; CHECK-LABEL: define float @loop(
; CHECK: header:
; CHECK-NEXT: [[MX:%.*]] = phi <256 x float> [ %m, %entry ], [ undef, %header ]
; CHECK-NEXT: [[X:%.*]] = phi i32 [ {{%.*}}, %entry ], [ undef, %header ]
; CHECK: call <1 x float> @llvm.experimental.matrix.extract.row.slice.v1f32.v256f32(<256 x float> [[MX]],
define float @loop(<256 x float> %m, i64 %i, i1 %c) {
entry:
  %id = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %m, i32 16, i32 16, i64 %i)
  br label %header
header:
  %merged = phi i64 [ %id, %entry ], [ undef, %header ]
  %e = call float @sub_group_rowslice_extractelement.f32(i64 %merged)
  br i1 %c, label %header, label %exit
exit:
  ret float %e
}

; An extract sunk below an if and an else reads the slice of the path taken.
; CHECK-LABEL: define float @if_else(
; CHECK: join:
; CHECK-NEXT: [[MX:%.*]] = phi <256 x float> [ %a, %then ], [ %b, %else ]
; CHECK-NEXT: [[X:%.*]] = phi i64 [ %i, %then ], [ %j, %else ]
; CHECK-NOT: get_sub_group_rowslice_id
; CHECK: call <1 x float> @llvm.experimental.matrix.extract.row.slice.v1f32.v256f32(<256 x float> [[MX]],
define float @if_else(<256 x float> %a, <256 x float> %b, i64 %i, i64 %j, i1 %c) {
entry:
  br i1 %c, label %then, label %else
then:
  %ida = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %a, i32 16, i32 16, i64 %i)
  br label %join
else:
  %idb = call i64 @get_sub_group_rowslice_id.v256f32.i64(<256 x float> %b, i32 16, i32 16, i64 %j)
  br label %join
join:
  %merged = phi i64 [ %ida, %then ], [ %idb, %else ]
  %e = call float @sub_group_rowslice_extractelement.f32(i64 %merged)
  ret float %e
}

; CHECK-NOT: call {{.*}}@get_sub_group_rowslice_id
; CHECK-NOT: call {{.*}}@sub_group_rowslice_insertelement

!sycl.kernels = !{!0}
!0 = !{ptr @lengths, ptr @at8, ptr @extracts, ptr @insert, ptr @loop, ptr @if_else}
!16 = !{i32 16}
!8 = !{i32 8}
