; Store rules, first match wins. An f32 accumulator stored column-major is
; written row-major into a temporary and copied out at stride x 4, or
; transposed in registers; a 16-bit B stored row-major goes packed into a
; temporary and is unpacked at stride x 2.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-layout %s | FileCheck %s --check-prefixes=CHECK,COPY
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-layout -matrix-layout-has-qtx %s | FileCheck %s --check-prefixes=CHECK,QTX

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @llvm.experimental.matrix.store.v256f32.p1(<256 x float>, ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @llvm.experimental.matrix.store.v256i16.p1(<256 x i16>, ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)

; CHECK-LABEL: define void @kept(
; CHECK-NOT: alloca
; CHECK-COUNT-4: call void @llvm.experimental.matrix.store.{{.*}}, ptr addrspace(1) %p, i64 %s
define void @kept(<256 x float> %f, <256 x i16> %h, ptr addrspace(1) %p, i64 %s) {
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %f, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %f, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @llvm.experimental.matrix.store.v256i16.p1(<256 x i16> %h, ptr addrspace(1) %p, i64 %s, i1 false, i32 8, i32 32, metadata !"matrix.packed", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @llvm.experimental.matrix.store.v256i16.p1(<256 x i16> %h, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret void
}

; CHECK-LABEL: define void @acc_colmajor(
; COPY-NEXT: [[T:%.*]] = alloca <256 x float>, align 1024
; COPY-NEXT: [[DST:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; COPY-NEXT: call void @llvm.experimental.matrix.store.v256f32.p0(<256 x float> %f, ptr [[T]], i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; COPY-NEXT: [[S4:%.*]] = mul i64 %s, 4
; COPY-NEXT: call void @_Z44matrix_layout_transform_rowmajor_to_colmajorPU3AS4fS0_iii(ptr [[T]], ptr [[DST]], i32 16, i32 16, i64 [[S4]])
; COPY-NEXT: ret void
; QTX-NEXT: [[TR:%.*]] = call <256 x float> @llvm.experimental.matrix.transpose.v256f32(<256 x float> %f, i32 16, i32 16, metadata !"scope.subgroup")
; QTX-NEXT: [[DST:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; QTX-NEXT: call void @llvm.experimental.matrix.store.v256f32.p0(<256 x float> [[TR]], ptr [[DST]], i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; QTX-NEXT: ret void
define void @acc_colmajor(<256 x float> %f, ptr addrspace(1) %p, i64 %s) {
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %f, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret void
}

; CHECK-LABEL: define void @b16_rowmajor(
; CHECK-NEXT: [[T:%.*]] = alloca <256 x i16>, align 512
; CHECK-NEXT: [[DST:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; CHECK-NEXT: call void @llvm.experimental.matrix.store.v256i16.p0(<256 x i16> %h, ptr [[T]], i64 32, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
; CHECK-NEXT: [[S2:%.*]] = mul i64 %s, 2
; CHECK-NEXT: call void @_Z40matrix_layout_transform_vnni_to_rowmajorPU3AS4sS0_iii(ptr [[T]], ptr [[DST]], i32 16, i32 16, i64 [[S2]])
define void @b16_rowmajor(<256 x i16> %h, ptr addrspace(1) %p, i64 %s) {
  call void @llvm.experimental.matrix.store.v256i16.p1(<256 x i16> %h, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret void
}
