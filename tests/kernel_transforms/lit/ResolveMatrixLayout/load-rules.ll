; Load rules, first match wins. Forms the matrix code generator takes stay;
; the others are copied through an entry-block temporary by the layout
; transform of their element kind, with the stride scaled to bytes by a
; 64-bit multiply and the temporary read at a dense stride.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-layout %s | FileCheck %s --check-prefixes=CHECK,COPY
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-layout -matrix-layout-has-qtx %s | FileCheck %s --check-prefixes=CHECK,QTX

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p4(ptr addrspace(4), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <496 x i16> @llvm.experimental.matrix.load.v496i16.p4(ptr addrspace(4), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <512 x i16> @llvm.experimental.matrix.load.v512i16.p4(ptr addrspace(4), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.load.v256f32.p4(ptr addrspace(4), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <96 x i8> @llvm.experimental.matrix.load.v96i8.p4(ptr addrspace(4), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @sink.v256i8(<256 x i8>)
declare void @sink.v256i16(<256 x i16>)
declare void @sink.v496i16(<496 x i16>)
declare void @sink.v512i16(<512 x i16>)
declare void @sink.v256f32(<256 x float>)
declare void @sink.v96i8(<96 x i8>)

; Rules 1 to 5: unchanged.
; CHECK-LABEL: define void @kept(
; CHECK-NOT: alloca
; CHECK-NOT: matrix_layout_transform
; CHECK-COUNT-5: call {{.*}} @llvm.experimental.matrix.load.{{.*}}(ptr addrspace(4) %p, i64 %s
; CHECK: ret void
define void @kept(ptr addrspace(4) %p, i64 %s) {
  %same = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.columnmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.unnecessary")
  call void @sink.v256i16(<256 x i16> %same)
  %packed = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 4, i32 64, metadata !"matrix.packed", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v256i8(<256 x i8> %packed)
  %a = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  call void @sink.v256i8(<256 x i8> %a)
  %acc = call <256 x float> @llvm.experimental.matrix.load.v256f32.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @sink.v256f32(<256 x float> %acc)
  %bf = call <256 x float> @llvm.experimental.matrix.load.v256f32.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v256f32(<256 x float> %bf)
  ret void
}

; Rule 6, 8-bit B from row-major memory: packed at columns x 4; the stride
; is already in bytes.
; CHECK-LABEL: define void @b8_rowmajor(
; CHECK-NEXT: [[T:%.*]] = alloca <256 x i8>, align 256
; CHECK: [[SRC:%.*]] = addrspacecast ptr addrspace(4) %p to ptr
; CHECK-NEXT: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii(ptr [[SRC]], ptr [[T]], i32 16, i32 16, i64 %s)
; CHECK-NEXT: [[L:%.*]] = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p0(ptr [[T]], i64 64, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
; CHECK-NEXT: call void @sink.v256i8(<256 x i8> [[L]])
define void @b8_rowmajor(ptr addrspace(4) %p, i64 %s) {
  %m = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v256i8(<256 x i8> %m)
  ret void
}

; Rule 6, 16-bit B: 32 columns stay with in-register transposition, 31 are
; copied; a use-free matrix of "matrix.packed.b" gets that layout back.
; CHECK-LABEL: define void @b16_rowmajor(
; COPY: alloca <512 x i16>, align 1024
; COPY-NEXT: alloca <496 x i16>, align 1024
; COPY: [[S2:%.*]] = mul i64 %s, 2
; COPY-NEXT: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4sS0_iii(ptr {{%.*}}, ptr {{%.*}}, i32 16, i32 32, i64 [[S2]])
; COPY-NEXT: call <512 x i16> @llvm.experimental.matrix.load.v512i16.p0(ptr {{%.*}}, i64 64, i1 false, i32 16, i32 32, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
; QTX-NOT: alloca <512 x i16>
; QTX: call <512 x i16> @llvm.experimental.matrix.load.v512i16.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 32, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor"
; CHECK: [[S2B:%.*]] = mul i64 %s, 2
; CHECK-NEXT: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4sS0_iii(ptr {{%.*}}, ptr {{%.*}}, i32 16, i32 31, i64 [[S2B]])
; CHECK-NEXT: call <496 x i16> @llvm.experimental.matrix.load.v496i16.p0(ptr {{%.*}}, i64 62, i1 false, i32 16, i32 31, metadata !"matrix.packed.b", metadata !"matrix.packed.b", metadata !"scope.subgroup", metadata !"matrix.use.unnecessary")
define void @b16_rowmajor(ptr addrspace(4) %p, i64 %s) {
  %even = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 32, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v512i16(<512 x i16> %even)
  %odd = call <496 x i16> @llvm.experimental.matrix.load.v496i16.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 31, metadata !"matrix.packed.b", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.unnecessary")
  call void @sink.v496i16(<496 x i16> %odd)
  ret void
}

; Rule 7: A and accumulator tiles from column-major memory. f32 is
; transposed in registers when the processor can.
; CHECK-LABEL: define void @colmajor_a_acc(
; COPY: [[S4:%.*]] = mul i64 %s, 4
; COPY-NEXT: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4fS0_iii(ptr {{%.*}}, ptr {{%.*}}, i32 16, i32 16, i64 [[S4]])
; COPY-NEXT: call <256 x float> @llvm.experimental.matrix.load.v256f32.p0(ptr {{%.*}}, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; QTX: [[TL:%.*]] = call <256 x float> @llvm.experimental.matrix.load.v256f32.p0(ptr {{%.*}}, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
; QTX-NEXT: call <256 x float> @llvm.experimental.matrix.transpose.v256f32(<256 x float> [[TL]], i32 16, i32 16, metadata !"scope.subgroup")
; CHECK: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii(ptr {{%.*}}, ptr {{%.*}}, i32 16, i32 16, i64 %s)
; CHECK-NEXT: call <256 x i8> @llvm.experimental.matrix.load.v256i8.p0(ptr {{%.*}}, i64 16, {{.*}}metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
; CHECK: [[S2:%.*]] = mul i64 %s, 2
; CHECK-NEXT: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4sS0_iii(ptr {{%.*}}, ptr {{%.*}}, i32 16, i32 16, i64 [[S2]])
; CHECK-NEXT: call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr {{%.*}}, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.unnecessary")
define void @colmajor_a_acc(ptr addrspace(4) %p, i64 %s) {
  %acc = call <256 x float> @llvm.experimental.matrix.load.v256f32.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  call void @sink.v256f32(<256 x float> %acc)
  %a = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  call void @sink.v256i8(<256 x i8> %a)
  %u = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.unnecessary")
  call void @sink.v256i16(<256 x i16> %u)
  ret void
}

; Rule 8, 8-bit B from column-major memory: without transposition, two
; copies, column-major to row-major then row-major to packed at columns x 4,
; each through its own entry-block temporary; the row-major load between
; them is packed in its turn and goes. With it, 16 rows load as
; (columns x 4) x 4 packed and transpose back; 6 rows still copy.
; The packed temporary of 6 rows ends in a partial packed row: it holds
; two whole ones, 8 rows.
; CHECK-LABEL: define void @b8_colmajor(
; CHECK-NEXT: [[PACKED6:%.*]] = alloca <128 x i8>, align 128
; CHECK-NEXT: [[ROW6:%.*]] = alloca <96 x i8>, align 128
; COPY-NEXT: [[T2:%.*]] = alloca <256 x i8>, align 256
; COPY-NEXT: [[T1:%.*]] = alloca <256 x i8>, align 256
; COPY: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii(ptr {{%.*}}, ptr [[T1]], i32 16, i32 16, i64 %s)
; COPY-NEXT: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii(ptr [[T1]], ptr [[T2]], i32 16, i32 16, i64 16)
; COPY-NEXT: [[PK:%.*]] = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p0(ptr [[T2]], i64 64, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
; COPY-NEXT: call void @sink.v256i8(<256 x i8> [[PK]])
; QTX: [[TL:%.*]] = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p0(ptr {{%.*}}, i64 %s, i1 false, i32 64, i32 4, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
; QTX-NEXT: [[TR:%.*]] = call <256 x i8> @llvm.experimental.matrix.transpose.v256i8(<256 x i8> [[TL]], i32 16, i32 16, metadata !"scope.subgroup")
; QTX-NEXT: call void @sink.v256i8(<256 x i8> [[TR]])
; CHECK: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii(ptr {{%.*}}, ptr [[ROW6]], i32 6, i32 16, i64 %s)
; CHECK: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii(ptr [[ROW6]], ptr [[PACKED6]], i32 6, i32 16, i64 16)
; CHECK-NEXT: call <96 x i8> @llvm.experimental.matrix.load.v96i8.p0(ptr [[PACKED6]], i64 64, {{.*}}metadata !"matrix.packed"
define void @b8_colmajor(ptr addrspace(4) %p, i64 %s) {
  %m = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v256i8(<256 x i8> %m)
  %six = call <96 x i8> @llvm.experimental.matrix.load.v96i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 6, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v96i8(<96 x i8> %six)
  ret void
}

; Rule 8 twice in a row: the row-major load of each copy is packed in its
; turn, also when it was built where an erased call lay in memory.
; CHECK-LABEL: define void @b8_colmajor_twice(
; COPY-NOT: metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b"
; COPY: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii(ptr {{%.*}}, ptr [[R1:%.*]], i32 16, i32 16, i64 %s)
; COPY-NEXT: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii(ptr [[R1]], ptr {{%.*}}, i32 16, i32 16, i64 16)
; COPY-NOT: metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b"
; COPY: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4cS0_iii(ptr {{%.*}}, ptr [[R2:%.*]], i32 16, i32 16, i64 %s)
; COPY-NEXT: call void @_Z40matrix_layout_transform_rowmajor_to_vnniPU3AS4cS0_iii(ptr [[R2]], ptr {{%.*}}, i32 16, i32 16, i64 16)
; COPY-NOT: metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b"
; CHECK: ret void
define void @b8_colmajor_twice(ptr addrspace(4) %p, ptr addrspace(4) %q, i64 %s) {
  %m = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v256i8(<256 x i8> %m)
  %n = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p4(ptr addrspace(4) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @sink.v256i8(<256 x i8> %n)
  ret void
}
